/*
 * Models a rotated square outline as four edge lines and paints synthetic pictures of a square or
 * round imprint. PyramidOutline works out its edge lines once, and its distance and coverage
 * queries only evaluate them. DrawIndentScene does its own geometry instead of using the class: it
 * fades the edge with a linear ramp, while Coverage measures the clipped area. It builds the
 * picture in layers on a float image, from surface and imprint through lines, lighting, inversion
 * and blur to noise, and goes to 8 bits last. The layout draws on one seeded generator, so adding
 * or moving a draw changes everything drawn after it.
 */
#include "indentsynth.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Grey level of the polished surface (before lighting) and of the indentation's faces at its rim.
constexpr double kSurface = 190;
constexpr double kRim = 80;

// Half the width of a unit pixel across any line: beyond it from a line the pixel lies wholly on
// one side.
constexpr double kPixelReach = 0.7072;

struct Point {
    double x, y;
};

}  // namespace

// A negative diagonal becomes zero, which collapses the square onto its centre. With y pointing
// down, a growing rotation turns the square clockwise on screen.
PyramidOutline::PyramidOutline(QPointF centre, double diagonal, double rotation)
    : centre_(centre),
      half_(std::max(0.0, diagonal / 2)),
      cos_(std::cos(rotation * kPi / 180)),
      sin_(std::sin(rotation * kPi / 180)) {
    // Edge i runs from tip i to tip i + 1; its outward normal points half-way between them.
    for (int i = 0; i < 4; ++i) {
        const double a = (rotation + 90.0 * i + 45.0) * kPi / 180;
        normalX_[i] = std::cos(a);
        normalY_[i] = std::sin(a);
        // The centre lies half / sqrt(2) from each edge line: a diagonal of 100 gives half 50 and
        // a distance of 35.36. The normals have unit length, so normal . p - offset is directly a
        // distance in pixels.
        offset_[i] = normalX_[i] * centre.x() + normalY_[i] * centre.y() + half_ / std::sqrt(2.0);
    }
}

// The quarter turns use exact 0, 1 and -1 instead of cosines of 90 degrees, so an unrotated square
// gets tips exactly level with its centre.
std::vector<QPointF> PyramidOutline::Tips() const {
    std::vector<QPointF> tips;
    for (int i = 0; i < 4; ++i) {
        // Rotating (half, 0) by a further quarter turn each time.
        const double c = i == 0 ? 1 : i == 2 ? -1 : 0, s = i == 1 ? 1 : i == 3 ? -1 : 0;
        const double ux = cos_ * c - sin_ * s, uy = sin_ * c + cos_ * s;
        tips.emplace_back(centre_.x() + half_ * ux, centre_.y() + half_ * uy);
    }
    return tips;
}

// The largest of the four signed distances decides: inside, it belongs to the nearest edge. Beyond
// a tip it is still the distance to a line, not to the tip: with diagonal 100 and rotation 0, a
// point 60 right of the centre gives 7.07, though the tip is 10 away.
double PyramidOutline::EdgeDistance(double x, double y) const {
    double distance = -1e300;
    for (int i = 0; i < 4; ++i)
        distance = std::max(distance, normalX_[i] * x + normalY_[i] * y - offset_[i]);
    return distance;
}

