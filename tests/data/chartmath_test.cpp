/*
 * Pins the numbers behind the charts: histogram bins, the least-squares line, the spline curve,
 * and the graph that ComputeGraph builds from them. ComputeGraph first settles the step, either 1
 * or the number in the text field, then picks the curve: the spline or the fitted line when
 * approximation is on, a plain line through the points when it is off or, under the default
 * controls, when there are just two values. With fewer values, or a step it cannot use, it reports
 * Unchanged and the caller keeps what is shown. Expected values are mostly small enough to be
 * worked out by hand.
 */
#include "chartmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Collects the positions so that one comparison covers their number, order and values.
std::vector<double> Xs(const std::vector<GraphPoint>& points) {
    std::vector<double> xs;
    for (const GraphPoint& p : points) xs.push_back(p.x);
    return xs;
}

QStringList Labels(const std::vector<GraphPoint>& points) {
    QStringList labels;
    for (const GraphPoint& p : points) labels << p.label;
    return labels;
}

}  // namespace

TEST(Histogram, BinsOfWorkedExamples) {
    // In the case using it the range is 2 to 6 and the bins are 2 wide. 2 falls in the first, 4
    // and 6 in the second, and the shares are taken of four values: 25 and 50, which add up to 75.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For 1 to 5 in two bins the width is (5 - 1) / 2 = 2. The value 3 lies on the edge and goes
    // up, giving counts of 2 and 3. The maximum would get index (5 - 1) / 2 = 2, one past the end,
    // so it is counted in the last bin.
    const struct {
        const char* what;
        std::vector<float> values;
        int bins;
        bool percent;
        std::vector<float> centres, counts;
    } cases[] = {
        {"the maximum goes to the last bin", {1, 2, 3, 4, 5}, 2, false, {2, 4}, {2, 3}},
        {"as percentages", {1, 2, 3, 4, 5}, 2, true, {2, 4}, {40, 60}},
        {"unsorted, an empty bin", {5, 1, 3}, 4, false, {1.5f, 2.5f, 3.5f, 4.5f}, {1, 0, 1, 1}},
        {"a value on a bin edge opens the next bin",
         {0, 10, 20, 30},
         3,
         false,
         {5, 15, 25},
         {1, 1, 2}},
        {"not-a-number counts nowhere but in n", {2, nan, 4, 6}, 2, true, {3, 5}, {25, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HistogramResult h = BuildHistogram(c.values, c.bins, c.percent);
        EXPECT_TRUE(h.chartsVisible);
        ASSERT_TRUE(h.bins);
        // Has to stop the test on a mismatch, as the loop below indexes the bins by the expected
        // size.
        ASSERT_EQ(h.bins->size(), c.centres.size());
        for (size_t i = 0; i < c.centres.size(); ++i) {
            EXPECT_FLOAT_EQ((*h.bins)[i].centre, c.centres[i]) << i;
            EXPECT_FLOAT_EQ((*h.bins)[i].count, c.counts[i]) << i;
        }
    }
}

TEST(Histogram, WhenTheChartsShowAndWhenThereAreNoBins) {
    // Two separate answers are tested: whether the charts show, which takes at least two values
    // and a positive bin count, and whether there are bins, which also takes a range wider than
    // zero. Equal values therefore show the charts but yield no bins.
    const struct {
        const char* what;
        std::vector<float> values;
        int bins;
        bool visible;
    } cases[] = {
        {"one value", {210}, 5, false},
        {"no value", {}, 5, false},
        {"no bins", {1, 2}, 0, false},
        {"a negative bin count", {1, 2}, -3, false},
        {"all values equal: zero width", {7, 7, 7}, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HistogramResult h = BuildHistogram(c.values, c.bins, false);
        EXPECT_EQ(h.chartsVisible, c.visible);
        EXPECT_FALSE(h.bins);
    }
}

TEST(Histogram, ATinyRangeNeverCountsOutsideTheBins) {
    // 29 steps of the smallest float over 20 bins: the width rounds down to one step, so the
    // maximum lies 29 widths above the minimum.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::vector<float> values = {0.0f, 29 * tiny, 10 * tiny};
    const HistogramResult h = BuildHistogram(values, 20, false);
    ASSERT_TRUE(h.bins);
    EXPECT_EQ(h.bins->front().count, 1.0f);
    EXPECT_EQ((*h.bins)[10].count, 1.0f);
    // 29 / 20 is 1.45 steps, which rounds to a width of one. The maximum then gets index 29 and
    // has to be held at 19, while the value of ten steps stays in bin 10.
    EXPECT_EQ(h.bins->back().count, 1.0f);
}

TEST(Histogram, BarsCarryTheCentresAndTheAxisTitles) {
    const HistogramResult h = BuildHistogram(std::vector<float>{1, 2, 3, 4, 5}, 2, true);
    const HistogramChart chart = DescribeHistogram(*h.bins, "HRC", "Количество", true);
    EXPECT_EQ(chart.positionTitle, "HRC");
    EXPECT_EQ(chart.countTitle, "%");
    ASSERT_EQ(chart.bars.size(), 2u);
    // A bar stands at the index of its bin; the centre appears just as the label, with one
    // decimal.
    EXPECT_EQ(chart.bars[1].x, 1);
    // 3 of 5 values make 60. BuildHistogram has already scaled the count, so the percent flag
    // given to DescribeHistogram must not scale it again; it selects the axis title.
    EXPECT_FLOAT_EQ(chart.bars[1].y, 60.0f);
    EXPECT_EQ(chart.bars[0].label, "2,0");
    EXPECT_EQ(chart.bars[1].label, "4,0");
    EXPECT_EQ(DescribeHistogram(*h.bins, "HV", "Количество", false).countTitle, "Количество");
}

TEST(LeastSquares, LinesThroughWorkedPoints) {
    // The values lie at x = 0, step, 2 * step and so on. In the second case the slope is 137.5 /
    // 3125 = 0.044 and the intercept 2.75 - 0.044 * 37.5 = 1.1. A negative step is accepted.
    const struct {
        std::vector<float> values;
        float step;
        double intercept, slope;
    } cases[] = {
        {{10, 12, 14}, 1, 10, 2},
        {{1, 3, 2, 5}, 25, 1.1, 0.044},  // by hand: mean x 37.5, mean y 2.75, Sxy 137.5, Sxx 3125
        {{5, 5}, -2, 5, 0},
    };
    for (const auto& c : cases) {
        const std::optional<LinearFit> fit = LeastSquaresLine(c.values, c.step);
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->intercept, c.intercept, 1e-9);
        EXPECT_NEAR(fit->slope, c.slope, 1e-9);
    }
    EXPECT_FALSE(LeastSquaresLine(std::vector<float>{1, 2, 3}, 0)) << "every point at x = 0";
    // A single point has no spread in x either, so no slope can be derived from it.
    EXPECT_FALSE(LeastSquaresLine(std::vector<float>{1}, 1));
}

TEST(Spline, FollowsTheClampedCubicSpline) {
    // Reference from solving the slope equations exactly (fractions): m = 1, -23/56, 9/14, 47/56,
    // -1, then the Hermite form at t = 0.1, 0.5 and 0.7 of each interval.
    const std::vector<float> y = {0, 1, 0, 2, 1};
    const std::vector<float> out = SplineResample(y, 10);
    // Four intervals of ten steps each, plus the final point.
    ASSERT_EQ(out.size(), 41u);
    // The index is ten times the interval plus the step within it. Index 15 is the middle of the
    // second interval: (1 + 0) / 2 + (-23/56 - 9/14) / 8 = 0.3683.
    const struct {
        int index;
        double value;
    } expected[] = {
        {1, 0.11269642857},  {5, 0.67633928571},  {7, 0.907375},       {11, 0.93294642857},
        {15, 0.36830357143}, {17, 0.095625},      {21, 0.10051785714}, {25, 0.97544642857},
        {27, 1.485125},      {31, 2.04898214286}, {35, 1.72991071429}, {37, 1.415875},
    };
    for (const auto& e : expected) EXPECT_NEAR(out[e.index], e.value, 2e-6) << e.index;
    // The curve has to pass through the given values, which sit at multiples of ten.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[i * 10], y[i], 1e-5) << "through value " << i;
}

TEST(Spline, PointCountsAndDegenerateInputs) {
    for (int n = 2; n <= 12; ++n) {
        std::vector<float> y(n);
        // The square is taken before the remainder, giving 0, 1, 4, 2, 2, 4, 1 and then the same
        // again: values that rise and fall, so the spline has bends to follow.
        for (int i = 0; i < n; ++i) y[i] = float(i * i % 7);
        const std::vector<float> out = SplineResample(y, 10);
        ASSERT_EQ(out.size(), size_t((n - 1) * 10 + 1)) << n;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i * 10], y[i], 1e-5) << n << " " << i;
    }
    // Two values: both end slopes are the difference, so the curve is the straight line.
    const std::vector<float> two = SplineResample(std::vector<float>{2, 4}, 4);
    ASSERT_EQ(two.size(), 5u);
    // From 2 to 4 in four parts is 0.5 per step.
    EXPECT_FLOAT_EQ(two[1], 2.5f);
    EXPECT_FLOAT_EQ(two[2], 3.0f);
    EXPECT_EQ(SplineResample(std::vector<float>{3}, 10), std::vector<float>{3});
    // Zero steps per interval gives an empty result, while a single value is returned as it is.
    EXPECT_TRUE(SplineResample(std::vector<float>{1, 2}, 0).empty());
}

