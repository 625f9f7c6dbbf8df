#include "chartmath.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numberformat.h"

namespace {

constexpr int kSubSteps = 10;

// i * step truncated toward zero, the position of a measured point on the plain line.
int64_t TruncatedPosition(double i, float step) {
    const double x = std::trunc(i * double(step));
    // The chart has no use for positions beyond 64 bits; keep the conversion defined.
    constexpr double kLimit = 9.0e18;
    return x >= kLimit ? int64_t(kLimit) : x <= -kLimit ? -int64_t(kLimit) : int64_t(x);
}

std::vector<GraphPoint> MeasuredPoints(std::span<const float> values, float step, bool labels) {
    std::vector<GraphPoint> points;
    points.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const int64_t x = TruncatedPosition(double(i), step);
        points.push_back({double(x), double(values[i]), labels ? QString::number(x) : QString()});
    }
    return points;
}

// The slopes of the clamped cubic spline through y0 .. yN (N >= 1), in 32-bit floats.
std::vector<float> SplineSlopes(std::span<const float> y) {
    const size_t last = y.size() - 1;  // N
    // Slopes m0 .. mN; the interior ones solve m[i-1] + 4 m[i] + m[i+1] = 3 (y[i+1] - y[i-1]).
    std::vector<float> m(last + 1), alpha(last + 1), beta(last + 1);
    m[0] = y[1] - y[0];
    m[last] = y[last] - y[last - 1];
    alpha[1] = 0.0f;
    beta[1] = m[0];
    for (size_t i = 1; i < last; ++i) {
        alpha[i + 1] = -1.0f / (alpha[i] + 4.0f);
        beta[i + 1] = (beta[i] - 3.0f * (y[i + 1] - y[i - 1])) * alpha[i + 1];
    }
    for (size_t i = last - 1; i >= 1; --i) m[i] = alpha[i + 1] * m[i + 1] + beta[i + 1];
    return m;
}

// Calls take(index, value) for the N * k + 1 points of the spline resampled with k sub-steps per
// interval, in order. The last point of an interval and the first of the next are the same index:
// it is taken twice, the value of the later interval last.
// The Hermite basis h00, h01, h10, h11 at the k + 1 sub-steps t = 0, 1/k, ... of an interval
// (t summed in 32-bit floats), the same in every interval.
std::vector<std::array<float, 4>> SplineBasis(int k) {
    std::vector<std::array<float, 4>> basis(size_t(k) + 1);
    const float dt = 1.0f / float(k);
    float t = 0.0f;
    for (auto& h : basis) {
        const float t2 = t * t;
        const float t3 = t2 * t;
        h = {1.0f - 3.0f * t2 + 2.0f * t3, t2 * (3.0f - 2.0f * t), t * (t2 + 1.0f - 2.0f * t),
             -t2 * (1.0f - t)};
        t += dt;
    }
    return basis;
}

