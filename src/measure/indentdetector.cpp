/*
 * Finds the indentation under a click and returns its corners, or its circle, in picture pixels
 * with a confidence. DetectIndentation widens the search step by step: FindRegion isolates a blob
 * in a reduced, flattened grey view, then DetectSquare or DetectBall refines that outline on a
 * lightly smoothed patch at full resolution. Both refine in three rounds, probing across the
 * expected edge with FindEdge and fitting lines or a circle that drop outliers. Coordinates pass
 * from coarse pixels to picture pixels in CoarseRegion, then to patch pixels relative to
 * SmoothPatch::origin, and return to picture pixels only in the result. A failed step yields a
 * reason text, which either ends the search or lets the next radius try.
 */
#include "indentdetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <variant>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Half-sizes of the neighbourhoods tried around the click, smallest first; the first one that
// holds the whole indentation is used.
constexpr int kSearchRadii[] = {40, 80, 160, 320, 480};
// The coarse view of a neighbourhood is about this many pixels from the click to its border.
constexpr int kCoarseRadius = 64;

// The part of the picture inside `rect` (already clipped), as 8-bit grey. A grey picture's part
// refers to the picture's own memory.
cv::Mat GreyPatch(const QImage& picture, const QRect& rect) {
    // The offset is computed in size_t so that rows times bytes per line cannot overflow an int on
    // a large picture.
    const uchar* first = picture.constBits() + size_t(rect.top()) * size_t(picture.bytesPerLine());
    const size_t stride = size_t(picture.bytesPerLine());
    switch (picture.format()) {
        case QImage::Format_Grayscale8:
            // No pixels are copied here, so the picture must outlive the returned matrix and
            // nobody may write through it, despite the const_cast.
            return cv::Mat(rect.height(), rect.width(), CV_8UC1,
                           const_cast<uchar*>(first + rect.left()), stride);
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied: {
            // On a little-endian machine these formats lie in memory as B, G, R, A, which is the
            // order the conversion below expects; the alpha byte does not enter the grey value.
            const cv::Mat colour(rect.height(), rect.width(), CV_8UC4,
                                 const_cast<uchar*>(first + 4 * rect.left()), stride);
            cv::Mat grey;
            cv::cvtColor(colour, grey, cv::COLOR_BGRA2GRAY);
            return grey;
        }
        default:
            break;
    }
    // The converted image is local to this function, so the matrix has to be cloned before the
    // image's memory goes away.
    const QImage part = picture.copy(rect).convertToFormat(QImage::Format_Grayscale8);
    return cv::Mat(part.height(), part.width(), CV_8UC1, const_cast<uchar*>(part.constBits()),
                   size_t(part.bytesPerLine()))
        .clone();
}

// Takes a copy because nth_element reorders its input. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    return values[mid];
}

// Bilinear sample of a float image; points outside give nullopt.
std::optional<double> Sample(const cv::Mat& image, double x, double y) {
    // The 1.001 keeps the right and lower neighbours inside the image: with 100 columns x stops at
    // 98.999, so ix + 1 is at most 99.
    if (x < 0 || y < 0 || x > image.cols - 1.001 || y > image.rows - 1.001) return std::nullopt;
    const int ix = int(x), iy = int(y);
    const double tx = x - ix, ty = y - iy;
    const float* r0 = image.ptr<float>(iy);
    const float* r1 = image.ptr<float>(iy + 1);
    return (r0[ix] * (1 - tx) + r0[ix + 1] * tx) * (1 - ty) +
           (r1[ix] * (1 - tx) + r1[ix + 1] * tx) * ty;
}

// What the coarse look around the click found: the indentation's region, in picture pixels.
struct CoarseRegion {
    std::vector<cv::Point2f> contour;  // picture pixels
    double area = 0;                   // picture pixels²
    double contrast = 0;               // indentation minus background, grey levels (signed)
    double noise = 0;                  // background noise, grey levels
};

// Why one look at a neighbourhood failed. The text can reach the user through DetectIndentation,
// so it has to make sense without the radius it came from.
struct Refusal {
    QString reason;
    bool final = false;
};

