#pragma once

#include <QPoint>
#include <QPointF>
#include <array>
#include <optional>
#include <variant>

#include "records.h"

// Outline geometry of the measuring tools. Every input is an integer point of the picture (origin
// at its top-left corner, y downwards); every output length is in pixels.

// Angle between two vectors in degrees, 0 to 180, from their single-precision lengths; 0 when
// either vector has length 0.
double AngleDegrees(QPoint a, QPoint b);

// Degrees to radians the way the outline computations convert them.
double DegreesToRadians(double degrees);

// A coordinate truncated toward zero to whole pixels, held within ±1e9 so that a circle through
// nearly collinear clicks still gives sound integers.
int TruncatePixel(double value);

// The four corners clicked for a square pyramid, in outline order Q0..Q3 with Q0 = the first click
// and Q2 always the corner opposite it. The two neighbours of P0 are the pair of vectors from P0
// with the widest angle (ties keep the earlier pair: (P1, P2), then (P1, P3), then (P2, P3)).
std::array<QPoint, 4> OrderQuadVertices(const std::array<QPoint, 4>& clicks);

// The square-pyramid outline: diagonals d1 >= d2, their mean dm, the area and perimeter of the
// outline and the ordered vertices; the hardness is left 0.
QuadraticRecord QuadOutline(const std::array<QPoint, 4>& clicks);

// The same outline from corners found to a fraction of a pixel (the detector's): ordered by the
// same rule on the nearest whole pixels; the lengths and area come from the exact corners, the
// vertices stored are the nearest whole pixels.
QuadraticRecord PreciseQuadOutline(const std::array<QPointF, 4>& corners);

// The trihedral outline: altitudes h1 (of P1 from line P0 P2), h2 (of P2 from line P0 P1), h3 (of
// P0 from line P1 P2), their mean hm, and the vertices in click order; the hardness is left 0.
// Collinear clicks give altitudes of 0.
TriangularRecord TriangleOutline(const std::array<QPoint, 3>& clicks);

// A circle's centre and diameter, pixels, single precision.
struct BrinellCircle {
    float cx = 0, cy = 0;
    float diameter = 0;
};

// The circle through three points; nullopt when they lie on one line.
std::optional<BrinellCircle> CircleThroughPoints(QPoint p0, QPoint p1, QPoint p2);

// The same from points given to a fraction of a pixel.
std::optional<BrinellCircle> PreciseCircleThroughPoints(QPointF p0, QPointF p1, QPointF p2);

// A line dragged with the line measure, the rhombic or the bicylindrical tool.
struct DraggedLine {
    QPoint anchor;  // where the button went down
    QPoint cursor;  // where the line ended
};

// What a finished mouse sequence hands to the computation of its tool.
struct Measurement {
    int toolMode = 0;  // 0 line measure, 1..5 the indentation methods
    // Quadratic for 1, Triangular for 2, DraggedLine for 0, 3 and 4, BrinellCircle for 5.
    std::variant<QuadraticRecord, TriangularRecord, DraggedLine, BrinellCircle> outline;
    bool automatic = false;  // an outline found by the detector, not clicked
};
