#pragma once

#include <QPoint>
#include <Qt>
#include <array>
#include <optional>

#include "geometry.h"
#include "overlay.h"
#include "toolmode.h"

// What the image control does after one mouse event, in this order: replay `drawing` on the
// canvas; then run the computation of `measurement` (its boxes and the append); then, when
// `restorePicture` is set, copy WorkBitmap back into the picture, which erases every overlay.
// `scrollBy` is added to the scroll box's positions (pointer drags).
struct ToolStep {
    OverlayCommands drawing;
    std::optional<Measurement> measurement;
    bool restorePicture = false;
    QPoint scrollBy;
};

// The mouse tools of the image, one per ToolMode: -1 pointer (drags the image), 0 line measure,
// 3 rhombic and 4 bicylindrical (a dragged rubber-band line), 1 square pyramid (four corner
// clicks), 2 trihedral pyramid (three corner clicks), 5 Brinell (three clicks on the edge).
// Points are picture pixels as the image control reports them.
class MouseTools {
  public:
    static constexpr int kPointer = kToolPointer;
    static constexpr int kLineMeasure = kToolLine;

    explicit MouseTools(int toolMode = kPointer) : toolMode_(toolMode) {}

    int ToolMode() const { return toolMode_; }
    // Selecting another tool abandons a click sequence or a drag in progress: the step erases
    // their marks or rubber-band line and ClickCount goes back to 0. Reselecting the same tool
    // changes nothing.
    ToolStep SetToolMode(int toolMode);

    ToolStep Press(QPoint point, Qt::MouseButton button);
    ToolStep Move(QPoint point);
    ToolStep Release(QPoint point, Qt::MouseButton button);

    // Abandons a click sequence or a drag in progress (Esc): the step erases their marks or
    // rubber-band line and ClickCount goes back to 0.
    ToolStep Abandon();

    // The picture was replaced (an image shown anew): a started click sequence or drag is
    // abandoned, and its marks and rubber-band line, gone with the old picture, are not drawn
    // again to erase them. Clicks never carry over from one picture to the next.
    void PictureReplaced();

    // The marks and the rubber-band line now on the picture, as drawing commands in picture
    // pixels: what a zoomed-out view draws again on top so that they stay visible.
    OverlayCommands LiveOverlay() const;

    bool ButtonHeld() const { return buttonHeld_; }
    QPoint AnchorPoint() const { return anchorPoint_; }
    QPoint CursorPoint() const { return cursorPoint_; }
    const std::array<QPoint, 4>& ClickPoints() const { return clickPoints_; }
    int ClickCount() const { return clickCount_; }

    // The drawing commands of this tool set: a mark (radius 2, not-XOR, the pen width left on the
    // canvas), a rubber-band line (not-XOR, width 2) and the outlines (copy, width 2); all red.
    static OverlayCommand Mark(QPoint point);
    static OverlayCommand RubberBand(QPoint from, QPoint to);
    static OverlayCommand LineOutline(QPoint from, QPoint to);
    static OverlayCommand PolygonOutline(std::vector<QPoint> vertices);
    static OverlayCommand CircleOutline(const BrinellCircle& circle);

  private:
    bool IsDragTool() const;
    void AddClick(QPoint point, ToolStep& step);
    // Draws the marks of the points collected so far that are still on the picture (erasing them).
    void EraseMarks(ToolStep& step);
    void CompleteQuad(QPoint point, ToolStep& step);
    void CompleteTriangle(QPoint point, ToolStep& step);
    void CompleteCircle(QPoint point, ToolStep& step);

    int toolMode_;
    bool buttonHeld_ = false;
    QPoint anchorPoint_;
    QPoint cursorPoint_;
    std::array<QPoint, 4> clickPoints_{};
    int clickCount_ = 0;
    // Bit i set: the mark of click point i is on the picture.
    unsigned marksShown_ = 0;
    bool bandShown_ = false;
};