double PyramidOutline::Coverage(double x, double y) const {
    double distances[4];
    bool inside = true;
    for (int i = 0; i < 4; ++i) {
        distances[i] = normalX_[i] * x + normalY_[i] * y - offset_[i];
        // Wholly beyond one edge line is enough to be outside the square, whatever the other edges
        // say.
        if (distances[i] >= kPixelReach) return 0;
        if (distances[i] > -kPixelReach) inside = false;
    }
    if (inside) return 1;
    // The pixel square clipped by each edge line that crosses it; the area of what is left.
    Point polygon[12] = {
        {x - 0.5, y - 0.5}, {x + 0.5, y - 0.5}, {x + 0.5, y + 0.5}, {x - 0.5, y + 0.5}};
    int count = 4;
    for (int i = 0; i < 4 && count > 0; ++i) {
        if (distances[i] <= -kPixelReach) continue;
        Point clipped[12];
        int kept = 0;
        for (int k = 0; k < count; ++k) {
            const Point a = polygon[k], b = polygon[(k + 1) % count];
            const double da = normalX_[i] * a.x + normalY_[i] * a.y - offset_[i];
            const double db = normalX_[i] * b.x + normalY_[i] * b.y - offset_[i];
            // A corner exactly on the line is kept here, and the strict signs below add no
            // crossing for it, so it is not stored twice.
            if (da <= 0) clipped[kept++] = a;
            if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
                // The fraction of the way from a to b where the distance reaches zero: da = -0.2
                // and db = 0.3 give t = 0.4.
                const double t = da / (da - db);
                clipped[kept++] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            }
        }
        count = kept;
        std::copy_n(clipped, count, polygon);
    }
    double area = 0;
    for (int k = 0; k < count; ++k) {
        const Point a = polygon[k], b = polygon[(k + 1) % count];
        // Shoelace sum, twice the signed area. A pixel centred on a tip of a large unrotated
        // square keeps a triangle of area 0.25. With no corners left the sum stays 0.
        area += a.x * b.y - b.x * a.y;
    }
    return std::clamp(std::abs(area) / 2, 0.0, 1.0);
}

// Turns the point into the square's own axes, which run through the tips, and numbers the
// quadrants: 0 for u, v >= 0, 1 for v < 0 alone, 2 for both negative, 3 for u < 0 alone. This runs
// opposite to the tips, so faces 1 and 3 lie at edges 3 and 1.
int PyramidOutline::Face(double x, double y) const {
    const double dx = x - centre_.x(), dy = y - centre_.y();
    const double u = dx * cos_ + dy * sin_, v = -dx * sin_ + dy * cos_;
    return (u >= 0 ? 0 : 2) + ((u >= 0) == (v >= 0) ? 0 : 1);
}

// On the outline |u| + |v| equals half the diagonal, so the depth falls evenly from centre to
// edge: half 50 with u = 20 and v = 10 gives 0.4. The first check keeps a collapsed square from
// dividing by zero.
double PyramidOutline::Depth(double x, double y) const {
    if (!(half_ > 0)) return 0;
    const double dx = x - centre_.x(), dy = y - centre_.y();
    const double u = dx * cos_ + dy * sin_, v = -dx * sin_ + dy * cos_;
    return std::max(0.0, 1 - (std::abs(u) + std::abs(v)) / half_);
}

