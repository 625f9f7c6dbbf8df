#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

#include "zoommapping.h"

// The image control: shows one picture and draws on it with a pen in copy or not-XOR mode.
// Every drawing call repaints only the rectangle it changed, so the cost of a stroke does not
// depend on the size of the picture. The picture is shown zoomed (ZoomMapping); drawing calls and
// mouse events are in picture coordinates at every zoom.
class ImageCanvas : public QWidget {
    Q_OBJECT
  public:
    enum class PenMode { Copy, NotXor };

    explicit ImageCanvas(QWidget* parent = nullptr);

    // Copies the picture (as 32-bit RGB for drawing) and sizes the control to it. The control keeps
    // its own pixels: drawing never touches the caller's image, and a picture of the size shown
    // before is copied into the memory it already holds.
    void SetPicture(const QImage& picture);
    // Removes the picture; the control shrinks to 1 x 1 pixels (its memory is kept for the next).
    void ClearPicture();
    bool HasPicture() const { return !picture_.isNull(); }
    const QImage& Picture() const { return picture_; }

    void SetPenColor(const QColor& color) { penColor_ = color; }
    void SetPenWidth(int width) { penWidth_ = width < 1 ? 1 : width; }
    void SetPenMode(PenMode mode) { penMode_ = mode; }
    QColor PenColor() const { return penColor_; }
    int PenWidth() const { return penWidth_; }
    PenMode Mode() const { return penMode_; }

    // Outlines only: the brush is always clear.
    void DrawLine(QPoint from, QPoint to);
    void DrawEllipse(const QRect& bounds);
    void DrawPolygon(const QPolygon& polygon);
    void DrawText(QPoint baselineLeft, const QString& text, const QFont& font);
    // Fills a rectangle with a solid colour (copy mode, whatever the pen mode).
    void FillRect(const QRect& rect, const QColor& colour);
    // Copies an image in at the given place (copy mode, whatever the pen mode).
    void DrawImage(QPoint topLeft, const QImage& image);

    // Area repainted by the last drawing call, in picture coordinates (for tests and benchmarks).
    QRect LastDirtyRect() const { return lastDirty_; }

    // Shows the picture at a zoom (held within 25 % .. 800 %) and sizes the control to it.
    void SetZoom(double zoom);
    double Zoom() const { return mapping_.Zoom(); }
    const ZoomMapping& Mapping() const { return mapping_; }

    // Drawing on top of the shown picture, in widget pixels, after every repaint (marks that must
    // stay visible at any zoom, handles). It is not part of the picture. Call update() when what it
    // draws changes.
    using ViewPainter = std::function<void(class QPainter&, const ZoomMapping&)>;
    void SetViewPainter(ViewPainter painter) { viewPainter_ = std::move(painter); }

    // The loupe: while enabled and the pointer is over the picture, the pixels around the pointer
    // are shown magnified beside it, with a cross-hair on the pixel under the pointer.
    void SetLoupeEnabled(bool enabled);
    bool LoupeEnabled() const { return loupeEnabled_; }
    // Where the loupe is drawn now (widget pixels); empty when it is not shown.
    QRect LoupeRect() const { return loupeDrawn_; }
    // The picture pixel under the loupe's cross-hair; nothing when the loupe is not shown.
    std::optional<QPoint> LoupePixel() const;
    // The pointer now stands at this widget position (the control moved under a still pointer).
    void PointerMoved(QPoint widgetPosition) { MovePointer(widgetPosition); }

  signals:
    void MouseDown(QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void MouseMove(QPoint position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void MouseUp(QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void BeginPainter(class QPainter& painter);
    void Touch(const QRect& rect);
    void MovePointer(std::optional<QPoint> widgetPosition);
    void PaintLoupe(class QPainter& painter);

    QImage picture_;
    QImage spare_;  // the memory of a removed picture, reused by the next of the same size
    QColor penColor_ = Qt::red;
    int penWidth_ = 1;
    PenMode penMode_ = PenMode::Copy;
    QRect lastDirty_;
    ZoomMapping mapping_;
    QImage zoomed_;  // the repainted area at the zoom, reused between repaints
    ViewPainter viewPainter_;
    bool loupeEnabled_ = false;
    std::optional<QPoint> pointer_;  // widget position of the pointer over the control
    QRect loupeDrawn_;               // where the loupe was last placed (widget pixels)
};