// The smooth curve through the values at positions i * step, as the chart shows it in `columns`
// pixel columns: of the curve's points within each column, the first, lowest, highest and last,
// in order. Built in one pass without the whole curve. The point shared by two intervals is taken
// from the earlier one; it differs from the later by a float rounding.
std::vector<GraphPoint> ReducedSmoothCurve(std::span<const float> values, float step, int columns) {
    const size_t last = values.size() - 1;
    // A curve point's position: the spline through the evenly spaced positions is their straight
    // line, so it is computed directly, to well below a pixel of the full curve's float positions.
    const double dx = double(step) / kSubSteps;
    const double width = double(last * size_t(kSubSteps)) * dx;

    const size_t columnCount = size_t(std::max(columns, 1));
    const size_t pointCount = last * size_t(kSubSteps) + 1;
    const double cellsPerPoint = width > 0 ? dx / width * double(columnCount) : 0;
    // The column of curve point p; it never decreases with p.
    const auto columnOf = [&](size_t p) {
        return std::min(columnCount - 1, size_t(double(p) * cellsPerPoint));
    };
    // The first point of the column after that of point p (pointCount after the last column).
    const auto nextColumnStart = [&](size_t p) {
        const size_t column = columnOf(p);
        if (column + 1 >= columnCount || cellsPerPoint <= 0) return pointCount;
        size_t q = std::max(p + 1, size_t(double(column + 1) / cellsPerPoint));
        while (q > p + 1 && columnOf(q - 1) > column) --q;
        while (q < pointCount && columnOf(q) == column) ++q;
        return q;
    };

    std::vector<GraphPoint> line;
    line.reserve(4 * columnCount);
    // The column being gathered: its first, lowest, highest and last point.
    size_t first = 0, low = 0, high = 0, end = 0;
    float firstY = 0, lowY = 0, highY = 0, lastY = 0;
    const auto take = [&](size_t p, float y) { line.push_back({double(p) * dx, y, QString()}); };
    const auto flush = [&](size_t lastP) {
        take(first, firstY);
        const bool lowFirst = low <= high;
        const size_t a = lowFirst ? low : high, b = lowFirst ? high : low;
        const float ay = lowFirst ? lowY : highY, by = lowFirst ? highY : lowY;
        if (a != first) take(a, ay);
        if (b != a) take(b, by);
        if (lastP != b) take(lastP, lastY);
    };
    const std::vector<float> m = SplineSlopes(values);
    // The basis in a fixed-size table: the points of an interval are computed as one vector.
    std::array<std::array<float, 4>, kSubSteps + 1> basis;
    const auto table = SplineBasis(kSubSteps);
    std::copy(table.begin(), table.end(), basis.begin());
    bool open = false;
    std::array<float, kSubSteps + 1> ys;
    for (size_t i = 1; i <= last; ++i) {
        const float y0 = values[i - 1], y1 = values[i], m0 = m[i - 1], m1 = m[i];
        for (size_t j = 0; j <= size_t(kSubSteps); ++j) {
            const auto& h = basis[j];
            ys[j] = h[0] * y0 + h[1] * y1 + h[2] * m0 + h[3] * m1;
        }
        const size_t base = (i - 1) * size_t(kSubSteps);
        for (size_t j = i == 1 ? 0 : 1; j <= size_t(kSubSteps);) {
            if (!open || base + j >= end) {
                if (open) flush(base + j - 1);
                open = true;
                first = low = high = base + j;
                firstY = lowY = highY = lastY = ys[j];
                end = nextColumnStart(base + j);
                ++j;
                continue;
            }
            // The points of this interval within the column.
            const size_t stop = std::min(size_t(kSubSteps) + 1, end - base);
            // Without branches: on a noisy curve they would be mispredicted.
            for (; j < stop; ++j) {
                const float y = ys[j];
                const bool lower = y<lowY, higher = y> highY;
                low = lower ? base + j : low;
                lowY = lower ? y : lowY;
                high = higher ? base + j : high;
                highY = higher ? y : highY;
            }
            lastY = ys[stop - 1];
        }
    }
    if (open) flush(pointCount - 1);
    return line;
}

}  // namespace

HistogramResult BuildHistogram(std::span<const float> values, int binCount, bool percent) {
    HistogramResult result;
    result.chartsVisible = binCount > 0 && values.size() >= 2;
    if (!result.chartsVisible) return result;

    float min = values[0], max = values[0];
    for (float v : values) {
        if (v < min) min = v;
        if (v > max) max = v;
    }
    const float width = (max - min) / float(binCount);
    if (width == 0.0f) return result;

    std::vector<HistogramBin> bins(static_cast<size_t>(binCount));
    for (int i = 0; i < binCount; ++i) bins[i].centre = (float(i) + 0.5f) * width + min;
    for (float v : values) {
        if (!(min <= v && v <= max)) continue;
        const float q = (v - min) / width;
        // The maximum lands on the bin count; rounding of a tiny width may land beyond it.
        const int k = q < float(binCount) ? static_cast<int>(q) : binCount - 1;
        bins[k].count += 1.0f;
    }
    if (percent) {
        const float n = float(values.size());
        for (HistogramBin& b : bins) b.count = b.count / n * 100.0f;
    }
    result.bins = std::move(bins);
    return result;
}

