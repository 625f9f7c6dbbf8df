/*
 * Keeps a private RGB32 copy of a picture, draws into it and paints it on the widget at the
 * current zoom. A drawing method changes picture_ first and then passes the affected area to
 * Touch, which schedules a repaint; paintEvent later puts down the picture, the view painter's
 * marks and the loupe, in that order. Where the loupe stands is decided in MovePointer alone, so a
 * change of picture, zoom, loupe setting or pointer ends with a call to it.
 */
#include "imagecanvas.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "largeimage.h"

ImageCanvas::ImageCanvas(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent must cover the whole area it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive with no button held too, which the loupe needs to follow the pointer.
    setMouseTracking(true);
    setFixedSize(1, 1);
}

void ImageCanvas::SetPicture(const QImage& picture) {
    if (picture.isNull()) {
        ClearPicture();
        return;
    }
    // After ClearPicture picture_ is null and spare_ holds the old pixels, so the swap brings them
    // back if the size fits. Otherwise new memory is allocated, and in both cases the image left
    // in spare_ is released.
    if (picture_.size() != picture.size()) {
        std::swap(picture_, spare_);
        if (picture_.size() != picture.size())
            picture_ = NewLargeImage(picture.size(), QImage::Format_RGB32);
        spare_ = QImage();
    }
    // Equal size and format are not enough for one block copy: an image built on foreign memory
    // may have longer rows, which would shift every line.
    if (picture.format() == QImage::Format_RGB32 &&
        picture.bytesPerLine() == picture_.bytesPerLine()) {
        std::memcpy(picture_.bits(), picture.constBits(),
                    static_cast<size_t>(picture.sizeInBytes()));
    } else {
        QPainter painter(&picture_);
        // Reused memory still holds the previous picture; Source overwrites it where blending
        // would let it show through transparent pixels.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture);
    }
    setFixedSize(mapping_.WidgetSize(picture_.size()));
    lastDirty_ = picture_.rect();
    update();
    MovePointer(pointer_);
}

void ImageCanvas::ClearPicture() {
    // A second clear in a row must not replace the kept memory with a null image.
    if (!picture_.isNull()) spare_ = std::move(picture_);
    picture_ = QImage();
    setFixedSize(1, 1);
    lastDirty_ = QRect(0, 0, 1, 1);
    update();
    MovePointer(pointer_);
}

// Without a picture the control stays 1 x 1, but the zoom is kept and the next SetPicture sizes
// the control by it.
void ImageCanvas::SetZoom(double zoom) {
    mapping_ = ZoomMapping(zoom);
    if (!picture_.isNull()) setFixedSize(mapping_.WidgetSize(picture_.size()));
    update();
    MovePointer(pointer_);
}

// The pointer is tracked while the loupe is off as well, so enabling it shows the loupe at once.
void ImageCanvas::SetLoupeEnabled(bool enabled) {
    loupeEnabled_ = enabled;
    MovePointer(pointer_);
}

// Works out the loupe's place anew and repaints both the old and the new one. A position outside
// the control is stored but gives no loupe. loupeDrawn_ is non-empty only while pointer_ has a
// value, which PaintLoupe relies on.
void ImageCanvas::MovePointer(std::optional<QPoint> widgetPosition) {
    pointer_ = widgetPosition;
    const QRect before = loupeDrawn_;
    loupeDrawn_ = QRect();
    if (loupeEnabled_ && pointer_ && !picture_.isNull() && rect().contains(*pointer_)) {
        QRect visible = visibleRegion().boundingRect();
        // Nothing is visible while the control is hidden or fully covered; the whole control then
        // serves as the area to place the loupe in.
        if (visible.isEmpty()) visible = rect();
        loupeDrawn_ = PlaceLoupe(mapping_, *pointer_, visible).target;
    }
    if (before == loupeDrawn_) {
        if (!loupeDrawn_.isEmpty()) update(loupeDrawn_);  // the pixels under the pointer changed
        return;
    }
    if (!before.isEmpty()) update(before);
    if (!loupeDrawn_.isEmpty()) update(loupeDrawn_);
}

std::optional<QPoint> ImageCanvas::LoupePixel() const {
    if (loupeDrawn_.isEmpty() || !pointer_) return std::nullopt;
    return mapping_.ToPicture(*pointer_);
}

void ImageCanvas::BeginPainter(QPainter& painter) {
    // NotXor undoes itself when the same shape is drawn twice: a pen channel of 0x00 turns 0x30
    // into 0xCF and back into 0x30. Antialiased edges would be blended and break that.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(penColor_);
    pen.setWidth(penWidth_);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setCompositionMode(penMode_ == PenMode::NotXor
                                   ? QPainter::RasterOp_NotSourceXorDestination
                                   : QPainter::CompositionMode_SourceOver);
}

// Records and repaints the changed area, given in picture coordinates. The margin allows for the
// pen's width: a line from (10, 10) to (20, 10) with pen width 1 gives a margin of 3 and the area
// (7, 7) to (23, 13). normalized() handles lines drawn leftwards or upwards, and an area wholly
// outside the picture repaints nothing.
void ImageCanvas::Touch(const QRect& rect) {
    const int margin = penWidth_ + 2;
    lastDirty_ = rect.normalized().adjusted(-margin, -margin, margin, margin) & picture_.rect();
    if (lastDirty_.isEmpty()) return;
    update(mapping_.IsOneToOne() ? lastDirty_
                                 : mapping_.ToWidget(lastDirty_).adjusted(-1, -1, 1, 1));
    // The loupe stands beside the pixels it magnifies, so the update above may miss it.
    if (!loupeDrawn_.isEmpty()) update(loupeDrawn_);
}