// Fits a plane to the border ring of `image` (robustly) and subtracts it; returns the noise of the
// ring about the plane.
double FlattenByBorder(cv::Mat& image) {
    // Two pixels of border stand for the undisturbed surface; this holds only while the
    // indentation leaves most of the ring free.
    const int ring = 2;
    std::vector<cv::Point3d> pts;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            if (y < ring || y >= image.rows - ring || x < ring || x >= image.cols - ring)
                pts.emplace_back(x, y, image.at<float>(y, x));
    double a = 0, b = 0, c = 0, noise = 0;
    std::vector<char> keep(pts.size(), 1);
    // Each pass fits the plane by least squares to the points still kept, then judges all points
    // anew, so a point dropped earlier can come back once the plane has settled.
    for (int pass = 0; pass < 3; ++pass) {
        cv::Matx33d m = cv::Matx33d::zeros();
        cv::Vec3d r(0, 0, 0);
        for (size_t i = 0; i < pts.size(); ++i) {
            if (!keep[i]) continue;
            const cv::Vec3d row(1, pts[i].x, pts[i].y);
            m += row * row.t();
            r += row * pts[i].z;
        }
        // SVD gives a usable answer even when the kept points do not determine a plane and the
        // matrix is singular.
        const cv::Vec3d s = m.solve(r, cv::DECOMP_SVD);
        a = s[0], b = s[1], c = s[2];
        std::vector<double> residuals;
        for (const auto& p : pts) residuals.push_back(std::abs(p.z - (a + b * p.x + c * p.y)));
        // 1.4826 times the median absolute residual estimates the standard deviation of normal
        // noise while ignoring a minority of outliers. A median of 2 grey levels gives a noise of
        // 2.97 and a limit of 8.9.
        noise = 1.4826 * Median(residuals);
        // The floor of 3 grey levels stops an almost noiseless ring from rejecting points over
        // mere rounding.
        const double limit = std::max(3.0, 3 * noise);
        for (size_t i = 0; i < pts.size(); ++i) keep[i] = residuals[i] <= limit;
    }
    // After this the surface lies near 0, so a pixel's value is its signed contrast; FindRegion's
    // thresholds rely on that.
    for (int y = 0; y < image.rows; ++y) {
        float* row = image.ptr<float>(y);
        for (int x = 0; x < image.cols; ++x) row[x] -= float(a + b * x + c * y);
    }
    return noise;
}

