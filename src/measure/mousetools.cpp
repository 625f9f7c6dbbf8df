/*
 * Turns mouse events into steps for the caller: overlay commands to draw, a finished measurement,
 * a scroll distance. Drag tools stretch a line between press and release; click tools collect
 * points until the last one completes the figure. Temporary marks and bands are drawn in NotXor
 * mode, where drawing the same shape again removes it. marksShown_ and bandShown_ therefore have
 * to match what is on the screen, and a shape has to be erased before its stored points change.
 */
#include "mousetools.h"

#include <utility>

namespace {

const QColor kOverlayRed(255, 0, 0);
// Shared by the band and the final outlines, so a finished line covers its band completely.
constexpr int kOutlineWidth = 2;
constexpr int kMarkRadius = 2;

OverlayCommand Command(OverlayCommand::Shape shape, OverlayCommand::PenMode mode, int width) {
    OverlayCommand c;
    c.shape = shape;
    c.mode = mode;
    c.penWidth = width;
    c.colour = kOverlayRed;
    return c;
}

// QRect includes both corners, so radius 2 gives a box 5 pixels wide, centred on the pixel.
QRect Bounds(int cx, int cy, int radius) {
    return QRect(QPoint(cx - radius, cy - radius), QPoint(cx + radius, cy + radius));
}

}  // namespace

// Serves for drawing and erasing alike; both need the identical command for the second to cancel
// the first.
OverlayCommand MouseTools::Mark(QPoint point) {
    OverlayCommand c = Command(OverlayCommand::Shape::Ellipse, OverlayCommand::PenMode::NotXor,
                               OverlayCommand::kKeepPenWidth);
    c.rect = Bounds(point.x(), point.y(), kMarkRadius);
    return c;
}

OverlayCommand MouseTools::RubberBand(QPoint from, QPoint to) {
    OverlayCommand c =
        Command(OverlayCommand::Shape::Line, OverlayCommand::PenMode::NotXor, kOutlineWidth);
    c.points = {from, to};
    return c;
}

// Copy mode overwrites what lies below, so Release can draw this over the band without erasing it
// first.
OverlayCommand MouseTools::LineOutline(QPoint from, QPoint to) {
    OverlayCommand c =
        Command(OverlayCommand::Shape::Line, OverlayCommand::PenMode::Copy, kOutlineWidth);
    c.points = {from, to};
    return c;
}

OverlayCommand MouseTools::PolygonOutline(std::vector<QPoint> vertices) {
    OverlayCommand c =
        Command(OverlayCommand::Shape::Polygon, OverlayCommand::PenMode::Copy, kOutlineWidth);
    c.points = std::move(vertices);
    return c;
}

// The whole-pixel values serve the drawing alone; CompleteCircle puts the circle itself into the
// measurement.
OverlayCommand MouseTools::CircleOutline(const BrinellCircle& circle) {
    OverlayCommand c =
        Command(OverlayCommand::Shape::Ellipse, OverlayCommand::PenMode::Copy, kOutlineWidth);
    c.rect = Bounds(TruncatePixel(circle.cx), TruncatePixel(circle.cy),
                    TruncatePixel(circle.diameter / 2));
    return c;
}

// Press lists the same three modes in its switch, so a new drag tool has to be added in both
// places.
bool MouseTools::IsDragTool() const {
    return toolMode_ == kLineMeasure || toolMode_ == kToolRhombic || toolMode_ == kToolBiCylindric;
}

ToolStep MouseTools::SetToolMode(int toolMode) {
    if (toolMode == toolMode_) return {};
    // Has to run before the mode changes, because Abandon asks IsDragTool about the tool that drew
    // the band. Choosing the current tool again returns earlier and keeps the clicks made so far.
    ToolStep step = Abandon();
    toolMode_ = toolMode;
    return step;
}

// Drops a half-finished figure without measuring. The returned step holds the commands that take
// its marks and band off the screen.
ToolStep MouseTools::Abandon() {
    ToolStep step;
    EraseMarks(step);
    clickCount_ = 0;
    if (buttonHeld_ && IsDragTool() && bandShown_)
        step.drawing.push_back(RubberBand(anchorPoint_, cursorPoint_));
    bandShown_ = false;
    buttonHeld_ = false;
    return step;
}

// Lists the temporary shapes now showing and changes no state. Bit i of marksShown_ stands for
// clickPoints_[i], so a value of 3 means the first two clicks.
OverlayCommands MouseTools::LiveOverlay() const {
    OverlayCommands live;
    for (int i = 0; i < int(clickPoints_.size()); ++i)
        if (marksShown_ & (1u << i)) live.push_back(Mark(clickPoints_[i]));
    if (bandShown_) live.push_back(RubberBand(anchorPoint_, cursorPoint_));
    return live;
}

// Forgets the marks and band without erasing commands, unlike Abandon: on a picture that no longer
// holds them, a NotXor drawing would make them appear.
void MouseTools::PictureReplaced() {
    marksShown_ = 0;
    bandShown_ = false;
    clickCount_ = 0;
    buttonHeld_ = false;
}

void MouseTools::EraseMarks(ToolStep& step) {
    for (int i = 0; i < int(clickPoints_.size()); ++i)
        if (marksShown_ & (1u << i)) step.drawing.push_back(Mark(clickPoints_[i]));
    marksShown_ = 0;
}

