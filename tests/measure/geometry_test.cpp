/*
 * Checks the plane geometry that turns mouse clicks into measured outlines, all in pixels. Tables
 * of points with hand-checked results go through the angle, the ordering of four corners, the
 * quadrilateral and triangle outlines and the circle through three points. The tests build on one
 * another: corner ordering rests on angles, and the quadrilateral's measures rest on corner
 * ordering. Degenerate input such as zero vectors, collinear points and repeated clicks must give
 * a defined result, not NaN.
 */
#include "geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qtprinters.h"

namespace {

// Gathers the record's separate x and y arrays into points, so that its corners can be compared
// with what OrderQuadVertices returns.
std::array<QPoint, 4> Vertices(const QuadraticRecord& r) {
    return {QPoint(r.x[0], r.y[0]), QPoint(r.x[1], r.y[1]), QPoint(r.x[2], r.y[2]),
            QPoint(r.x[3], r.y[3])};
}

}  // namespace

TEST(Geometry, AngleBetweenVectors) {
    const struct {
        QPoint a, b;
        double degrees;
    } cases[] = {
        {{1, 0}, {0, 1}, 90},
        {{10, 0}, {10, 10}, 45},
        {{1, 0}, {-1, 0}, 180},
        {{3, 4}, {4, 3}, 16.260204708311957},  // acos(24/25)
        // Single-precision lengths put the cosine just above 1 here: still 0, not undefined.
        {{1, 1}, {2, 2}, 0},
        // Here they leave it inside, a little short of -1.
        {{7, 3}, {-14, -6}, 179.987193},
        {{0, 0}, {5, 1}, 0},
    };
    for (const auto& c : cases) {
        const double angle = AngleDegrees(c.a, c.b);
        // NaN stops the test here, with the vector named, before the numeric comparison.
        ASSERT_FALSE(std::isnan(angle)) << c.a.x() << "," << c.a.y();
        EXPECT_NEAR(angle, c.degrees, 1e-4)
            << c.a.x() << "," << c.a.y() << " / " << c.b.x() << "," << c.b.y();
    }
}

TEST(Geometry, CornersClickedInAnyOrderGiveTheOutlineWithTheOppositeCornerThird) {
    using Quad = std::array<QPoint, 4>;
    // The first click stays the corner o, and the first six rows run through the 3! = 6 orders of
    // the other three. Seen from o, a and c lie 90° apart but b only 45° from each, so b is the
    // opposite corner. The outline is the first click, the earlier click of the widest pair, the
    // opposite corner, then the later one: o, b, c, a becomes o, c, b, a.
    const QPoint o(0, 0), a(10, 0), b(10, 10), c(0, 10);
    const struct {
        Quad clicks;
        Quad outline;
    } cases[] = {
        {{o, a, b, c}, {o, a, b, c}},  // widest pair (s1, s3)
        {{o, a, c, b}, {o, a, b, c}},  // (s1, s2)
        {{o, b, a, c}, {o, a, b, c}},  // (s2, s3)
        {{o, b, c, a}, {o, c, b, a}},
        {{o, c, a, b}, {o, c, b, a}},
        {{o, c, b, a}, {o, c, b, a}},
        // A rhombus clicked left, right, top, bottom: the two equal angles keep the earlier pair.
        {{QPoint(0, 5), QPoint(20, 5), QPoint(10, 0), QPoint(10, 10)},
         {QPoint(0, 5), QPoint(10, 0), QPoint(20, 5), QPoint(10, 10)}},
    };
    for (const auto& t : cases) {
        const Quad q = OrderQuadVertices(t.clicks);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q[i], t.outline[i])
                << "clicks " << t.clicks[1].x() << "," << t.clicks[1].y() << " ... vertex " << i;
    }
}