// The region of the indentation under the click, from a coarse view of a growing neighbourhood.
// The region under the click within `radius` of it; a refusal with `final` set ends the search,
// any other asks for a wider look.
std::variant<CoarseRegion, Refusal> FindRegion(const QImage& picture, QPointF click, int radius) {
    const QRect bounds = picture.rect();
    {
        const QRect wanted(QPoint(int(click.x()) - radius, int(click.y()) - radius),
                           QSize(2 * radius + 1, 2 * radius + 1));
        const QRect rect = wanted.intersected(bounds);
        // The click is inside the picture and the smallest radius is 40, so a side under 8 pixels
        // means the picture itself is that narrow; a wider look cannot help.
        if (rect.width() < 8 || rect.height() < 8)
            return Refusal{QStringLiteral("щелчок у края"), true};
        // Whole-number division: radii 40 and 80 stay at full size, 160 is reduced by 2, 320 by 5
        // and 480 by 7.
        const int factor = std::max(1, radius / kCoarseRadius);
        cv::Mat grey = GreyPatch(picture, rect);
        cv::Mat coarse;
        if (factor > 1)
            cv::resize(grey, coarse, cv::Size(rect.width() / factor, rect.height() / factor), 0, 0,
                       cv::INTER_AREA);
        else
            coarse = grey;
        // Floats are needed for the negative values the flattening produces. The conversion also
        // moves the data into memory of its own, so FlattenByBorder never writes into the picture.
        coarse.convertTo(coarse, CV_32F);
        // Picture pixel of a coarse pixel's centre and back.
        const double scaleX = double(rect.width()) / coarse.cols;
        // The true ratio is used instead of `factor` because the reduced size is rounded down: 321
        // pixels become 160, a scale of 2.00625.
        const double scaleY = double(rect.height()) / coarse.rows;
        // Whole coordinates mean pixel centres, hence the halves. At scale 2, coarse pixel 0
        // covers picture pixels 0 and 1, and its centre maps to 0.5.
        auto toPicture = [&](double cx, double cy) {
            return cv::Point2f(float(rect.left() + (cx + 0.5) * scaleX - 0.5),
                               float(rect.top() + (cy + 0.5) * scaleY - 0.5));
        };
        // Picks the coarse pixel that contains the click; the clamp catches a click on the far
        // border, which would otherwise index one past the end.
        const int clickX =
            std::clamp(int((click.x() - rect.left() + 0.5) / scaleX), 0, coarse.cols - 1);
        const int clickY =
            std::clamp(int((click.y() - rect.top() + 0.5) / scaleY), 0, coarse.rows - 1);

        const double noise = FlattenByBorder(coarse);
        // The median of up to nine pixels keeps a single speck or glint under the click from
        // deciding the contrast.
        std::vector<double> around;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = clickX + dx, y = clickY + dy;
                if (x >= 0 && y >= 0 && x < coarse.cols && y < coarse.rows)
                    around.push_back(coarse.at<float>(y, x));
            }
        const double level = Median(around);
        // A view lying wholly inside a large indentation ends here too: the plane was fitted to
        // the indentation itself, so the level is near 0. That is why this refusal is not final.
        // With a noise of 4 the level must reach 24.
        if (std::abs(level) < std::max(15.0, 6 * noise))
            return Refusal{QStringLiteral("нет контраста под щелчком")};
        const bool dark = level < 0;

        // The cut lies halfway between surface and indentation: a level of -60 keeps pixels at -30
        // or below. The mask is 255 inside for either polarity.
        cv::Mat mask;
        if (dark)
            cv::threshold(coarse, mask, level / 2, 255, cv::THRESH_BINARY_INV);
        else
            cv::threshold(coarse, mask, level / 2, 255, cv::THRESH_BINARY);
        mask.convertTo(mask, CV_8U);
        cv::Mat labels, stats, centroids;
        // With 4-connectivity, areas that touch only at a corner stay separate.
        cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4);
        int label = labels.at<int>(clickY, clickX);
        // Label 0 is the background. The median above can pass while the clicked pixel itself lies
        // on the wrong side of the threshold.
        if (label == 0) return Refusal{QStringLiteral("щелчок не внутри отпечатка")};
        cv::Mat region = labels == label;
        // Close gaps cut by thin lines of the other contrast, then cut away thin lines that join
        // the indentation (scratches, grain boundaries).
        const double size = std::sqrt(double(stats.at<int>(label, cv::CC_STAT_AREA)));
        // The kernel grows with the indentation, about 12 % of its size, and `| 1` makes it odd so
        // that it has a centre pixel: a size of 50 gives 6, then 7.
        const int k = std::max(3, int(size * 0.12) | 1);
        const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(k, k));
        cv::morphologyEx(region, region, cv::MORPH_CLOSE, kernel);
        cv::morphologyEx(region, region, cv::MORPH_OPEN, kernel);
        // The opening may have split the region, so it is labelled afresh; `labels` and `stats`
        // now describe the parts and no longer the thresholded blobs.
        cv::connectedComponentsWithStats(region, labels, stats, centroids, 8);
        label = labels.at<int>(clickY, clickX);
        if (label == 0) {  // the click sat on a part the opening removed: take the nearest part
            double best = 1e18;
            for (int i = 1; i < stats.rows; ++i) {
                const double dx = centroids.at<double>(i, 0) - clickX;
                const double dy = centroids.at<double>(i, 1) - clickY;
                // A part qualifies only if its centre is within half the region's size of the
                // click.
                if (dx * dx + dy * dy < best && dx * dx + dy * dy < size * size / 4) {
                    best = dx * dx + dy * dy;
                    label = i;
                }
            }
            if (label == 0) return Refusal{QStringLiteral("щелчок не внутри отпечатка")};
        }
        const int left = stats.at<int>(label, cv::CC_STAT_LEFT);
        const int top = stats.at<int>(label, cv::CC_STAT_TOP);
        const int width = stats.at<int>(label, cv::CC_STAT_WIDTH);
        const int height = stats.at<int>(label, cv::CC_STAT_HEIGHT);
        const bool touches =
            left <= 0 || top <= 0 || left + width >= coarse.cols || top + height >= coarse.rows;
        // A region reaching the border of the view may be cut off there, so its outline cannot be
        // used. In an unclipped view the refusal is not final and the next radius gets its turn.
        if (touches) {
            if (rect != wanted)
                return Refusal{QStringLiteral("отпечаток выходит за край снимка"), true};
            return Refusal{QStringLiteral("слишком велик")};
        }
        if (std::max(width, height) < 4) return Refusal{QStringLiteral("слишком мал")};
        cv::Mat part = labels == label;
        std::vector<std::vector<cv::Point>> contours;
        // Only outer outlines are taken, so holes in the region do not count, and each boundary
        // pixel is kept, not just the corners.
        cv::findContours(part, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        if (contours.empty()) return Refusal{QStringLiteral("щелчок не внутри отпечатка")};
        const auto& longest =
            *std::max_element(contours.begin(), contours.end(),
                              [](const auto& a, const auto& b) { return a.size() < b.size(); });
        CoarseRegion found;
        for (const cv::Point& p : longest) found.contour.push_back(toPicture(p.x, p.y));
        // The contour runs through pixel centres, so the area comes out a little below the pixel
        // count: a block of 10 by 10 pixels gives 81. The scales turn it into picture pixels².
        found.area = cv::contourArea(longest) * scaleX * scaleY;
        found.contrast = level;
        found.noise = noise;
        return found;
    }
}

