#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QTransform>

// How the pixels of the image control (widget pixels) and of its picture correspond at a zoom
// factor. This is the one place that decides it: the control paints with it, maps the mouse with
// it and repaints the rectangles it gives, so a click always lands on the picture pixel drawn under
// the pointer, at any zoom.
//
// The rule: widget pixel w shows the picture pixel under its centre, floor((w + 0.5) / zoom). At
// zoom 4 picture pixel p covers widget pixels 4p .. 4p + 3; at zoom 0.25 widget pixel w shows
// picture pixel 4w + 2.
class ZoomMapping {
  public:
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 8.0;

    // The zoom is held within kMinZoom .. kMaxZoom.
    explicit ZoomMapping(double zoom = 1.0);

    double Zoom() const { return zoom_; }
    bool IsOneToOne() const { return zoom_ == 1.0; }

    // Picture coordinate shown at one widget coordinate (either axis).
    int ToPicture(int widget) const;
    QPoint ToPicture(QPoint widget) const;
    // A mouse position: the widget pixel it lies in, then its picture pixel.
    QPoint ToPicture(QPointF widget) const;

    // First widget coordinate showing picture coordinate `picture` or a later one.
    int WidgetStart(int picture) const;
    // The widget pixels showing the given picture pixels (empty when none of them is shown, which
    // happens below 1:1 for a rectangle narrower than one step).
    QRect ToWidget(const QRect& picture) const;
    // The control's size for a picture.
    QSize WidgetSize(QSize picture) const;
    // The widget position of the centre of a picture pixel, for drawing on top of the picture.
    QPointF CentreOf(QPoint picturePixel) const;
    // Picture coordinates (pixel p spanning p .. p + 1) to widget coordinates.
    QTransform PictureToWidget() const { return QTransform::fromScale(zoom_, zoom_); }
    // A shift of the picture, in widget pixels (rounded).
    QPoint WidgetDelta(QPoint pictureDelta) const;

  private:
    double zoom_;
};

// The zoom steps the operator walks through: 25 % ... 800 %.
inline constexpr double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};
// The next step above / below a zoom (which need not be a step itself); the ends stay where they
// are.
double NextZoomStep(double zoom);
double PreviousZoomStep(double zoom);
// The largest zoom at which the whole picture fits the area, within the zoom limits.
double FitZoom(QSize picture, QSize area);
// "400 %".
int ZoomPercent(double zoom);

// Paints the widget rectangle `widgetRect` of a zoomed picture into `out` (reallocated only when
// its size changes; RGB32). Widget pixels beyond the picture are left grey. The picture must be
// RGB32 or ARGB32.
void RenderZoomed(const QImage& picture, const ZoomMapping& mapping, const QRect& widgetRect,
                  QImage& out);

// The loupe: a square of picture pixels around the pointer shown `magnification` times, placed
// beside the pointer inside the visible part of the control.
struct LoupeLayout {
    QRect source;  // picture pixels, centred on the pixel under the pointer
    QRect target;  // widget pixels
};
inline constexpr int kLoupeMagnification = 8;
inline constexpr int kLoupeRadius = 10;  // picture pixels on each side of the centre one
// pointer: widget position; visible: the visible part of the control, widget pixels.
LoupeLayout PlaceLoupe(const ZoomMapping& mapping, QPoint pointer, const QRect& visible,
                       int magnification = kLoupeMagnification, int radius = kLoupeRadius);
