#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <span>
#include <vector>

// What the histogram and the hardness graph of the data page show, computed without a chart:
// the page's widget puts these points on its series.

// Bars and the graph's connecting or approximating line are grey; measured points red.
inline constexpr QRgb kChartGrey = qRgb(128, 128, 128);
inline constexpr QRgb kChartRed = qRgb(255, 0, 0);

// ---- Histogram ----

struct HistogramBin {
    float centre = 0;
    float count = 0;  // a percentage of all values when asked for
};

struct HistogramResult {
    bool chartsVisible = false;                     // both the histogram and the graph are shown
    std::optional<std::vector<HistogramBin>> bins;  // nothing when it cannot be built
};

// binCount equal-width bins between the smallest and the largest value, in 32-bit floats. The
// charts are visible with a positive bin count and at least two values; the bins are built
// unless all values are equal. The largest value falls into the last bin; a value that is not a
// number is counted nowhere (percentages still count it in n).
HistogramResult BuildHistogram(std::span<const float> values, int binCount, bool percent);

struct HistogramBar {
    int x = 0;
    float y = 0;
    QString label;  // the bin centre with one decimal
};

struct HistogramChart {
    QString positionTitle;           // the hardness caption
    QString countTitle;              // "%" with percentages, else the count caption
    std::vector<HistogramBar> bars;  // in bin order, all kChartGrey
};

HistogramChart DescribeHistogram(std::span<const HistogramBin> bins, const QString& hardnessCaption,
                                 const QString& countCaption, bool percent);

// ---- Approximation ----

struct LinearFit {
    double intercept = 0;
    double slope = 0;
};

// The least-squares line through (i * step, values[i]), in double precision; nothing when the
// positions do not determine a line (fewer than two values, or a step of 0).
std::optional<LinearFit> LeastSquaresLine(std::span<const float> values, float step);

// Resamples y0 .. yN with k sub-steps per interval along a clamped cubic spline (cubic Hermite on
// unit spacing; end slopes the end differences), in 32-bit float arithmetic: N * k + 1 points that
// pass through every yi. Fewer than two values come back as they are; k < 1 gives nothing.
std::vector<float> SplineResample(std::span<const float> y, int k);

// ---- Graph ----

// The whole number in the step edit: optional blanks around an optionally signed decimal integer
// within 32 bits. Nothing for any other text (a decimal fraction, an empty text, ...).
std::optional<int> ParseGraphStep(const QString& text);

// The text of the "Ошибка" box for a step that is not a whole number.
QString GraphStepErrorText(const QString& text);

// The graph's controls.
struct GraphControls {
    bool approximation = true;  // "Аппроксимация"
    bool smooth = true;         // "Гладкая" chosen, else "Линейная"
    bool byStep = true;  // "Шаг" chosen, else "Растояние" with the step and unit below
    QString stepText = QStringLiteral("100");  // EditMastSt
    QString unit = QStringLiteral("мкм");      // the text of ComboBoxMst; only labels the axis
    bool labels = true;  // the points carry their labels (needed only while marks are shown)
    // The pixel columns of the chart's plot area: a smooth curve of more points than these can
    // show comes back as drawn in them (of each column's points the first, lowest, highest and
    // last). 0: the whole curve.
    int columns = 0;
};

enum class GraphCurve {
    Unchanged,     // the series keep their points
    Plain,         // the values joined by straight segments
    LeastSquares,  // the least-squares line
    Smooth,        // the cubic spline, 10 sub-steps per interval
};

struct GraphPoint {
    double x = 0;
    double y = 0;
    QString label;
};

struct GraphPlot {
    // False when "Растояние" is chosen and the step text is not a whole number: show `error`
    // in an "Ошибка" box; the step, the axis title and the series stay as they were.
    bool stepAccepted = true;
    QString error;
    float graphStep = 1;    // the new GraphStep
    QString positionTitle;  // "Шаг" or the unit
    GraphCurve curve = GraphCurve::Unchanged;
    std::vector<GraphPoint> line;    // series 0, kChartGrey; cleared first unless Unchanged
    std::vector<GraphPoint> points;  // series 1, kChartRed; cleared first unless Unchanged
};

// What the graph shows for the values in measurement order.
GraphPlot ComputeGraph(std::span<const float> values, const GraphControls& controls);