// The smoothing across an edge for its last placing. Any smoothing moves an edge towards the
// brighter side when a darker band lies along its inside, as it often does; the noise is fought by
// averaging along the edge instead.
constexpr double kFineSigma = 0.4;
// Samples, one pixel apart, averaged along the edge on each side of a profile's line.
constexpr int kFineSpread = 3;

// The edge of the indentation across one line through `at` along the outward `normal`, within
// ±`reach` pixels: the steepest rise from the indentation's level to the surface's, on the profile
// averaged over `spread` pixels along the edge on each side. nullopt when no edge stands out.
struct EdgeHit {
    // Distance from `at` along the normal in pixels, positive outwards.
    double offset = 0;
    // Rise at the edge in grey levels per pixel, comparable with the callers' fullRise.
    double strength = 0;
};

// `sign` is 1 for a dark indentation and -1 for a light one, so a single search for the steepest
// rise serves both. `normal` must have unit length for the offset to be in pixels.
std::optional<EdgeHit> FindEdge(const cv::Mat& smooth, cv::Point2d at, cv::Point2d normal,
                                double reach, double sign, int spread = 0) {
    constexpr double step = 0.5;
    // A reach of 4 pixels gives n = 8 and 17 samples, with `at` in the middle one.
    const int n = int(reach / step);
    const cv::Point2d tangent(-normal.y, normal.x);
    std::vector<double> v(size_t(2 * n + 1));
    for (int i = -n; i <= n; ++i) {
        double sum = 0;
        for (int j = -spread; j <= spread; ++j) {
            const cv::Point2d p = at + normal * (i * step) + tangent * double(j);
            const auto s = Sample(smooth, p.x, p.y);
            // One sample off the patch discards the whole profile, because an average over fewer
            // samples would not be comparable with its neighbours.
            if (!s) return std::nullopt;
            sum += *s;
        }
        v[size_t(i + n)] = sum / (2 * spread + 1) * sign;  // rises outwards across the edge
    }
    int best = -1;
    // Starting from 0 means only a rise can win; a profile that just falls leaves `best` at -1 and
    // is refused below.
    double bestRise = 0;
    for (int i = 1; i + 1 < int(v.size()); ++i) {
        const double rise = (v[size_t(i + 1)] - v[size_t(i - 1)]) / (2 * step);
        if (rise > bestRise) {
            bestRise = rise;
            best = i;
        }
    }
    // The steepest place must have a rise on both sides for the parabola, which takes samples from
    // best - 2 to best + 2.
    if (best < 2 || best > int(v.size()) - 3) return std::nullopt;
    auto riseAt = [&](int i) { return (v[size_t(i + 1)] - v[size_t(i - 1)]) / (2 * step); };
    const double r0 = riseAt(best - 1), r1 = bestRise, r2 = riseAt(best + 1);
    // The vertex of the parabola through three rises places the edge between samples. Rises of 4,
    // 10 and 8 give a denominator of -8 and a shift of 0.25 samples, or 0.125 pixels outwards.
    const double denom = r0 - 2 * r1 + r2;
    const double pos = best + (denom < 0 ? 0.5 * (r0 - r2) / denom : 0.0);
    return EdgeHit{(pos - n) * step, bestRise};
}

// Total least squares line through the points, with outliers dropped; the kept share in `kept`.
struct Line {
    cv::Point2d point, direction;
    double rms = 0;
    // A number of points, which DetectSquare divides by the number of probes to get the share.
    double kept = 0;
};

// Each pass fits the kept points and then judges all of them against the new line, so points can
// return. Fewer than two kept points end the loop with the last line found; DetectSquare passes at
// least five.
Line FitLine(const std::vector<cv::Point2d>& points) {
    std::vector<char> use(points.size(), 1);
    Line line;
    for (int pass = 0; pass < 4; ++pass) {
        double sx = 0, sy = 0, n = 0;
        for (size_t i = 0; i < points.size(); ++i)
            if (use[i]) sx += points[i].x, sy += points[i].y, n += 1;
        if (n < 2) break;
        const cv::Point2d c(sx / n, sy / n);
        double xx = 0, xy = 0, yy = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (!use[i]) continue;
            const cv::Point2d d = points[i] - c;
            xx += d.x * d.x, xy += d.x * d.y, yy += d.y * d.y;
        }
        // The direction of greatest spread, which works for any slope. Points along the y axis
        // give atan2(0, negative) = 180°, halved to 90°, where a fit of y over x would break down.
        const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
        line.point = c;
        line.direction = cv::Point2d(std::cos(angle), std::sin(angle));
        const cv::Point2d normal(-line.direction.y, line.direction.x);
        std::vector<double> residuals;
        for (const auto& p : points) residuals.push_back(std::abs((p - c).dot(normal)));
        std::vector<double> usedResiduals;
        for (size_t i = 0; i < points.size(); ++i)
            if (use[i]) usedResiduals.push_back(residuals[i]);
        // Points beyond three estimated standard deviations are dropped, but never those within
        // 0.7 pixels. A median residual of 0.3 gives a limit of 1.33.
        const double limit = std::max(0.7, 3.0 * 1.4826 * Median(usedResiduals));
        double sq = 0, kept = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            use[i] = residuals[i] <= limit;
            if (use[i]) sq += residuals[i] * residuals[i], kept += 1;
        }
        line.rms = kept > 0 ? std::sqrt(sq / kept) : 1e9;
        line.kept = kept;
    }
    return line;
}

