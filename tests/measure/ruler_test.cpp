/*
 * Tests the ruler from unit conversion and step size up to the drawn overlay. The first tests
 * compare plain results with tables of values. The drawing tests fill a RulerRequest, pass it to
 * DrawRuler and compare the returned commands, largely reduced to the end points of their lines.
 * The label width comes from a function given by the test, so the expected coordinates don't
 * depend on the installed fonts.
 */
#include "ruler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "qtprinters.h"

namespace {

// The table has one entry, with count set to match; a default ScaleTable serves as the case
// without a scale.
ScaleTable Scale(float micrometresPerPixel) {
    ScaleTable table;
    table.entries[0] = {QStringLiteral("x"), micrometresPerPixel};
    table.count = 1;
    return table;
}

// Goes through both calls that the drawing depends on, so an expected step covers the conversion
// to metres and pixels as well as the cutting and limiting of the quotient.
int StepOf(double divisionValue, int unit, const ScaleTable& scales) {
    const RulerMetric metric = RulerMetricOf(divisionValue, unit, scales);
    return RulerStep(metric.division, metric.pixelSize);
}

// Equality compares both ends in order, so the same line drawn from its other end counts as
// different.
struct Segment {
    QPoint from, to;
    bool operator==(const Segment&) const = default;
};

// Keeps the drawing order and passes over boxes and text. A Line command must carry at least two
// points, as both are read unchecked.
std::vector<Segment> LinesOf(const OverlayCommands& commands) {
    std::vector<Segment> lines;
    for (const OverlayCommand& c : commands)
        if (c.shape == OverlayCommand::Shape::Line) lines.push_back({c.points[0], c.points[1]});
    return lines;
}

// Finds a line wherever it stands in the list, so tests using it leave the drawing order open.
bool Has(const std::vector<Segment>& lines, QPoint from, QPoint to) {
    return std::find(lines.begin(), lines.end(), Segment{from, to}) != lines.end();
}

// 40 pixels is less than the 199-pixel step of the segment test, so there the step decides the
// width of the box.
const TextWidthFn kNarrowLabel = [](const QString&) { return 40; };

}  // namespace

TEST(Ruler, Units) {
    const struct {
        int index;
        const char* name;
        // 1000 units in metres, e.g. 1000 мкм = 1e-3 m. Pixels are not converted, and the indexes
        // 8 and -1, outside the list, behave like them but have an empty name.
        double metresPer1000;
    } cases[] = {
        {0, "пикс", 1000}, {1, "А", 1e-7}, {2, "нм", 1e-6}, {3, "мкм", 1e-3}, {4, "мм", 1},
        {5, "см", 10},     {6, "м", 1000}, {7, "км", 1e6},  {8, "", 1000},    {-1, "", 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RulerUnitName(c.index), QString::fromUtf8(c.name)) << c.index;
        // The tolerance is relative because the expected values run from 1e-7 to 1e6; a fixed one
        // wide enough for kilometres would accept anything for the smallest units.
        EXPECT_NEAR(UnitToMetres(1000, c.index), c.metresPer1000, c.metresPer1000 * 1e-12)
            << c.index;
    }
}

