/*
 * Turns points of the picture into the outline of an imprint, measured in pixels: quadrilateral,
 * triangle or circle. Clicked corners go through whole-pixel functions whose intermediate lengths
 * are partly single precision, while corners found to a fraction of a pixel go through the Precise
 * ones, which work in double until the result is stored. Both quadrilateral functions share
 * OrderQuadVertices, so the same rule decides which corners face each other. Nothing here keeps
 * state between calls.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

double Length(QPoint v) {
    const double x = v.x(), y = v.y();
    return std::sqrt(x * x + y * y);
}

}  // namespace

double AngleDegrees(QPoint a, QPoint b) {
    const auto la = static_cast<float>(Length(a));
    const auto lb = static_cast<float>(Length(b));
    const double product = double(la) * double(lb);
    // Two clicks on the same pixel give a zero vector, and dividing by its length would put NaN
    // into acos.
    if (product == 0) return 0;
    const double dot = double(a.x()) * b.x() + double(a.y()) * b.y();
    // The single-precision lengths can put the cosine of (anti)parallel vectors just outside
    // [-1, 1], where acos has no value.
    const double cosine = std::clamp(dot / product, -1.0, 1.0);
    return std::acos(cosine) * 0.3183098861837907 * 180;
}

double DegreesToRadians(double degrees) {
    return degrees * 3.141592653589793 * 0.005555555555555556;
}

int TruncatePixel(double value) {
    constexpr double kLimit = 1e9;
    // NaN passes through clamp unchanged, and converting it to int is undefined. Other values are
    // clamped first, as 1e9 still fits a 32-bit int; 12.9 becomes 12 and -3.7 becomes -3.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

// From the first corner of a convex outline, the widest angle lies between its two neighbours, so
// the point left out is the opposite corner. Clicks (0,0), (10,10), (10,0), (0,10) give 45, 45 and
// 90 degrees; S2S3 wins and the order becomes (0,0), (10,0), (10,10), (0,10).
std::array<QPoint, 4> OrderQuadVertices(const std::array<QPoint, 4>& p) {
    const QPoint s1 = p[1] - p[0], s2 = p[2] - p[0], s3 = p[3] - p[0];
    enum { S1S2, S1S3, S2S3 } pair = S1S2;
    double widest = AngleDegrees(s1, s2);
    if (const double a = AngleDegrees(s1, s3); a > widest) {
        pair = S1S3;
        widest = a;
    }
    if (AngleDegrees(s2, s3) > widest) pair = S2S3;
    switch (pair) {
        case S1S2:
            return {p[0], p[1], p[3], p[2]};
        case S1S3:
            return {p[0], p[1], p[2], p[3]};
        case S2S3:
            break;
    }
    return {p[0], p[2], p[1], p[3]};
}

QuadraticRecord QuadOutline(const std::array<QPoint, 4>& clicks) {
    const std::array<QPoint, 4> q = OrderQuadVertices(clicks);
    const QPoint diagonal1 = q[2] - q[0], diagonal2 = q[3] - q[1];
    const double e1 = Length(diagonal1), e2 = Length(diagonal2);
    const double theta = DegreesToRadians(AngleDegrees(diagonal1, diagonal2));

    QuadraticRecord r;
    // Half the product of the diagonals times the sine of the angle between them. A square of side
    // 10 has two diagonals of 14.14 at 90 degrees, which gives 100. This needs q in outline order,
    // or e1 and e2 would be sides.
    r.area = static_cast<float>(std::sin(theta) * e1 * e2 * 0.5);
    r.d1 = static_cast<float>(std::max(e1, e2));
    r.d2 = static_cast<float>(std::min(e1, e2));
    r.dm = static_cast<float>((double(r.d1) + double(r.d2)) * 0.5);
    r.perimeter = static_cast<float>(Length(q[1] - q[0]) + Length(q[2] - q[1]) +
                                     Length(q[3] - q[2]) + Length(q[0] - q[3]));
    for (int i = 0; i < 4; ++i) {
        r.x[i] = q[i].x();
        r.y[i] = q[i].y();
    }
    return r;
}

TriangularRecord TriangleOutline(const std::array<QPoint, 3>& p) {
    const double a0 = DegreesToRadians(AngleDegrees(p[1] - p[0], p[2] - p[0]));
    const double a1 = DegreesToRadians(AngleDegrees(p[0] - p[1], p[2] - p[1]));
    // An altitude is a side times the sine of the angle it makes with the base. For (0,0), (4,0),
    // (0,3) the angle at p[0] is 90 degrees, so h1 = 4 and h2 = 3; the sine at p[1] is 0.6, so h3
    // = 2.4.
    const double h1 = std::sin(a0) * Length(p[1] - p[0]);
    const double h2 = std::sin(a0) * Length(p[2] - p[0]);
    const double h3 = std::sin(a1) * Length(p[0] - p[1]);

    TriangularRecord r;
    r.h1 = static_cast<float>(h1);
    r.h2 = static_cast<float>(h2);
    r.h3 = static_cast<float>(h3);
    r.hm = static_cast<float>((h1 + h2 + h3) * 0.3333333333333333);
    for (int i = 0; i < 3; ++i) {
        r.x[i] = p[i].x();
        r.y[i] = p[i].y();
    }
    return r;
}

std::optional<BrinellCircle> CircleThroughPoints(QPoint p0, QPoint p1, QPoint p2) {
    const int64_t x0 = p0.x(), y0 = p0.y(), x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();
    // Whole numbers make the test for zero exact, with no tolerance, and 64 bits leave room for
    // the products of pixel coordinates. For (0,0), (4,0), (0,4) g is 16, u and w are -8, and the
    // centre comes out at (2,2).
    const int64_t g = (x0 - x1) * (y0 - y2) - (x0 - x2) * (y0 - y1);
    if (g == 0) return std::nullopt;
    const float u = static_cast<float>(x0 * x0 + y0 * y0 - x1 * x1 - y1 * y1) / 2.0f;
    const float w = static_cast<float>(x0 * x0 + y0 * y0 - x2 * x2 - y2 * y2) / 2.0f;
    BrinellCircle c;
    c.cx = static_cast<float>((double(y0 - y2) * u - double(y0 - y1) * w) / double(g));
    c.cy = static_cast<float>((double(x0 - x1) * w - double(x0 - x2) * u) / double(g));
    const double dx = double(x0) - c.cx, dy = double(y0) - c.cy;
    const auto radius = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    c.diameter = 2 * radius;
    return c;
}

QuadraticRecord PreciseQuadOutline(const std::array<QPointF, 4>& corners) {
    std::array<QPoint, 4> whole;
    for (int i = 0; i < 4; ++i) whole[size_t(i)] = corners[size_t(i)].toPoint();
    const std::array<QPoint, 4> ordered = OrderQuadVertices(whole);
    // The exact corner behind each ordered whole-pixel vertex (the first unused one that rounds
    // to it, so that corners rounding alike are still each used once).
    std::array<QPointF, 4> q;
    std::array<bool, 4> used{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!used[size_t(j)] && whole[size_t(j)] == ordered[size_t(i)]) {
                used[size_t(j)] = true;
                q[size_t(i)] = corners[size_t(j)];
                break;
            }
    auto length = [](QPointF v) { return std::sqrt(v.x() * v.x() + v.y() * v.y()); };
    const QPointF diagonal1 = q[2] - q[0], diagonal2 = q[3] - q[1];
    const double e1 = length(diagonal1), e2 = length(diagonal2);
    const double cross = diagonal1.x() * diagonal2.y() - diagonal1.y() * diagonal2.x();

    QuadraticRecord r;
    // The cross product gives the area straight from the exact diagonals, without an angle; abs
    // removes the sign that depends on the direction of the outline.
    r.area = static_cast<float>(std::abs(cross) * 0.5);
    r.d1 = static_cast<float>(std::max(e1, e2));
    r.d2 = static_cast<float>(std::min(e1, e2));
    r.dm = static_cast<float>((double(r.d1) + double(r.d2)) * 0.5);
    r.perimeter = static_cast<float>(length(q[1] - q[0]) + length(q[2] - q[1]) +
                                     length(q[3] - q[2]) + length(q[0] - q[3]));
    for (int i = 0; i < 4; ++i) {
        r.x[size_t(i)] = ordered[size_t(i)].x();
        r.y[size_t(i)] = ordered[size_t(i)].y();
    }
    return r;
}

std::optional<BrinellCircle> PreciseCircleThroughPoints(QPointF p0, QPointF p1, QPointF p2) {
    const double x0 = p0.x(), y0 = p0.y(), x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();
    const double g = (x0 - x1) * (y0 - y2) - (x0 - x2) * (y0 - y1);
    // The floor of 1e-9 keeps span above zero when all three points coincide. Otherwise the test
    // below would compare 0 < 0, let them pass and divide by zero.
    const double span = std::max(
        {std::abs(x0 - x1), std::abs(y0 - y1), std::abs(x0 - x2), std::abs(y0 - y2), 1e-9});
    // g grows with the square of the distances, so the tolerance does too: points 100 pixels apart
    // count as collinear when |g| is below 0.00001.
    if (std::abs(g) < 1e-9 * span * span) return std::nullopt;
    const double u = (x0 * x0 + y0 * y0 - x1 * x1 - y1 * y1) / 2;
    const double w = (x0 * x0 + y0 * y0 - x2 * x2 - y2 * y2) / 2;
    BrinellCircle c;
    const double cx = ((y0 - y2) * u - (y0 - y1) * w) / g;
    const double cy = ((x0 - x1) * w - (x0 - x2) * u) / g;
    c.cx = static_cast<float>(cx);
    c.cy = static_cast<float>(cy);
    c.diameter = static_cast<float>(2 * std::hypot(x0 - cx, y0 - cy));
    return c;
}