// The directions have unit length, so `det` is the sine of the angle between the lines; nearly
// parallel lines have no usable crossing.
std::optional<cv::Point2d> Intersect(const Line& a, const Line& b) {
    const double det = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(det) < 1e-6) return std::nullopt;
    const cv::Point2d d = b.point - a.point;
    const double t = (d.x * b.direction.y - d.y * b.direction.x) / det;
    return a.point + a.direction * t;
}

// The picture around the region, smoothed, as floats, with its offset in the picture.
struct SmoothPatch {
    cv::Mat image;
    cv::Mat fine;  // barely smoothed, for placing the edges once they are known to within pixels
    // Add this to a patch coordinate to get the picture coordinate.
    cv::Point2d origin;
    double sigma = 1;
};

SmoothPatch Smoothed(const QImage& picture, const std::vector<cv::Point2f>& contour, double size) {
    const cv::Rect box = cv::boundingRect(contour);
    // The margin must exceed the reach of the first probing round, or profiles would run off the
    // patch. A square of side 100 has size 141 and a margin of 31, against a reach of 12.
    const int margin = int(std::max(12.0, size * 0.15 + 10));
    const QRect rect =
        QRect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin)
            .intersected(picture.rect());
    SmoothPatch patch;
    patch.sigma = size < 150 ? 1.0 : 1.5;
    const cv::Mat grey = GreyPatch(picture, rect);
    cv::Mat exact;
    grey.convertTo(exact, CV_32F);
    if (size < 150) {  // small: smoothed in floats, where a step keeps its fractions of a level
        cv::GaussianBlur(exact, patch.image, cv::Size(0, 0), patch.sigma);
    } else {  // large: the long edges average the rounding out, and 8-bit smoothing is quicker
        cv::GaussianBlur(grey, patch.image, cv::Size(0, 0), patch.sigma);
        patch.image.convertTo(patch.image, CV_32F);
    }
    cv::GaussianBlur(exact, patch.fine, cv::Size(0, 0), kFineSigma);
    // Taken from the clipped rectangle, because near the picture's edge the patch starts later
    // than the box less its margin.
    patch.origin = cv::Point2d(rect.left(), rect.top());
    return patch;
}

// Strict: a point exactly on the outline counts as outside.
bool Inside(const std::vector<cv::Point2d>& polygon, cv::Point2d p) {
    std::vector<cv::Point2f> poly;
    for (const auto& q : polygon) poly.emplace_back(float(q.x), float(q.y));
    return cv::pointPolygonTest(poly, cv::Point2f(float(p.x), float(p.y)), false) > 0;
}

// Only the reason is filled in; callers tell a refusal by `found`, which keeps its default.
IndentDetection Refuse(const QString& reason) {
    IndentDetection d;
    d.reason = reason;
    return d;
}