TEST(Ruler, StepInPixels) {
    const struct {
        const char* what;
        double value;
        int unit;
        // Without a scale the division value itself counts as pixels, whatever the unit; unit 0
        // does so even with a scale.
        ScaleTable scales;
        // The quotient is cut, not rounded: 10 мкм over 0.25 µm is 40 on paper, but single
        // precision leaves it just below, giving 39. Values under a pixel, negative ones and
        // not-a-number become 1; huge ones stop at 1 << 28.
        int step;
    } cases[] = {
        // 1e-4 m and 5e-7 m per pixel, each in single precision: a quotient just below 200.
        {"100 мкм at 0.5 µm", 100, 3, Scale(0.5f), 199},
        {"2.5 мм at 1 µm", 2.5, 4, Scale(1), 2499},
        {"5 А at 0.0001 µm", 5, 1, Scale(0.0001f), 5},
        {"10 мкм at 0.25 µm", 10, 3, Scale(0.25f), 39},
        {"1 мм at 0.8 µm: a quotient just above 1250", 1, 4, Scale(0.8f), 1250},
        {"0.1 мкм at 1 µm: below a pixel", 0.1, 3, Scale(1), 1},
        {"negative division", -20, 3, Scale(1), 1},
        {"no scale, мм", 100, 4, ScaleTable{}, 100},
        {"no scale, нм", 100, 2, ScaleTable{}, 100},
        {"no scale, fraction", 37.9, 3, ScaleTable{}, 37},
        {"пикс with a scale", 37, 0, Scale(0.5f), 37},
        // A damaged scale table: the quotient would overflow an integer, or is not a number.
        {"1 мм at a pixel of 1e-30 µm", 1, 4, Scale(1e-30f), 1 << 28},
        {"1 мм at a pixel of 0", 1, 4, Scale(0), 1 << 28},
        {"1 мм at a pixel that is not a number", 1, 4, Scale(NAN), 1},
        {"1e30 мм at 1 µm", 1e30, 4, Scale(1), 1 << 28},
    };
    for (const auto& c : cases) EXPECT_EQ(StepOf(c.value, c.unit, c.scales), c.step) << c.what;
}

TEST(Ruler, Label) {
    EXPECT_EQ(RulerLabel(100, 3), QStringLiteral("100 мкм"));
    // The number is cut towards zero: 2.5 gives 2, and -7.9 gives -7, not -8.
    EXPECT_EQ(RulerLabel(2.5, 4), QStringLiteral("2 мм"));
    EXPECT_EQ(RulerLabel(-7.9, 2), QStringLiteral("-7 нм"));
    // An index without a unit name still leaves the number and the blank after it.
    EXPECT_EQ(RulerLabel(100, 12), QStringLiteral("100 "));
}

TEST(Ruler, SegmentInTheLowerLeftCorner) {
    RulerRequest request;
    request.mode = kRulerSegment;
    request.metric = RulerMetricOf(100, 3, Scale(0.5f));  // 199 pixels
    request.colour = QColor(0, 128, 255);
    request.image = QSize(640, 480);
    request.label = QStringLiteral("100 мкм");

    const OverlayCommands commands = DrawRuler(request, kNarrowLabel);
    // The order matters as well as the count: the white box comes first, so that it does not cover
    // the text and the three lines.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].shape, OverlayCommand::Shape::FillRect);
    EXPECT_EQ(commands[0].colour, QColor(Qt::white));
    // The box spans x 8..210 (199 + 12, far edge excluded) and y 455..473.
    EXPECT_EQ(commands[0].rect, QRect(QPoint(8, 455), QPoint(210, 473)));
    EXPECT_EQ(commands[1].shape, OverlayCommand::Shape::Text);
    EXPECT_EQ(commands[1].text, QStringLiteral("100 мкм"));
    EXPECT_EQ(commands[1].points.at(0), QPoint(8, 455));
    // The base line is at y = 480 - 10 = 470 and runs from x = 10 to 10 + 199 = 209, with a short
    // tick at each end.
    EXPECT_EQ(LinesOf(commands),
              (std::vector<Segment>{
                  {{10, 470}, {209, 470}}, {{10, 468}, {10, 473}}, {{209, 468}, {209, 473}}}));
    for (size_t i = 2; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].colour, request.colour);
        EXPECT_EQ(commands[i].penWidth, 2);
        EXPECT_EQ(commands[i].mode, OverlayCommand::PenMode::Copy);
    }

    // A label wider than the step widens the box.
    const OverlayCommands wide = DrawRuler(request, [](const QString&) { return 300; });
    // 300 + 12 = 312 is the excluded far edge, so the last column is 311.
    EXPECT_EQ(wide[0].rect.right(), 311);

    // 21 rows are the least that still give a segment; one row fewer gives no commands at all, not
    // even the box.
    request.image = QSize(640, 21);
    EXPECT_EQ(DrawRuler(request, kNarrowLabel).size(), 5u);
    request.image = QSize(640, 20);
    EXPECT_TRUE(DrawRuler(request, kNarrowLabel).empty()) << "no room for a segment";
}