// Needs a free place at clickCount_. Press ensures this by sending the last click of a figure to a
// Complete method instead.
void MouseTools::AddClick(QPoint point, ToolStep& step) {
    clickPoints_[clickCount_] = point;
    marksShown_ |= 1u << clickCount_;
    ++clickCount_;
    step.drawing.push_back(Mark(point));
}

ToolStep MouseTools::Press(QPoint point, Qt::MouseButton button) {
    ToolStep step;
    if (button != Qt::LeftButton && button != Qt::MiddleButton) return step;
    // The old band has to go before the anchor moves, since it can only be erased at its old end
    // points.
    if (buttonHeld_ && IsDragTool() && bandShown_)  // a second button went down mid-drag
        step.drawing.push_back(RubberBand(anchorPoint_, cursorPoint_));
    buttonHeld_ = true;
    anchorPoint_ = cursorPoint_ = point;
    switch (toolMode_) {
        case kLineMeasure:
        case kToolRhombic:
        case kToolBiCylindric:
            // Draws a band of zero length at once, so the first Move has one to erase.
            step.drawing.push_back(RubberBand(anchorPoint_, cursorPoint_));
            bandShown_ = true;
            break;
        case kToolQuadratic:
            if (clickCount_ < 3)
                AddClick(point, step);
            else
                CompleteQuad(point, step);
            break;
        case kToolTriangular:
            if (clickCount_ < 2)
                AddClick(point, step);
            else
                CompleteTriangle(point, step);
            break;
        case kToolBrinell:
            if (clickCount_ < 2)
                AddClick(point, step);
            else
                CompleteCircle(point, step);
            break;
        default:
            break;
    }
    return step;
}

ToolStep MouseTools::Move(QPoint point) {
    ToolStep step;
    if (!buttonHeld_) return step;
    if (IsDragTool()) {
        // Without movement, erasing and redrawing the band would only flicker.
        if (point == cursorPoint_) return step;
        if (bandShown_) step.drawing.push_back(RubberBand(anchorPoint_, cursorPoint_));
        cursorPoint_ = point;
        step.drawing.push_back(RubberBand(anchorPoint_, cursorPoint_));
        bandShown_ = true;
    } else if (toolMode_ == kPointer) {
        // Measured from the press point, which stays put, not from the previous move: pressed at
        // (100, 80) and now at (90, 85) gives (10, -5).
        step.scrollBy = anchorPoint_ - point;
    }
    return step;
}

// Finishes a drag; for click tools it just ends the hold and the collected points stay. Releasing
// without having moved still yields a measurement, of a line of zero length.
ToolStep MouseTools::Release(QPoint, Qt::MouseButton) {
    ToolStep step;
    if (buttonHeld_ && IsDragTool()) {
        step.drawing.push_back(LineOutline(anchorPoint_, cursorPoint_));
        step.measurement = Measurement{toolMode_, DraggedLine{anchorPoint_, cursorPoint_}};
        step.restorePicture = true;
        bandShown_ = false;
    }
    buttonHeld_ = false;
    return step;
}

// The fourth point gets no mark, so three are erased, and this comes before the Copy outline,
// which would overwrite pixels the NotXor erasing relies on. The polygon is drawn from the corners
// QuadOutline returns, not from the raw clicks.
void MouseTools::CompleteQuad(QPoint point, ToolStep& step) {
    clickPoints_[3] = point;
    EraseMarks(step);
    clickCount_ = 0;
    buttonHeld_ = false;
    const QuadraticRecord outline =
        QuadOutline({clickPoints_[0], clickPoints_[1], clickPoints_[2], clickPoints_[3]});
    std::vector<QPoint> vertices;
    for (int i = 0; i < 4; ++i) vertices.emplace_back(outline.x[i], outline.y[i]);
    step.drawing.push_back(PolygonOutline(std::move(vertices)));
    step.measurement = Measurement{toolMode_, outline};
    step.restorePicture = true;
}

void MouseTools::CompleteTriangle(QPoint point, ToolStep& step) {
    clickPoints_[2] = point;
    EraseMarks(step);
    clickCount_ = 0;
    // Ends the hold already at the press, so the Move and Release that follow this click do
    // nothing.
    buttonHeld_ = false;
    step.drawing.push_back(PolygonOutline({clickPoints_[0], clickPoints_[1], clickPoints_[2]}));
    step.measurement = Measurement{
        toolMode_, TriangleOutline({clickPoints_[0], clickPoints_[1], clickPoints_[2]})};
    step.restorePicture = true;
}

void MouseTools::CompleteCircle(QPoint point, ToolStep& step) {
    clickPoints_[2] = point;
    clickCount_ = 0;
    buttonHeld_ = false;
    // Worked out before anything is erased, as three points on one line give no circle. The click
    // count is already zero by then, so the next click starts a new figure either way.
    const auto circle = CircleThroughPoints(clickPoints_[0], clickPoints_[1], clickPoints_[2]);
    if (!circle) {  // points on one line: the marks stay, nothing is measured
        marksShown_ = 0;
        return;
    }
    EraseMarks(step);
    step.drawing.push_back(CircleOutline(*circle));
    step.measurement = Measurement{toolMode_, *circle};
    step.restorePicture = true;
}