// Starts from the smallest rotated rectangle around the region and moves its corners to the
// crossings of lines fitted to the real edges. Tips stay in order around the outline, so
// neighbours share a side and tips two apart form a diagonal.
IndentDetection DetectSquare(const QImage& picture, QPointF click, const CoarseRegion& region) {
    const cv::RotatedRect box = cv::minAreaRect(region.contour);
    const double side = std::sqrt(double(box.size.width) * box.size.height);
    if (side < 8) return Refuse(QStringLiteral("слишком мал"));
    const double aspect = std::max(box.size.width, box.size.height) /
                          std::max(1.0f, std::min(box.size.width, box.size.height));
    // The area test turns away round blobs: a circle fills only π/4, about 0.785, of its bounding
    // square.
    if (aspect > 1.3 || region.area < 0.8 * box.size.area())
        return Refuse(QStringLiteral("не похоже на квадратный отпечаток"));
    std::array<cv::Point2f, 4> corners;
    box.points(corners.data());

    const SmoothPatch patch = Smoothed(picture, region.contour, side * std::sqrt(2.0));
    const double sign = region.contrast < 0 ? 1 : -1;
    // A step of the region's contrast, smoothed, rises this steeply at its middle.
    const double fullRise = std::abs(region.contrast) / (patch.sigma * std::sqrt(2 * kPi));
    std::array<cv::Point2d, 4> tips;
    for (int i = 0; i < 4; ++i) tips[size_t(i)] = cv::Point2d(corners[size_t(i)]) - patch.origin;
    // Kept to check at the end that the refinement has not wandered off to another edge.
    const cv::Point2d coarseCentre = (tips[0] + tips[1] + tips[2] + tips[3]) * 0.25;

    double confidence = 1;
    // The first round searches widely because the coarse corners may be pixels off; the next two
    // search narrowly around the improved sides. The last one uses the barely smoothed image and
    // averages along the edge. For a side of 100 the reach goes from 12 to 3.
    for (int round = 0; round < 3; ++round) {
        const cv::Point2d centre = (tips[0] + tips[1] + tips[2] + tips[3]) * 0.25;
        const double reach =
            round == 0 ? std::max(4.0, side * 0.1 + 2) : std::max(2.5, 3 * patch.sigma);
        std::array<Line, 4> lines;
        double worstKept = 1;
        for (int s = 0; s < 4; ++s) {
            const cv::Point2d a = tips[size_t(s)], b = tips[size_t((s + 1) % 4)];
            const double length = cv::norm(b - a);
            cv::Point2d along = (b - a) / length;
            cv::Point2d normal(-along.y, along.x);
            // The corners may run either way round, so the normal is turned to point away from the
            // centre, as FindEdge expects.
            if ((0.5 * (a + b) - centre).dot(normal) < 0) normal = -normal;
            const int count = std::clamp(int(length / 2), 10, 80);
            std::vector<cv::Point2d> points;
            std::vector<double> strengths;
            for (int k = 0; k < count; ++k) {
                // Probes cover 12 % to 88 % of the side; nearer the corners a profile could catch
                // the adjoining side.
                const double t = 0.12 + 0.76 * k / (count - 1);
                const cv::Point2d at = a + (b - a) * t;
                const bool last = round == 2;
                const auto hit = FindEdge(last ? patch.fine : patch.image, at, normal, reach, sign,
                                          last ? kFineSpread : 0);
                // An edge much fainter than the region's contrast predicts is taken for texture. A
                // contrast of 60 at sigma 1 gives a fullRise of about 24, so rises under 4.8 are
                // skipped.
                if (!hit || hit->strength < 0.2 * fullRise) continue;
                points.push_back(at + normal * hit->offset);
                strengths.push_back(hit->strength);
            }
            if (points.size() < 5) return Refuse(QStringLiteral("край не найден"));
            lines[size_t(s)] = FitLine(points);
            // Dividing by the probes made, not the points found, lets missed edges and outliers
            // both lower the share: 30 points kept of 40 probes give 0.75.
            worstKept = std::min(worstKept, lines[size_t(s)].kept / count);
            if (lines[size_t(s)].rms > std::max(0.8, 0.02 * length))
                return Refuse(QStringLiteral("край неровный"));
        }
        if (worstKept < 0.55) return Refuse(QStringLiteral("край не найден"));
        // Tip s is where side s - 1 meets side s; adding 3 before the modulo avoids a negative
        // index. All four lines are already fitted, so the tips can be overwritten one by one.
        for (int s = 0; s < 4; ++s) {
            const auto p = Intersect(lines[size_t((s + 3) % 4)], lines[size_t(s)]);
            if (!p) return Refuse(QStringLiteral("не похоже на квадратный отпечаток"));
            tips[size_t(s)] = *p;
        }
        confidence = worstKept;
    }

    const cv::Point2d d1 = tips[2] - tips[0], d2 = tips[3] - tips[1];
    const double l1 = cv::norm(d1), l2 = cv::norm(d2);
    const double ratio = std::max(l1, l2) / std::max(1e-9, std::min(l1, l2));
    const double cross = std::abs(d1.dot(d2)) / std::max(1e-9, l1 * l2);  // cos of their angle
    // The diagonals of a square are equal and perpendicular; this allows 15 % difference in length
    // and 8° off the right angle.
    if (ratio > 1.15 || cross > std::sin(8 * kPi / 180))
        return Refuse(QStringLiteral("не похоже на квадратный отпечаток"));
    const cv::Point2d centre = (tips[0] + tips[1] + tips[2] + tips[3]) * 0.25;
    if (cv::norm(centre - coarseCentre) > 0.25 * side)
        return Refuse(QStringLiteral("не похоже на квадратный отпечаток"));
    const std::vector<cv::Point2d> polygon(tips.begin(), tips.end());
    const cv::Point2d clickAt(click.x() - patch.origin.x, click.y() - patch.origin.y);
    if (!Inside(polygon, clickAt)) return Refuse(QStringLiteral("щелчок не внутри отпечатка"));

    IndentDetection found;
    found.found = true;
    for (const auto& t : tips)
        found.points.emplace_back(t.x + patch.origin.x, t.y + patch.origin.y);
    found.centre = QPointF(centre.x + patch.origin.x, centre.y + patch.origin.y);
    found.diameter = 0.5 * (l1 + l2);
    // Unequal diagonals lower the confidence: a share of 0.9 with a ratio of 1.05 gives 0.9 · 0.9
    // = 0.81.
    found.confidence = std::clamp(confidence * (1 - 2 * (ratio - 1)), 0.0, 1.0);
    return found;
}

