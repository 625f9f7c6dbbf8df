#include "imagecanvas.h"

#include <QFontMetrics>
#include <cstring>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

ImageCanvas::ImageCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFixedSize(1, 1);
}

void ImageCanvas::SetPicture(const QImage& picture) {
    if (picture.isNull()) {
        ClearPicture();
        return;
    }
    if (picture_.size() != picture.size()) {
        std::swap(picture_, spare_);
        if (picture_.size() != picture.size()) picture_ = QImage(picture.size(), QImage::Format_RGB32);
        spare_ = QImage();
    }
    if (picture.format() == QImage::Format_RGB32 && picture.bytesPerLine() == picture_.bytesPerLine()) {
        std::memcpy(picture_.bits(), picture.constBits(), static_cast<size_t>(picture.sizeInBytes()));
    } else {
        QPainter painter(&picture_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture);
    }
    setFixedSize(picture_.size());
    lastDirty_ = picture_.rect();
    update();
}

void ImageCanvas::ClearPicture() {
    if (!picture_.isNull()) spare_ = std::move(picture_);
    picture_ = QImage();
    setFixedSize(1, 1);
    lastDirty_ = QRect(0, 0, 1, 1);
    update();
}

void ImageCanvas::BeginPainter(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(penColor_);
    pen.setWidth(penWidth_);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setCompositionMode(penMode_ == PenMode::NotXor
                                   ? QPainter::RasterOp_NotSourceXorDestination
                                   : QPainter::CompositionMode_SourceOver);
}

void ImageCanvas::Touch(const QRect& rect) {
    const int margin = penWidth_ + 2;
    lastDirty_ = rect.normalized().adjusted(-margin, -margin, margin, margin) & picture_.rect();
    if (!lastDirty_.isEmpty()) update(lastDirty_);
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
    painter.drawImage(area, picture_, area);
}

void ImageCanvas::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(event->position().toPoint(), event->button(), event->modifiers());
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove(event->position().toPoint(), event->buttons(), event->modifiers());
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseUp(event->position().toPoint(), event->button(), event->modifiers());
}
