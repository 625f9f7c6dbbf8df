/*
 * Holds one detected outline between its detection and the operator's decision. Start stores the
 * tool and its points, Grab picks a point for Drag to move, and Accept turns the points as they
 * then stand into a Measurement marked automatic. Start admits exactly four points for the
 * quadratic tool or three for the Brinell tool, so Drawing and Accept can index points_ once
 * Active() is true.
 */
#include "autooutline.h"

#include <cmath>

#include "toolmode.h"

const QColor AutoOutline::kColour(0, 190, 255);

namespace {

constexpr int kHandleRadius = 4;

OverlayCommand Pen(OverlayCommand::Shape shape) {
    OverlayCommand c;
    c.shape = shape;
    c.mode = OverlayCommand::PenMode::Copy;
    c.penWidth = 1;
    c.colour = AutoOutline::kColour;
    return c;
}

}  // namespace

bool AutoOutline::Start(int toolMode, const IndentDetection& detection) {
    // Runs before the checks, so a detection that is turned down still clears the outline pending
    // before it.
    Discard();
    const size_t wanted = toolMode == kToolQuadratic ? 4 : toolMode == kToolBrinell ? 3 : 0;
    if (!detection.found || wanted == 0 || detection.points.size() != wanted) return false;
    toolMode_ = toolMode;
    points_ = detection.points;
    return true;
}

OverlayCommands AutoOutline::Drawing() const {
    OverlayCommands drawing;
    if (!Active()) return drawing;
    if (toolMode_ == kToolQuadratic) {
        OverlayCommand outline = Pen(OverlayCommand::Shape::Polygon);
        for (const QPointF& p : points_) outline.points.push_back(p.toPoint());
        // Points dragged onto one line have no circle: the ring is then left out, but the handles
        // below are still drawn, so one can be pulled away again.
        drawing.push_back(outline);
    } else if (const auto circle = PreciseCircleThroughPoints(points_[0], points_[1], points_[2])) {
        OverlayCommand outline = Pen(OverlayCommand::Shape::Ellipse);
        const double r = circle->diameter / 2.0;
        outline.rect =
            QRect(QPoint(int(std::lround(circle->cx - r)), int(std::lround(circle->cy - r))),
                  QPoint(int(std::lround(circle->cx + r)), int(std::lround(circle->cy + r))));
        drawing.push_back(outline);
    }
    for (const QPointF& p : points_) {
        OverlayCommand handle = Pen(OverlayCommand::Shape::Ellipse);
        handle.penWidth = 2;
        const QPoint c = p.toPoint();
        handle.rect = QRect(c - QPoint(kHandleRadius, kHandleRadius),
                            c + QPoint(kHandleRadius, kHandleRadius));
        drawing.push_back(handle);
    }
    return drawing;
}

bool AutoOutline::Grab(QPointF at) {
    grabbed_ = -1;
    double nearest = kGrabReach;
    for (int i = 0; i < int(points_.size()); ++i) {
        const QPointF d = points_[size_t(i)] - at;
        const double distance = std::hypot(d.x(), d.y());
        // Equality counts: a press exactly 8 pixels off still grabs, and of two handles equally
        // near the later one wins.
        if (distance <= nearest) {
            nearest = distance;
            grabbed_ = i;
        }
    }
    return grabbed_ >= 0;
}

bool AutoOutline::Drag(QPointF at) {
    if (grabbed_ < 0 || points_[size_t(grabbed_)] == at) return false;
    points_[size_t(grabbed_)] = at;
    return true;
}

std::optional<Measurement> AutoOutline::Accept() {
    if (!Active()) return std::nullopt;
    std::optional<Measurement> measurement;
    if (toolMode_ == kToolQuadratic) {
        measurement = Measurement{
            1, PreciseQuadOutline({points_[0], points_[1], points_[2], points_[3]}), true};
    } else if (const auto circle = PreciseCircleThroughPoints(points_[0], points_[1], points_[2])) {
        measurement = Measurement{5, *circle, true};
    } else {
        return std::nullopt;
    }
    // Only now, because Discard empties the points used above; the return for collinear points
    // skips it and so keeps the outline.
    Discard();
    return measurement;
}

void AutoOutline::Discard() {
    toolMode_ = 0;
    points_.clear();
    grabbed_ = -1;
}
