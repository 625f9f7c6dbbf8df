#pragma once

#include <QPointF>
#include <optional>
#include <vector>

#include "geometry.h"
#include "indentdetector.h"
#include "overlay.h"

// An outline found by the detector, waiting for the operator: drawn in a colour of its own with a
// handle on each of its points; a handle can be dragged to correct it; accepting hands the points
// to the computation of the tool, as its clicks would; discarding forgets them.
class AutoOutline {
  public:
    // A press within this many pixels of a handle grabs it.
    static constexpr double kGrabReach = 8;
    static const QColor kColour;

    bool Active() const { return toolMode_ != 0; }
    int ToolMode() const { return toolMode_; }
    const std::vector<QPointF>& Points() const { return points_; }

    // Takes a detection for the square-pyramid (1) or Brinell (5) tool; false (and nothing
    // pending) when it found nothing or the tool takes no automatic outline.
    bool Start(int toolMode, const IndentDetection& detection);

    // The outline with its handles, to be drawn over the restored picture.
    OverlayCommands Drawing() const;

    // Grabs the handle nearest to the press, if one is within reach.
    bool Grab(QPointF at);
    bool Dragging() const { return grabbed_ >= 0; }
    // Moves the grabbed handle; true when the outline changed.
    bool Drag(QPointF at);
    void Drop() { grabbed_ = -1; }

    // What the tool's clicks would hand to its computation; the outline is no longer pending.
    // Nothing (and still pending) when the three points of a circle have come to lie on one line.
    std::optional<Measurement> Accept();
    void Discard();

  private:
    int toolMode_ = 0;
    std::vector<QPointF> points_;
    int grabbed_ = -1;
};