struct Circle {
    cv::Point2d centre;
    double radius = 0;
    double rms = 0;
    double kept = 0;
};

// Solves x² + y² + Dx + Ey + F = 0 for D, E and F, which is linear and needs no starting guess,
// then drops outliers by their true distance from the circle and repeats. The centre is (-D/2,
// -E/2) and the squared radius is the centre's squared length less F.
Circle FitCircle(const std::vector<cv::Point2d>& points) {
    std::vector<char> use(points.size(), 1);
    Circle circle;
    for (int pass = 0; pass < 4; ++pass) {
        cv::Matx33d m = cv::Matx33d::zeros();
        cv::Vec3d r(0, 0, 0);
        for (size_t i = 0; i < points.size(); ++i) {
            if (!use[i]) continue;
            const cv::Vec3d row(points[i].x, points[i].y, 1);
            m += row * row.t();
            r += row * -(points[i].x * points[i].x + points[i].y * points[i].y);
        }
        const cv::Vec3d s = m.solve(r, cv::DECOMP_SVD);
        circle.centre = cv::Point2d(-s[0] / 2, -s[1] / 2);
        const double rr = circle.centre.dot(circle.centre) - s[2];
        // No real circle fits. If this happens in the first pass the radius stays 0, which
        // DetectBall refuses.
        if (rr <= 0) break;
        circle.radius = std::sqrt(rr);
        std::vector<double> residuals, usedResiduals;
        for (size_t i = 0; i < points.size(); ++i) {
            residuals.push_back(std::abs(cv::norm(points[i] - circle.centre) - circle.radius));
            if (use[i]) usedResiduals.push_back(residuals.back());
        }
        const double limit = std::max(0.7, 3.0 * 1.4826 * Median(usedResiduals));
        double sq = 0, kept = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            use[i] = residuals[i] <= limit;
            if (use[i]) sq += residuals[i] * residuals[i], kept += 1;
        }
        circle.rms = kept > 0 ? std::sqrt(sq / kept) : 1e9;
        circle.kept = kept;
    }
    return circle;
}