void ImageCanvas::DrawLine(QPoint from, QPoint to) {
    if (picture_.isNull()) return;
    {
        QPainter painter(&picture_);
        BeginPainter(painter);
        painter.drawLine(from, to);
    }
    Touch(QRect(from, to));
}

void ImageCanvas::DrawEllipse(const QRect& bounds) {
    if (picture_.isNull()) return;
    {
        QPainter painter(&picture_);
        BeginPainter(painter);
        painter.drawEllipse(bounds);
    }
    Touch(bounds);
}

void ImageCanvas::DrawPolygon(const QPolygon& polygon) {
    if (picture_.isNull() || polygon.isEmpty()) return;
    {
        QPainter painter(&picture_);
        BeginPainter(painter);
        painter.drawPolygon(polygon);
    }
    Touch(polygon.boundingRect());
}

void ImageCanvas::DrawText(QPoint baselineLeft, const QString& text, const QFont& font) {
    if (picture_.isNull()) return;
    {
        QPainter painter(&picture_);
        BeginPainter(painter);
        painter.setFont(font);
        painter.drawText(baselineLeft, text);
    }
    const QFontMetrics metrics(font);
    // The metrics give a box relative to the baseline's start, with its top usually negative; the
    // shift puts it where the text was drawn.
    Touch(metrics.boundingRect(text).translated(baselineLeft));
}

void ImageCanvas::FillRect(const QRect& rect, const QColor& colour) {
    if (picture_.isNull()) return;
    {
        QPainter painter(&picture_);
        painter.fillRect(rect, colour);
    }
    Touch(rect);
}

void ImageCanvas::DrawImage(QPoint topLeft, const QImage& image) {
    if (picture_.isNull() || image.isNull()) return;
    {
        QPainter painter(&picture_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(topLeft, image);
    }
    Touch(QRect(topLeft, image.size()));
}

void ImageCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    if (picture_.isNull()) {
        painter.fillRect(area, palette().window());
        return;
    }
    if (mapping_.IsOneToOne()) {
        painter.drawImage(area, picture_, area);
    } else {
        // Only the exposed area is scaled, so the cost follows the repaint and not the zoomed
        // picture's size.
        RenderZoomed(picture_, mapping_, area, zoomed_);
        painter.drawImage(area.topLeft(), zoomed_);
    }
    if (viewPainter_) {
        painter.save();
        viewPainter_(painter, mapping_);
        painter.restore();
    }
    if (loupeDrawn_.intersects(area)) PaintLoupe(painter);
}

void ImageCanvas::PaintLoupe(QPainter& painter) {
    const QRect visible = loupeDrawn_;
    // An odd side leaves one pixel exactly in the centre, the one under the pointer.
    const int side = 2 * kLoupeRadius + 1;
    const QRect source(mapping_.ToPicture(*pointer_) - QPoint(kLoupeRadius, kLoupeRadius),
                       QSize(side, side));
    QImage pixels(source.size(), QImage::Format_RGB32);
    pixels.fill(qRgb(128, 128, 128));  // beyond the picture's edge
    {
        QPainter copy(&pixels);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        // Source parts outside the picture are skipped without shifting the rest: with the pointer
        // on pixel (0, 0) the first kLoupeRadius rows and columns stay grey and that pixel still
        // lands in the centre.
        copy.drawImage(QPoint(0, 0), picture_, source);
    }
    QImage magnified;
    RenderZoomed(pixels, ZoomMapping(kLoupeMagnification), QRect(QPoint(0, 0), visible.size()),
                 magnified);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(visible.topLeft(), magnified);
    // Cross-hair: lines up to the centre pixel, whose cell stays clear and framed.
    const QRect cell(visible.topLeft() + QPoint(kLoupeRadius, kLoupeRadius) * kLoupeMagnification,
                     QSize(kLoupeMagnification, kLoupeMagnification));
    const QPoint mid = cell.center();
    painter.setPen(QPen(QColor(0, 255, 255), 1));
    painter.drawLine(QPoint(visible.left(), mid.y()), QPoint(cell.left() - 2, mid.y()));
    painter.drawLine(QPoint(cell.right() + 2, mid.y()), QPoint(visible.right(), mid.y()));
    painter.drawLine(QPoint(mid.x(), visible.top()), QPoint(mid.x(), cell.top() - 2));
    painter.drawLine(QPoint(mid.x(), cell.bottom() + 2), QPoint(mid.x(), visible.bottom()));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so for a cell
    // spanning 0 to 7 the frame runs from -1 to 8, just outside it. The cross-hair lines therefore
    // stop 2 pixels away from the cell.
    painter.drawRect(cell.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(visible.adjusted(0, 0, -1, -1));
    painter.restore();
}

void ImageCanvas::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(mapping_.ToPicture(event->position()), event->button(), event->modifiers());
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // Rounding down keeps a position just off the edge outside: -0.5 becomes -1, where a plain
    // cast would give 0 and show the loupe. The loupe moves before the signal, so a receiver
    // already sees the new LoupePixel.
    MovePointer(QPoint(int(std::floor(at.x())), int(std::floor(at.y()))));
    emit MouseMove(mapping_.ToPicture(at), event->buttons(), event->modifiers());
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseUp(mapping_.ToPicture(event->position()), event->button(), event->modifiers());
}

void ImageCanvas::moveEvent(QMoveEvent* event) {
    // Scrolled under a still pointer: the loupe follows the pixels now under it.
    if (pointer_) MovePointer(mapFromGlobal(QCursor::pos()));
    QWidget::moveEvent(event);
}

void ImageCanvas::leaveEvent(QEvent* event) {
    // Forgetting the position also keeps later zoom or picture changes from bringing the loupe
    // back.
    MovePointer(std::nullopt);
    QWidget::leaveEvent(event);
}