TEST(GraphStep, OnlyWholeNumbersAreSteps) {
    // Spaces around the number and a sign are accepted, and so are zero and negatives. 2147483647
    // is the largest 32-bit int; one more has to be refused and not wrapped round. A fraction, an
    // exponent or a unit after the digits makes the whole text invalid.
    const struct {
        const char* text;
        std::optional<int> step;
    } cases[] = {
        {"100", 100},
        {" 25 ", 25},
        {"-5", -5},
        {"+7", 7},
        {"0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"12.5", std::nullopt},
        {"12,5", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
        {"25 мм", std::nullopt},
        {"٢٥", std::nullopt},  // digits of another script
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseGraphStep(QString::fromUtf8(c.text)), c.step) << c.text;
}

TEST(Graph, PlainLineForTwoValuesEvenWithApproximation) {
    // Default controls position by step, so the positions are 0 and 1 and the axis is titled
    // "Шаг".
    const GraphPlot plot = ComputeGraph(std::vector<float>{200.5f, 210}, GraphControls{});
    EXPECT_EQ(plot.curve, GraphCurve::Plain);
    EXPECT_EQ(plot.graphStep, 1.0f);
    EXPECT_EQ(plot.positionTitle, "Шаг");
    EXPECT_EQ(Xs(plot.points), (std::vector<double>{0, 1}));
    EXPECT_EQ(Labels(plot.points), (QStringList{"0", "1"}));
    EXPECT_EQ(plot.points[0].y, 200.5);
    EXPECT_EQ(Xs(plot.line), Xs(plot.points));
    EXPECT_EQ(plot.line[1].y, 210.0);
}

TEST(Graph, DistancePositionsUnderTheUnit) {
    GraphControls controls;
    controls.approximation = false;
    // Positions become index times step, so the fifth value lies at 4 * 25 = 100, and the axis
    // title is the unit.
    controls.byStep = false;
    controls.stepText = "25";
    controls.unit = "мм";
    const GraphPlot plot = ComputeGraph(std::vector<float>{1, 2, 3, 4, 5}, controls);
    EXPECT_EQ(plot.curve, GraphCurve::Plain);
    EXPECT_EQ(plot.graphStep, 25.0f);
    EXPECT_EQ(plot.positionTitle, "мм");
    EXPECT_EQ(Xs(plot.points), (std::vector<double>{0, 25, 50, 75, 100}));
    EXPECT_EQ(Labels(plot.line), (QStringList{"0", "25", "50", "75", "100"}));
}

TEST(Graph, LeastSquaresLineSpansTheMeasuredPositions) {
    GraphControls controls;
    controls.smooth = false;
    controls.byStep = false;
    controls.stepText = "25";
    const GraphPlot plot = ComputeGraph(std::vector<float>{1, 3, 2, 5}, controls);
    EXPECT_EQ(plot.curve, GraphCurve::LeastSquares);
    // A straight line needs just its two ends: at 0 it is 1.1, and at the last position, 3 * 25 =
    // 75, it is 1.1 + 0.044 * 75 = 4.4.
    ASSERT_EQ(plot.line.size(), 2u);
    EXPECT_EQ(plot.line[0].x, 0.0);
    EXPECT_NEAR(plot.line[0].y, 1.1, 1e-9);
    EXPECT_EQ(plot.line[0].label, "0");
    EXPECT_EQ(plot.line[1].x, 75.0);
    EXPECT_NEAR(plot.line[1].y, 4.4, 1e-9);
    EXPECT_EQ(plot.line[1].label, "75");
    // The measured points stay beside the fitted line, unchanged.
    EXPECT_EQ(Xs(plot.points), (std::vector<double>{0, 25, 50, 75}));
    EXPECT_EQ(plot.points[3].y, 5.0);

    controls.stepText = "0";  // all positions at 0: no line, the graph keeps what it shows
    const GraphPlot none = ComputeGraph(std::vector<float>{1, 3, 2}, controls);
    EXPECT_EQ(none.curve, GraphCurve::Unchanged);
    EXPECT_TRUE(none.line.empty() && none.points.empty());
}

TEST(Graph, SmoothCurveThroughThreeValues) {
    GraphControls controls;
    controls.byStep = false;
    controls.stepText = "100";
    const std::vector<float> values = {200, 230, 215};
    const GraphPlot plot = ComputeGraph(values, controls);
    EXPECT_EQ(plot.curve, GraphCurve::Smooth);
    EXPECT_EQ(Xs(plot.points), (std::vector<double>{0, 100, 200}));
    // On a smooth graph the labels are the index with two decimals, not the distance: the point at
    // 100 reads "1,00".
    EXPECT_EQ(Labels(plot.points), (QStringList{"0,00", "1,00", "2,00"}));
    // Two intervals of ten steps and the last point; every tenth entry is a measured value again.
    ASSERT_EQ(plot.line.size(), 21u);
    for (size_t p = 0; p < plot.line.size(); ++p) {
        EXPECT_NEAR(plot.line[p].x, 10.0 * p, 1e-4) << p;  // equally spaced positions stay linear
        EXPECT_TRUE(plot.line[p].label.isEmpty());
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(plot.line[i * 10].y, values[i], 1e-3);
    // Slopes: m0 = 30, m2 = -15, 4 m1 = 3 (215 - 200) - 30 + 15 = 30; at t = 0.5 of the first
    // interval: (200 + 230) / 2 + (30 - 7.5) / 8.
    EXPECT_NEAR(plot.line[5].y, 217.8125, 1e-3);
}

TEST(Graph, StepTextOnlyMattersForDistances) {
    GraphControls controls;
    // Not a whole number, yet accepted while positions go by step, because the text is then not
    // used.
    controls.stepText = "2,5";
    const std::vector<float> values = {1, 2, 3};
    const GraphPlot byStep = ComputeGraph(values, controls);
    EXPECT_TRUE(byStep.stepAccepted);
    EXPECT_EQ(byStep.graphStep, 1.0f);

    controls.byStep = false;
    // An empty field is refused like any other text, and the message then quotes nothing between
    // its apostrophes.
    for (const char* text : {"2,5", ""}) {
        controls.stepText = text;
        const GraphPlot refused = ComputeGraph(values, controls);
        EXPECT_FALSE(refused.stepAccepted) << text;
        EXPECT_EQ(refused.error, QStringLiteral("'%1' не является целым числом").arg(text));
        EXPECT_EQ(refused.curve, GraphCurve::Unchanged);
    }
}

TEST(Graph, FewerThanTwoValuesOnlySetTheStep) {
    GraphControls controls;
    controls.byStep = false;
    controls.stepText = "50";
    controls.unit = "мкм";
    const GraphPlot plot = ComputeGraph(std::vector<float>{210}, controls);
    EXPECT_TRUE(plot.stepAccepted);
    // One value gives no curve, but the step and the axis title are still set from the controls.
    EXPECT_EQ(plot.graphStep, 50.0f);
    EXPECT_EQ(plot.positionTitle, "мкм");
    EXPECT_EQ(plot.curve, GraphCurve::Unchanged);
}