// Starts from the region's centroid and the radius of a circle of equal area, then refits the
// circle to edges probed along its rays. Each round probes around the circle fitted by the round
// before.
IndentDetection DetectBall(const QImage& picture, QPointF click, const CoarseRegion& region) {
    cv::Point2f enclosingCentre;
    float enclosingRadius = 0;
    cv::minEnclosingCircle(region.contour, enclosingCentre, enclosingRadius);
    const double radius0 = std::sqrt(region.area / kPi);
    if (radius0 < 5) return Refuse(QStringLiteral("слишком мал"));
    // A square fills only 2/π, about 0.64, of its enclosing circle, so it fails here, as do
    // elongated regions and regions with long spurs.
    if (region.area < 0.8 * kPi * enclosingRadius * enclosingRadius)
        return Refuse(QStringLiteral("не похоже на круглый отпечаток"));
    const cv::Moments moments = cv::moments(region.contour);
    if (moments.m00 <= 0) return Refuse(QStringLiteral("не похоже на круглый отпечаток"));

    const SmoothPatch patch = Smoothed(picture, region.contour, 2 * radius0);
    const double sign = region.contrast < 0 ? 1 : -1;
    const double fullRise = std::abs(region.contrast) / (patch.sigma * std::sqrt(2 * kPi));
    Circle circle;
    circle.centre =
        cv::Point2d(moments.m10 / moments.m00, moments.m01 / moments.m00) - patch.origin;
    circle.radius = radius0;
    const cv::Point2d coarseCentre = circle.centre;
    double confidence = 1;
    for (int round = 0; round < 3; ++round) {
        const double reach =
            round == 0 ? std::max(4.0, radius0 * 0.12 + 2) : std::max(2.5, 3 * patch.sigma);
        // About one probe per 3 pixels of circumference: a radius of 50 gives 104.
        const int count = std::clamp(int(2 * kPi * circle.radius / 3), 24, 180);
        std::vector<cv::Point2d> points;
        std::array<int, 8> sectors{};
        for (int k = 0; k < count; ++k) {
            const double angle = 2 * kPi * k / count;
            const cv::Point2d normal(std::cos(angle), std::sin(angle));
            const cv::Point2d at = circle.centre + normal * circle.radius;
            const bool last = round == 2;
            // Averaging runs along the tangent, which leaves the arc on a small circle, so the
            // spread shrinks with the radius: 2 at radius 30, the full 3 from 45, none below 15.
            const auto hit = FindEdge(last ? patch.fine : patch.image, at, normal, reach, sign,
                                      last ? std::min(kFineSpread, int(circle.radius / 15)) : 0);
            if (!hit || hit->strength < 0.2 * fullRise) continue;
            points.push_back(at + normal * hit->offset);
            ++sectors[size_t(k * 8 / count)];
        }
        // Each eighth of the circumference needs a hit, because a circle fitted to a partial arc
        // has a poorly determined radius and centre.
        if (points.size() < 12 || *std::min_element(sectors.begin(), sectors.end()) == 0)
            return Refuse(QStringLiteral("край не найден"));
        const Circle fitted = FitCircle(points);
        if (fitted.radius <= 0) return Refuse(QStringLiteral("край не найден"));
        if (fitted.rms > std::max(0.8, 0.015 * fitted.radius))
            return Refuse(QStringLiteral("край неровный"));
        confidence = fitted.kept / count;
        circle = fitted;
    }
    if (confidence < 0.6) return Refuse(QStringLiteral("край не найден"));
    // A fit more than a fifth of the radius away from the coarse estimate, in size or position,
    // has probably locked on to some other edge.
    if (std::abs(circle.radius - radius0) > 0.2 * radius0 ||
        cv::norm(circle.centre - coarseCentre) > 0.2 * radius0)
        return Refuse(QStringLiteral("не похоже на круглый отпечаток"));
    const cv::Point2d clickAt(click.x() - patch.origin.x, click.y() - patch.origin.y);
    if (cv::norm(clickAt - circle.centre) >= circle.radius)
        return Refuse(QStringLiteral("щелчок не внутри отпечатка"));

    IndentDetection found;
    found.found = true;
    found.centre = QPointF(circle.centre.x + patch.origin.x, circle.centre.y + patch.origin.y);
    found.diameter = 2 * circle.radius;
    // Three points 120° apart on the circle. With y growing downwards, -90° is the top, 30° the
    // lower right and 150° the lower left.
    for (const double degrees : {-90.0, 30.0, 150.0}) {
        const double a = degrees * kPi / 180;
        found.points.emplace_back(found.centre.x() + circle.radius * std::cos(a),
                                  found.centre.y() + circle.radius * std::sin(a));
    }
    found.confidence = std::clamp(confidence, 0.0, 1.0);
    return found;
}

}  // namespace

// Returns the first detection that succeeds, from the smallest neighbourhood up. A refusal by
// DetectSquare or DetectBall does not end the search; only a final one from FindRegion does.
IndentDetection DetectIndentation(const QImage& picture, QPointF click, IndentShape shape) {
    if (picture.isNull() || !QRectF(picture.rect()).contains(click))
        return Refuse(QStringLiteral("щелчок вне снимка"));
    // A small neighbourhood can lie wholly inside a large indentation, where it sees only the
    // shading of the faces: whatever it does not confirm is looked for again in a wider one.
    QString reason;
    for (const int radius : kSearchRadii) {
        const auto region = FindRegion(picture, click, radius);
        if (const auto* refusal = std::get_if<Refusal>(&region)) {
            if (refusal->final) return Refuse(refusal->reason);
            // A later "no contrast" must not replace a more telling reason from a smaller radius;
            // it is kept only when there is nothing else to report.
            if (reason.isEmpty() || refusal->reason != QStringLiteral("нет контраста под щелчком"))
                reason = refusal->reason;
            continue;
        }
        const auto& coarse = std::get<CoarseRegion>(region);
        IndentDetection d = shape == IndentShape::SquarePyramid
                                ? DetectSquare(picture, click, coarse)
                                : DetectBall(picture, click, coarse);
        if (d.found) return d;
        reason = d.reason;
    }
    return Refuse(reason);
}

// The confidence is shown as a whole percentage: 0.814 reads as 81 %.
QString DetectionStatusText(const IndentDetection& detection) {
    if (!detection.found) return QStringLiteral("Не найдено: ") + detection.reason;
    return QStringLiteral("Отпечаток найден, уверенность %1 %")
        .arg(qRound(detection.confidence * 100));
}