TEST(Geometry, QuadOutlineMeasures) {
    // The second square shows that corners are ordered before measuring: joined as clicked, its
    // perimeter would be 14.14 + 10 + 14.14 + 10 = 48.28, not 40. For the rhombus the area is 20 ·
    // 10 / 2 = 100 and the side √(10² + 5²) = 11.18.
    const struct {
        const char* what;
        std::array<QPoint, 4> clicks;
        float d1, d2, area, perimeter;
    } cases[] = {
        {"square", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 14.142136f, 14.142136f, 100, 40},
        {"square, diagonal corner second",
         {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
         14.142136f,
         14.142136f,
         100,
         40},
        // Diagonals 20 and 10, at right angles.
        {"rhombus", {{{0, 5}, {20, 5}, {10, 0}, {10, 10}}}, 20, 10, 100, 44.721360f},
        // Base 10, height 6; diagonals |(14, 6)| and |(-6, 6)| at an oblique angle.
        {"parallelogram",
         {{{0, 0}, {14, 6}, {10, 0}, {4, 6}}},
         15.231546f,
         8.485281f,
         60,
         34.422205f},
    };
    for (const auto& c : cases) {
        const QuadraticRecord r = QuadOutline(c.clicks);
        EXPECT_NEAR(r.d1, c.d1, 1e-4) << c.what;
        EXPECT_NEAR(r.d2, c.d2, 1e-4) << c.what;
        EXPECT_NEAR(r.dm, (c.d1 + c.d2) / 2, 1e-4) << c.what;
        EXPECT_NEAR(r.area, c.area, 1e-3) << c.what;
        EXPECT_NEAR(r.perimeter, c.perimeter, 1e-4) << c.what;
        // The outline carries sizes only; hardness needs a load and a scale, which are not known
        // here.
        EXPECT_EQ(r.hardness, 0) << c.what;
        EXPECT_EQ(Vertices(r), OrderQuadVertices(c.clicks)) << c.what;
    }
}

TEST(Geometry, TriangleAltitudes) {
    // In the first row the altitude onto the slanted side is 10 · 10 / √200 = 7.071, and hm is the
    // mean, 27.071 / 3 = 9.0237. Collinear clicks have no area, so every altitude is 0.
    const struct {
        std::array<QPoint, 3> clicks;
        float h1, h2, h3, hm;
    } cases[] = {
        {{{{0, 0}, {10, 0}, {0, 10}}}, 10, 10, 7.0710678f, 9.0236893f},
        // Distances of P1 from P0P2, of P2 from P0P1 and of P0 from P1P2.
        {{{{0, 0}, {10, 0}, {5, 9}}}, 8.7415728f, 9, 8.7415728f, 8.8277152f},
        {{{{0, 0}, {5, 5}, {10, 10}}}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const TriangularRecord r = TriangleOutline(c.clicks);
        EXPECT_NEAR(r.h1, c.h1, 1e-4) << c.clicks[2].x();
        EXPECT_NEAR(r.h2, c.h2, 1e-4) << c.clicks[2].x();
        EXPECT_NEAR(r.h3, c.h3, 1e-4) << c.clicks[2].x();
        EXPECT_NEAR(r.hm, c.hm, 1e-4) << c.clicks[2].x();
        for (int i = 0; i < 3; ++i) {
            // Unlike the quadrilateral's corners, the triangle's stay in click order.
            EXPECT_EQ(r.x[i], c.clicks[i].x());
            EXPECT_EQ(r.y[i], c.clicks[i].y());
        }
    }
}

TEST(Geometry, CircleThroughThreePoints) {
    // The centre may fall between pixels, as 0.5 does here, so it must not be rounded. In the last
    // row it is (2, 7), 42 pixels from each point, hence the diameter 84.
    const struct {
        QPoint p0, p1, p2;
        float cx, cy, diameter;
    } cases[] = {
        {{0, 10}, {10, 0}, {20, 10}, 10, 10, 20},
        {{0, 0}, {6, 0}, {0, 8}, 3, 4, 10},  // right angle at P0: the hypotenuse is a diameter
        {{0, 0}, {1, 0}, {0, 1}, 0.5f, 0.5f, 1.4142135f},
        {{-40, 7}, {2, -35}, {44, 7}, 2, 7, 84},
    };
    for (const auto& c : cases) {
        const auto circle = CircleThroughPoints(c.p0, c.p1, c.p2);
        ASSERT_TRUE(circle.has_value()) << c.p0.x();
        EXPECT_NEAR(circle->cx, c.cx, 1e-5) << c.p0.x();
        EXPECT_NEAR(circle->cy, c.cy, 1e-5) << c.p0.x();
        EXPECT_NEAR(circle->diameter, c.diameter, 1e-5) << c.p0.x();
    }
    // Collinear points have no common circle, and the result is an empty optional.
    EXPECT_FALSE(CircleThroughPoints({0, 0}, {5, 5}, {10, 10}));
    EXPECT_FALSE(CircleThroughPoints({3, 3}, {3, 3}, {7, 1})) << "two clicks on one point";
}