TEST(Ruler, CrossHairTicks) {
    RulerRequest request;
    request.mode = kRulerCrossHair;
    // A division of 10 at a pixel size of 1 makes the step 10 pixels.
    request.metric = {10, 1};
    request.image = QSize(301, 101);  // centre (150, 50)
    const std::vector<Segment> lines = LinesOf(DrawRuler(request, kNarrowLabel));

    EXPECT_TRUE(Has(lines, {150, 0}, {150, 100}));
    EXPECT_TRUE(Has(lines, {0, 50}, {300, 50}));
    // Along the horizontal axis: i = 0..15 either side; tenth divisions 12 pixels long, fifth 8,
    // others 4.
    EXPECT_TRUE(Has(lines, {150, 44}, {150, 56}));
    EXPECT_TRUE(Has(lines, {160, 48}, {160, 52}));
    EXPECT_TRUE(Has(lines, {140, 48}, {140, 52}));
    EXPECT_TRUE(Has(lines, {200, 46}, {200, 54}));
    EXPECT_TRUE(Has(lines, {250, 44}, {250, 56}));
    EXPECT_TRUE(Has(lines, {50, 44}, {50, 56}));
    // i = 15 lands on the last column, 150 + 150 = 300. It is a multiple of five but not of ten,
    // so the tick is 8 long, from 46 to 54.
    EXPECT_TRUE(Has(lines, {300, 46}, {300, 54}));
    EXPECT_TRUE(Has(lines, {0, 46}, {0, 54}));
    // Along the vertical axis: i = 0..5.
    EXPECT_TRUE(Has(lines, {148, 40}, {152, 40}));
    EXPECT_TRUE(Has(lines, {146, 100}, {154, 100}));
    EXPECT_TRUE(Has(lines, {146, 0}, {154, 0}));
    // Two axes, then 16 ticks to each side and 6 up and down. The tick at i = 0 is drawn once for
    // each side, so it counts twice: 2 + 32 + 12 = 46.
    EXPECT_EQ(lines.size(), 2u + 2 * 16 + 2 * 6);
}

TEST(Ruler, GridLinesCrossTheImage) {
    RulerRequest request;
    request.mode = kRulerGrid;
    request.metric = {25, 1};
    request.image = QSize(200, 100);  // centre (100, 50)
    const std::vector<Segment> lines = LinesOf(DrawRuler(request, kNarrowLabel));
    EXPECT_TRUE(Has(lines, {125, 0}, {125, 100}));
    EXPECT_TRUE(Has(lines, {0, 0}, {0, 100}));
    EXPECT_TRUE(Has(lines, {0, 75}, {200, 75}));
    EXPECT_TRUE(Has(lines, {0, 25}, {200, 25}));
    // Two axes, i = 0..4 on both sides of x = 100 and i = 0..2 on both sides of y = 50, the centre
    // lines counting twice: 2 + 10 + 6 = 18.
    EXPECT_EQ(lines.size(), 2u + 2 * 5 + 2 * 3);
}

TEST(Ruler, NothingWithoutAModeOrAPicture) {
    RulerRequest request;
    request.metric = {10, 1};
    request.image = QSize(100, 100);
    // The metric and the image are usable here, so an empty result can come only from the mode.
    for (int mode : {0, 4, -1}) {
        request.mode = mode;
        EXPECT_TRUE(DrawRuler(request, kNarrowLabel).empty()) << mode;
    }
    request.mode = kRulerCrossHair;
    // A default QSize is invalid, -1 by -1; the mode is a drawing one again, so only the picture
    // is lacking.
    request.image = QSize();
    EXPECT_TRUE(DrawRuler(request, kNarrowLabel).empty());
}