HistogramChart DescribeHistogram(std::span<const HistogramBin> bins, const QString& hardnessCaption,
                                 const QString& countCaption, bool percent) {
    HistogramChart chart;
    chart.positionTitle = hardnessCaption;
    chart.countTitle = percent ? QStringLiteral("%") : countCaption;
    chart.bars.reserve(bins.size());
    for (size_t i = 0; i < bins.size(); ++i)
        chart.bars.push_back(
            {static_cast<int>(i), bins[i].count, FormatNumber(bins[i].centre, -1)});
    return chart;
}

std::optional<LinearFit> LeastSquaresLine(std::span<const float> values, float step) {
    const double n = double(values.size());
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = double(i) * double(step);
        const double y = values[i];
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    const double d = n * sxx - sx * sx;
    if (d == 0) return std::nullopt;
    return LinearFit{(sxx * sy - sx * sxy) / d, (n * sxy - sx * sy) / d};
}

std::vector<float> SplineResample(std::span<const float> y, int k) {
    if (k < 1) return {};
    if (y.size() < 2) return {y.begin(), y.end()};
    const std::vector<float> m = SplineSlopes(y);
    const auto basis = SplineBasis(k);
    std::vector<float> out((y.size() - 1) * size_t(k) + 1);
    for (size_t i = 1; i < y.size(); ++i)
        for (size_t j = 0; j <= size_t(k); ++j) {
            const auto& h = basis[j];
            out[(i - 1) * size_t(k) + j] =
                h[0] * y[i - 1] + h[1] * y[i] + h[2] * m[i - 1] + h[3] * m[i];
        }
    return out;
}

std::optional<int> ParseGraphStep(const QString& text) {
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!wholeNumber.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(v);
}

QString GraphStepErrorText(const QString& text) {
    return QStringLiteral("'%1' не является целым числом").arg(text);
}

GraphPlot ComputeGraph(std::span<const float> values, const GraphControls& controls) {
    GraphPlot plot;
    if (controls.byStep) {
        plot.graphStep = 1.0f;
        plot.positionTitle = QStringLiteral("Шаг");
    } else {
        const std::optional<int> step = ParseGraphStep(controls.stepText);
        if (!step) {
            plot.stepAccepted = false;
            plot.error = GraphStepErrorText(controls.stepText);
            return plot;
        }
        plot.graphStep = float(*step);
        plot.positionTitle = controls.unit;
    }
    const size_t n = values.size();
    if (n < 2) return plot;
    const float step = plot.graphStep;

    if (n > 2 && controls.approximation && controls.smooth) {
        plot.curve = GraphCurve::Smooth;
        plot.points.reserve(n);
        for (size_t i = 0; i < n; ++i)
            plot.points.push_back({double(i) * double(step), double(values[i]),
                                   controls.labels ? FormatFixed(double(i), 2) : QString()});
        // A curve of more points than the chart's columns can show is handed over as drawn.
        if (controls.columns > 0 &&
            (n - 1) * size_t(kSubSteps) + 1 > 4 * size_t(controls.columns)) {
            plot.line = ReducedSmoothCurve(values, step, controls.columns);
            return plot;
        }
        std::vector<float> positions(n);
        for (size_t i = 0; i < n; ++i) positions[i] = float(double(i) * double(step));
        const std::vector<float> xs = SplineResample(positions, kSubSteps);
        const std::vector<float> ys = SplineResample(values, kSubSteps);
        plot.line.reserve(xs.size());
        for (size_t p = 0; p < xs.size(); ++p) plot.line.push_back({xs[p], ys[p], QString()});
        return plot;
    }
    if (n > 2 && controls.approximation) {
        const std::optional<LinearFit> fit = LeastSquaresLine(values, step);
        if (!fit) return plot;
        plot.curve = GraphCurve::LeastSquares;
        const int64_t lastX = TruncatedPosition(double(n - 1), step);
        plot.line.push_back(
            {0.0, fit->intercept, controls.labels ? QStringLiteral("0") : QString()});
        plot.line.push_back({double(lastX),
                             fit->slope * double(n - 1) * double(step) + fit->intercept,
                             controls.labels ? QString::number(lastX) : QString()});
        plot.points = MeasuredPoints(values, step, controls.labels);
        return plot;
    }
    plot.curve = GraphCurve::Plain;
    plot.points = MeasuredPoints(values, step, controls.labels);
    plot.line = plot.points;
    return plot;
}