// Uses the circle through the tips, so the bounds hold for any rotation but are loose for a turned
// square. The extra pixel exceeds kPixelReach, and QRect counts both corners as part of the
// rectangle.
QRect PyramidOutline::PixelBounds() const {
    const int x0 = int(std::floor(centre_.x() - half_ - 1)),
              x1 = int(std::ceil(centre_.x() + half_ + 1));
    const int y0 = int(std::floor(centre_.y() - half_ - 1)),
              y1 = int(std::ceil(centre_.y() + half_ + 1));
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Follows the same angle convention as DrawIndentScene and ignores `ball` and `present`, so it
// returns tips even when no square is drawn.
std::vector<QPointF> SceneTips(const IndentScene& scene) {
    std::vector<QPointF> tips;
    const double r = scene.size / 2;
    for (int i = 0; i < 4; ++i) {
        const double a = (scene.rotation + 90.0 * i) * kPi / 180;
        tips.emplace_back(scene.centre.x() + r * std::cos(a), scene.centre.y() + r * std::sin(a));
    }
    return tips;
}

QImage DrawIndentScene(const IndentScene& scene) {
    std::mt19937 random(scene.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    cv::Mat image(scene.height, scene.width, CV_32F);
    // Surface with a gentle mottle.
    const double phase1 = unit(random) * 6.28, phase2 = unit(random) * 6.28;
    for (int y = 0; y < scene.height; ++y) {
        float* row = image.ptr<float>(y);
        for (int x = 0; x < scene.width; ++x)
            row[x] =
                float(kSurface + 6 * std::sin(x / 37.0 + phase1) * std::cos(y / 53.0 + phase2));
    }
    if (scene.present) {
        // Half the diagonal for a square, the radius for a ball.
        const double r = scene.size / 2;
        const double a = scene.rotation * kPi / 180;
        const double ca = std::cos(a), sa = std::sin(a);
        // Three pixels of margin take in the soft edge, which ends less than one pixel beyond the
        // tips; the limits keep the loops inside the picture.
        const int x0 = std::max(0, int(scene.centre.x() - r - 3));
        const int x1 = std::min(scene.width - 1, int(scene.centre.x() + r + 3));
        const int y0 = std::max(0, int(scene.centre.y() - r - 3));
        const int y1 = std::min(scene.height - 1, int(scene.centre.y() + r + 3));
        const double faces[4] = {kRim, kRim + 14, kRim - 8, kRim + 6};
        for (int y = y0; y <= y1; ++y) {
            float* row = image.ptr<float>(y);
            for (int x = x0; x <= x1; ++x) {
                const double dx = x - scene.centre.x(), dy = y - scene.centre.y();
                double distance, depth, level;
                if (scene.ball) {
                    const double rho = std::hypot(dx, dy);
                    distance = rho - r;
                    depth = std::max(0.0, 1 - rho / r);
                    // A brighter spot off the centre, as the ball's bottom reflects some light.
                    const double spot =
                        std::exp(-(std::pow(dx + 0.25 * r, 2) + std::pow(dy + 0.25 * r, 2)) /
                                 (2 * 0.3 * r * 0.3 * r));
                    level = kRim * (1 - 0.4 * depth) + 45 * spot;
                } else {
                    const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
                    const double l1 = std::abs(u) + std::abs(v);
                    // Dividing by sqrt(2) turns the excess along the axes into the perpendicular
                    // distance from the edge line, so the ramp below is one pixel wide across the
                    // edge.
                    distance = (l1 - r) / std::sqrt(2.0);
                    depth = std::max(0.0, 1 - l1 / r);
                    const int face = (u >= 0 ? 0 : 2) + ((u >= 0) == (v >= 0) ? 0 : 1);
                    // Faces darken towards the centre: face 0 goes from 80 at the rim to 32 at the
                    // bottom.
                    level = faces[face] * (1 - 0.6 * depth);
                }
                // Shares of the pixel inside the outline and inside the band along it.
                const double cover = std::clamp(0.5 - distance, 0.0, 1.0);
                // What is left of the cover after moving the edge inwards by `rim`. With rim 2 and
                // distance -1, cover is 1 and the inner share 0, so the pixel is all band; with
                // rim 0 the band is 0.
                const double band = cover - std::clamp(0.5 - distance - scene.rim, 0.0, 1.0);
                row[x] = float(row[x] * (1 - cover) + level * (cover - band) + 0.5 * level * band);
            }
        }
    }
    auto randomLineThrough = [&](bool nearIndent) {
        const double angle = unit(random) * kPi;
        const cv::Point2d through =
            nearIndent ? cv::Point2d(scene.centre.x(), scene.centre.y()) +
                             cv::Point2d(unit(random) - 0.5, unit(random) - 0.5) * scene.size * 0.6
                       : cv::Point2d(unit(random) * scene.width, unit(random) * scene.height);
        const cv::Point2d dir(std::cos(angle), std::sin(angle));
        // Longer than the picture's diagonal, so a line through any point of the picture leaves it
        // at both ends.
        const double reach = scene.width + scene.height;
        return std::pair{through - dir * reach, through + dir * reach};
    };
    for (int i = 0; i < scene.scratches; ++i) {
        const auto [from, to] = randomLineThrough(i % 2 == 0);
        const double level = 120 + 60 * unit(random);
        const int shift = 4;
        // The coordinates are in sixteenths of a pixel, matching a shift of 4, so the lines are
        // not snapped to whole pixels.
        cv::line(image, cv::Point(int(from.x * 16), int(from.y * 16)),
                 cv::Point(int(to.x * 16), int(to.y * 16)), cv::Scalar(level), 1 + (i % 2),
                 cv::LINE_AA, shift);
    }
    for (int i = 0; i < scene.grainBoundaries; ++i) {
        auto [from, to] = randomLineThrough(i % 2 == 0);
        // A crooked line: the straight one bent at random every few tens of pixels.
        std::vector<cv::Point> path;
        const cv::Point2d step = (to - from) / 60.0;
        // As long as a step and at right angles to it, so `wander` counts steps: in a 640 x 480
        // picture a step is about 37 pixels, and the line strays at most that far to either side.
        const cv::Point2d side(-step.y, step.x);
        cv::Point2d at = from;
        double wander = 0;
        for (int k = 0; k <= 60; ++k) {
            wander = std::clamp(wander + (unit(random) - 0.5) * 0.4, -1.0, 1.0);
            path.emplace_back(int((at.x + side.x * wander) * 16),
                              int((at.y + side.y * wander) * 16));
            at += step;
        }
        cv::polylines(image, path, false, cv::Scalar(110 + 40 * unit(random)), 1, cv::LINE_AA, 4);
    }
    if (scene.unevenLight > 0) {
        const double angle = unit(random) * 2 * kPi;
        const double cx = std::cos(angle), cy = std::sin(angle);
        // The picture's extent along the light direction, so t runs from about 0 at one side to 1
        // at the other: unevenLight 0.4 scales brightness from 1 down to 0.6.
        const double span = std::abs(cx) * scene.width + std::abs(cy) * scene.height;
        for (int y = 0; y < scene.height; ++y) {
            float* row = image.ptr<float>(y);
            for (int x = 0; x < scene.width; ++x) {
                const double t =
                    ((x - scene.width / 2.0) * cx + (y - scene.height / 2.0) * cy) / span + 0.5;
                row[x] = float(row[x] * (1 - scene.unevenLight * t));
            }
        }
    }
    if (scene.brightOnDark) image = 255.0 - image;
    if (scene.blur > 0) cv::GaussianBlur(image, image, cv::Size(0, 0), scene.blur);
    // Added after the blur, which would otherwise smooth the grain and lower its deviation.
    if (scene.noise > 0) {
        cv::Mat noise(image.size(), CV_32F);
        // Sets the state of OpenCV's shared generator for this thread, so randn does not depend on
        // earlier use. Other users of that generator on the thread are affected too.
        cv::theRNG().state = scene.seed * 2654435761u + 1;
        cv::randn(noise, 0, scene.noise);
        image += noise;
    }
    cv::Mat grey;
    image.convertTo(grey, CV_8U);  // rounds and saturates
    if (!scene.colour) {
        QImage out(grey.cols, grey.rows, QImage::Format_Grayscale8);
        // Copied row by row because QImage pads its scan lines to four bytes.
        for (int y = 0; y < grey.rows; ++y)
            std::copy_n(grey.ptr<uchar>(y), grey.cols, out.scanLine(y));
        return out;
    }
    QImage out(grey.cols, grey.rows, QImage::Format_RGB32);
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* in = grey.ptr<uchar>(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Green keeps the grey level. The limits matter because qRgb keeps only the low 8 bits: a
        // red of 260 would wrap to 4.
        for (int x = 0; x < grey.cols; ++x)
            line[x] = qRgb(std::min(255, in[x] + 12), in[x], std::max(0, in[x] - 10));
    }
    return out;
}
