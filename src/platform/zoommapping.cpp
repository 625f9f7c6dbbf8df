/*
 * Converts between widget and picture pixels at one zoom and paints by the same rule. ToPicture is
 * the base: WidgetStart inverts it, and the rectangles, sizes and painting are derived from those
 * two, so a change of rounding belongs in ToPicture.
 */
#include "zoommapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The lower limit also keeps the division in ToPicture away from zero.
ZoomMapping::ZoomMapping(double zoom) : zoom_(std::clamp(zoom, kMinZoom, kMaxZoom)) {}

int ZoomMapping::ToPicture(int widget) const {
    // floor, not a plain cast: at zoom 4 widget pixel -1 gives -0.125, which must become -1
    // (outside), not 0.
    return static_cast<int>(std::floor((widget + 0.5) / zoom_));
}

QPoint ZoomMapping::ToPicture(QPoint widget) const {
    return {ToPicture(widget.x()), ToPicture(widget.y())};
}

QPoint ZoomMapping::ToPicture(QPointF widget) const {
    // Floored before mapping: at zoom 4 position 3.7 lies in widget pixel 3, picture pixel 0;
    // rounding to 4 would give picture pixel 1.
    return ToPicture(
        QPoint(static_cast<int>(std::floor(widget.x())), static_cast<int>(std::floor(widget.y()))));
}

int ZoomMapping::WidgetStart(int picture) const {
    // The closed form, then settled against ToPicture itself so that rounding can never make the
    // two disagree.
    int w = static_cast<int>(std::ceil(picture * zoom_ - 0.5));
    while (ToPicture(w) < picture) ++w;
    while (ToPicture(w - 1) >= picture) --w;
    return w;
}

// The last widget pixel is the one before the next picture pixel's start. At zoom 0.25 columns 3
// to 5 start at 1 and end at 0, an empty rectangle.
QRect ZoomMapping::ToWidget(const QRect& picture) const {
    const QRect r = picture.normalized();
    return QRect(QPoint(WidgetStart(r.left()), WidgetStart(r.top())),
                 QPoint(WidgetStart(r.right() + 1) - 1, WidgetStart(r.bottom() + 1) - 1));
}

QSize ZoomMapping::WidgetSize(QSize picture) const {
    // At least one pixel each way: a picture one pixel wide at zoom 0.25 would otherwise get width
    // 0.
    return {std::max(1, WidgetStart(picture.width())), std::max(1, WidgetStart(picture.height()))};
}

QPointF ZoomMapping::CentreOf(QPoint picturePixel) const {
    return {(picturePixel.x() + 0.5) * zoom_, (picturePixel.y() + 0.5) * zoom_};
}

QPoint ZoomMapping::WidgetDelta(QPoint pictureDelta) const {
    return {static_cast<int>(std::lround(pictureDelta.x() * zoom_)),
            static_cast<int>(std::lround(pictureDelta.y() * zoom_))};
}

double NextZoomStep(double zoom) {
    // The tolerance keeps a zoom that is already a step from returning itself: 1.0 gives 1.5, and
    // so does 1.2.
    for (double step : kZoomSteps)
        if (step > zoom + 1e-9) return step;
    return ZoomMapping::kMaxZoom;
}

double PreviousZoomStep(double zoom) {
    double previous = ZoomMapping::kMinZoom;
    for (double step : kZoomSteps) {
        if (step >= zoom - 1e-9) break;
        previous = step;
    }
    return previous;
}

// The tighter side decides: 1600 x 900 in 800 x 600 gives 0.5. A picture that needs less than the
// minimum zoom still overflows the area.
double FitZoom(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty()) return 1.0;
    const double zoom =
        std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
    return ZoomMapping(zoom).Zoom();
}

int ZoomPercent(double zoom) { return static_cast<int>(std::lround(zoom * 100)); }

void RenderZoomed(const QImage& picture, const ZoomMapping& mapping, const QRect& widgetRect,
                  QImage& out) {
    if (out.size() != widgetRect.size() || out.format() != QImage::Format_RGB32)
        out = QImage(widgetRect.size(), QImage::Format_RGB32);
    if (widgetRect.isEmpty()) return;
    constexpr QRgb kOutside = 0xff808080u;
    const int width = widgetRect.width();
    // Which picture column every widget column shows (-1: none).
    static thread_local std::vector<int> columns;
    columns.resize(size_t(width));
    // Widget columns first .. last - 1 show picture columns; those outside are grey.
    int first = width, last = 0;
    for (int x = 0; x < width; ++x) {
        const int px = mapping.ToPicture(widgetRect.left() + x);
        columns[size_t(x)] = px;
        if (px >= 0 && px < picture.width()) {
            first = std::min(first, x);
            last = x + 1;
        }
    }
    // Matches neither a real row nor the -1 of a row outside the picture.
    int previousRow = -2;
    const uchar* previousLine = nullptr;
    const size_t lineBytes = size_t(width) * sizeof(QRgb);
    for (int y = 0; y < widgetRect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        int py = mapping.ToPicture(widgetRect.top() + y);
        if (py < 0 || py >= picture.height()) py = -1;
        if (py == previousRow && previousLine) {  // rows repeat while zoomed in
            std::memcpy(line, previousLine, lineBytes);
        } else if (py < 0) {
            std::fill(line, line + width, kOutside);
        } else {
            const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(py));
            const int* column = columns.data();
            // With no column inside, first equals width and this fills the whole line; the check
            // below then prevents a second fill.
            std::fill(line, line + std::min(first, width), kOutside);
            // The alpha byte is forced to opaque, whatever the source holds there.
            for (int x = first; x < last; ++x) line[x] = source[column[x]] | 0xff000000u;
            if (last > first) std::fill(line + last, line + width, kOutside);
        }
        previousRow = py;
        previousLine = reinterpret_cast<const uchar*>(line);
    }
}

LoupeLayout PlaceLoupe(const ZoomMapping& mapping, QPoint pointer, const QRect& visible,
                       int magnification, int radius) {
    LoupeLayout layout;
    const QPoint centre = mapping.ToPicture(pointer);
    layout.source = QRect(centre - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1));
    const int side = (2 * radius + 1) * magnification;
    constexpr int kGap = 24;  // between the pointer and the loupe
    int x = pointer.x() + kGap;
    int y = pointer.y() + kGap;
    // Without room on the right the loupe flips to the left of the pointer, and likewise upwards.
    // With the defaults its side is 21 * 8 = 168, so a pointer at 100 tries 124 and then -92,
    // which is held at the left edge below.
    if (x + side - 1 > visible.right()) x = pointer.x() - kGap - side;
    if (y + side - 1 > visible.bottom()) y = pointer.y() - kGap - side;
    // The outer max wins when the loupe is larger than the visible part: its left and top stay in
    // view.
    x = std::max(visible.left(), std::min(x, visible.right() - side + 1));
    y = std::max(visible.top(), std::min(y, visible.bottom() - side + 1));
    layout.target = QRect(x, y, side, side);
    return layout;
}
