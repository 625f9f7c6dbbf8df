/*
 * Checks how outlines in pixels become hardness values, stored records and message boxes for each
 * indenter, and how the plain line measure reports length and angle. Small builders make the load
 * table, the scale table and the outline, and a compute function returns a MeasureResult holding
 * the stop reason, an optional record, an optional box and the load and scale used. The tests fix
 * the order of the guards as well as the numbers: load, then scale, then size, with Brinell and
 * the line measure skipping the load. Scales are in µm per pixel, while the formulas take
 * millimetres, so a missing factor of 1000 would show at once. Box texts are compared whole,
 * including tabs, decimal commas and the number of decimals.
 */
#include "hardness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "qtprinters.h"
#include "tempappfolder.h"

namespace {

// Fills the table from the front and advances count with each entry. `selected` is an index from 0
// and is not checked against the number of loads.
LoadTable Loads(std::initializer_list<float> loads, int selected = 0) {
    LoadTable table;
    for (float load : loads) table.loads[table.count++] = load;
    table.selectedIndex = selected;
    return table;
}

// The entry name "x" is a filler, as none of the expected texts contains a scale's name.
ScaleTable Scales(std::initializer_list<float> values, int selected = 0) {
    ScaleTable table;
    for (float value : values) table.entries[table.count++] = {QStringLiteral("x"), value};
    table.selectedIndex = selected;
    return table;
}

// Sets dm to the mean, as QuadOutline does, so that a test can choose the diagonals without
// finding clicks that produce them. Area, perimeter and corners keep their defaults.
QuadraticRecord Diagonals(float d1, float d2) {
    QuadraticRecord r;
    r.d1 = d1;
    r.d2 = d2;
    r.dm = (d1 + d2) / 2;
    return r;
}

// hm is the mean of the three altitudes, the same relation that TriangleOutline gives.
TriangularRecord Altitudes(float h1, float h2, float h3) {
    TriangularRecord r;
    r.h1 = h1;
    r.h2 = h2;
    r.h3 = h3;
    r.hm = (h1 + h2 + h3) / 3;
    return r;
}

DraggedLine Line(QPoint from, QPoint to) { return {from, to}; }

// The centre matters only to the test that checks its truncation, so the others leave it at the
// default.
BrinellCircle Circle(float diameter, float cx = 50, float cy = 50) { return {cx, cy, diameter}; }

const QString kResultCaption = QStringLiteral("Результат");

}  // namespace

TEST(Hardness, DiamondMethodsCheckTheLoadBeforeTheScale) {
    const LoadTable noLoads, oneLoad = Loads({0.5f});
    const ScaleTable noScales, oneScale = Scales({1.0f});
    using Compute = std::function<MeasureResult(const MeasureSettings&)>;
    // One table drives the four methods that share the load and scale guards. Each outline has a
    // valid size, so a stop can come only from the missing tables. Brinell is left out because it
    // has no load guard.
    const struct {
        const char* method;
        Compute compute;
    } methods[] = {
        {"quadratic", [](auto& s) { return ComputeQuadratic(Diagonals(10, 10), s); }},
        {"triangular", [](auto& s) { return ComputeTriangular(Altitudes(10, 10, 10), s); }},
        {"rhombic",
         [](auto& s) {
             return ComputeRhombic(Line({0, 0}, {10, 0}), s);
         }},
        {"bicylindric",
         [](auto& s) {
             return ComputeBiCylindric(Line({0, 0}, {10, 0}), s);
         }},
    };
    for (const auto& m : methods) {
        // With both tables empty the load message must win, and neither currentLoad nor
        // scaleFactor may be set.
        const MeasureResult neither = m.compute({noLoads, noScales});
        EXPECT_EQ(neither.stop, MeasureStop::NoLoad) << m.method;
        ASSERT_TRUE(neither.box) << m.method;
        EXPECT_EQ(neither.box->caption, QStringLiteral("Ошибка")) << m.method;
        EXPECT_EQ(neither.box->text, QStringLiteral("Определите нагрузку!")) << m.method;
        EXPECT_EQ(neither.box->icon, Prompter::Icon::Error) << m.method;
        EXPECT_EQ(neither.box->buttons, Prompter::Buttons(Prompter::Ok)) << m.method;
        EXPECT_FALSE(neither.measured || neither.currentLoad || neither.scaleFactor) << m.method;

        // Here the load guard has passed and the scale guard stops the work, so the result holds a
        // load but no record.
        const MeasureResult noScale = m.compute({oneLoad, noScales});
        EXPECT_EQ(noScale.stop, MeasureStop::NoScale) << m.method;
        ASSERT_TRUE(noScale.box) << m.method;
        EXPECT_EQ(noScale.box->caption, QStringLiteral("Ошибка")) << m.method;
        EXPECT_EQ(noScale.box->text, QStringLiteral("Определите масштаб!")) << m.method;
        EXPECT_FALSE(noScale.measured) << m.method;
        EXPECT_EQ(noScale.currentLoad, 0.5) << m.method << ": the load is taken before the scale";

        const MeasureResult both = m.compute({oneLoad, oneScale});
        EXPECT_EQ(both.stop, MeasureStop::None) << m.method;
        EXPECT_TRUE(both.measured) << m.method;
    }
}

TEST(Hardness, TheSelectedEntriesAreUsed) {
    // Index 1 picks 0.2 and 0.5, so 60 pixels become 30 µm. Taking the first scale instead would
    // give 15.
    const LoadTable loads = Loads({0.1f, 0.2f, 0.5f}, 1);
    const ScaleTable scales = Scales({0.25f, 0.5f}, 1);
    const MeasureResult r = ComputeQuadratic(Diagonals(60, 60), {loads, scales});
    // The load is a float widened to double, and 0.2f is not the double 0.2, so the expected value
    // needs the same conversion to compare equal.
    EXPECT_EQ(r.currentLoad, double(0.2f));
    EXPECT_EQ(r.scaleFactor, 0.5f);
    ASSERT_TRUE(r.measured);
    EXPECT_EQ(std::get<QuadraticRecord>(r.measured->record).d1, 30.0f);
}

TEST(Hardness, SquarePyramidVickers) {
    // HV = 1.8544 · 0.1 / 0.030² = 206.04 for a mean diagonal of 30 µm (60 pixels at 0.5 µm).
    const LoadTable loads = Loads({0.1f});
    const ScaleTable scales = Scales({0.5f});
    // The diagonals differ by 62 / 58 − 1 = 6.9 %, more than the filter allows. They pass because
    // the settings below leave the filter at its default, which is off.
    QuadraticRecord outline = Diagonals(62, 58);
    outline.area = 1798;
    outline.perimeter = 170;
    outline.x = {1, 2, 3, 4};
    outline.y = {5, 6, 7, 8};
    const MeasureResult r = ComputeQuadratic(outline, {loads, scales});
    ASSERT_EQ(r.stop, MeasureStop::None);
    ASSERT_TRUE(r.measured);
    EXPECT_EQ(r.measured->kind, IndenterKind::Quadratic);
    const auto& stored = std::get<QuadraticRecord>(r.measured->record);
    // Each diagonal is scaled by itself: 62 · 0.5 = 31 and 58 · 0.5 = 29, with the mean at 30.
    // These products are exact in a float, so equality can be tested.
    EXPECT_EQ(stored.d1, 31.0f);
    EXPECT_EQ(stored.d2, 29.0f);
    EXPECT_EQ(stored.dm, 30.0f);
    EXPECT_NEAR(stored.hardness, 206.04445, 1e-3);
    EXPECT_EQ(stored.area, 1798) << "area, perimeter and vertices stay in pixels";
    EXPECT_EQ(stored.perimeter, 170);
    EXPECT_EQ(stored.x, outline.x);
    EXPECT_EQ(stored.y, outline.y);
    ASSERT_TRUE(r.box);
    EXPECT_EQ(r.box->caption, kResultCaption);
    EXPECT_EQ(r.box->icon, Prompter::Icon::Information);
    // Yes and No make this box a question, yet the record is already filled in, so the result must
    // be read together with the user's answer.
    EXPECT_EQ(r.box->buttons, Prompter::Yes | Prompter::No);
    EXPECT_EQ(r.box->text,
              QStringLiteral("Средняя диагональ \t\t30,0 мкм\nБольшая диагональ \t31,0 мкм\n"
                             "Меньшая диагональ \t29,0 мкм\nМикротвёрдость \t\t206,0 HV 0,100"));
}

TEST(Hardness, TheFilterRefusesIrregularOutlines) {
    // Load and scale are both 1, so the percentages come straight from the sizes in the table.
    const LoadTable loads = Loads({1.0f});
    const ScaleTable scales = Scales({1.0f});
    // The spread is measured against the smallest size: 102.5 to 100 is 2.5 % and kept, 103.5 to
    // 100 is 3.5 % and refused. At exactly 3 % the shapes differ, since diagonals of 103 and 100
    // are refused while altitudes of 103, 100 and 103 are kept; one shared comparison would break
    // one of the two rows. The row with the largest altitude first shows that the order of the
    // altitudes does not matter.
    const struct {
        const char* what;
        std::function<MeasureResult(const MeasureSettings&)> compute;
        bool kept;
    } cases[] = {
        {"square 100 / 102.5", [](auto& s) { return ComputeQuadratic(Diagonals(102.5f, 100), s); },
         true},
        {"square 100 / 103.5", [](auto& s) { return ComputeQuadratic(Diagonals(103.5f, 100), s); },
         false},
        {"square exactly 3 %", [](auto& s) { return ComputeQuadratic(Diagonals(103, 100), s); },
         false},
        {"square with a zero diagonal",
         [](auto& s) { return ComputeQuadratic(Diagonals(10, 0), s); }, false},
        {"trihedral 100 / 101 / 102.5",
         [](auto& s) { return ComputeTriangular(Altitudes(100, 101, 102.5f), s); }, true},
        {"trihedral 100 / 100 / 103.5",
         [](auto& s) { return ComputeTriangular(Altitudes(100, 100, 103.5f), s); }, false},
        {"trihedral exactly 3 %",
         [](auto& s) { return ComputeTriangular(Altitudes(103, 100, 103), s); }, true},
        {"trihedral, the largest first",
         [](auto& s) { return ComputeTriangular(Altitudes(103.5f, 101, 100), s); }, false},
    };
    for (const auto& c : cases) {
        // The third setting turns the filter on and the fourth lets boxes appear.
        const MeasureResult informed = c.compute({loads, scales, true, true});
        EXPECT_EQ(informed.measured.has_value(), c.kept) << c.what;
        ASSERT_TRUE(informed.box) << c.what;
        if (c.kept) {
            EXPECT_EQ(informed.box->buttons, Prompter::Yes | Prompter::No) << c.what;
        } else {
            // The outline with diagonals 10 and 0 also stops as Irregular, not as ZeroSize,
            // because its mean is 5 and the filter is what refuses it.
            EXPECT_EQ(informed.stop, MeasureStop::Irregular) << c.what;
            EXPECT_EQ(informed.box->caption, kResultCaption) << c.what;
            EXPECT_EQ(informed.box->text, QStringLiteral("Ошибка > 3% !")) << c.what;
            EXPECT_EQ(informed.box->icon, Prompter::Icon::Information) << c.what;
            EXPECT_EQ(informed.box->buttons, Prompter::Buttons(Prompter::Ok)) << c.what;
        }

        // With InformBtn up an irregular outline is dropped silently; a regular one kept silently.
        const MeasureResult silent = c.compute({loads, scales, true, false});
        EXPECT_EQ(silent.measured.has_value(), c.kept) << c.what;
        EXPECT_FALSE(silent.box) << c.what;

        // With the filter off even the zero diagonal is measured, as the formula divides by the
        // mean, 5, and not by the single diagonals.
        const MeasureResult unfiltered = c.compute({loads, scales, false, true});
        EXPECT_EQ(unfiltered.stop, MeasureStop::None) << c.what;
        EXPECT_TRUE(unfiltered.measured) << c.what << ": no check with the filter off";
    }
}

TEST(Hardness, ZeroSizesStopSilently) {
    const LoadTable loads = Loads({1.0f});
    const ScaleTable scales = Scales({0.5f});
    // Boxes are allowed by default, so the missing box below comes from the zero size itself and
    // not from a silenced setting.
    const MeasureSettings settings{loads, scales};
    // Each formula would divide by zero here. The pyramids and the line methods divide by a power
    // of the length, and for Brinell D − √(D² − 0) is 0. The line measure has no formula to
    // protect but follows the same rule.
    const MeasureResult results[] = {
        ComputeQuadratic(Diagonals(0, 0), settings),
        ComputeTriangular(Altitudes(0, 0, 0), settings),
        ComputeRhombic(Line({7, 7}, {7, 7}), settings),
        ComputeBiCylindric(Line({7, 7}, {7, 7}), settings),
        ComputeBrinell(Circle(0), settings),
        LineMeasure(Line({7, 7}, {7, 7}), scales),
    };
    for (const MeasureResult& r : results) {
        EXPECT_EQ(r.stop, MeasureStop::ZeroSize);
        EXPECT_FALSE(r.box);
        EXPECT_FALSE(r.measured);
        // The scale is taken before the size is looked at, so the result reports it even though
        // nothing was measured.
        EXPECT_EQ(r.scaleFactor, 0.5f) << "ScaleFactor keeps the value used";
    }
}

TEST(Hardness, TrihedralPyramid) {
    // H = 1.57 · 0.2 / 0.050² = 125.6 for altitudes of 50 µm (100 pixels at 0.5 µm).
    const LoadTable loads = Loads({0.2f});
    const ScaleTable scales = Scales({0.5f});
    // Three equal altitudes make the mean 100 pixels, which the scale turns into 50 µm, or 0.050
    // mm in the formula.
    TriangularRecord outline = Altitudes(100, 100, 100);
    outline.x = {1, 2, 3};
    outline.y = {4, 5, 6};
    const MeasureResult r = ComputeTriangular(outline, {loads, scales});
    ASSERT_TRUE(r.measured);
    EXPECT_EQ(r.measured->kind, IndenterKind::Triangular);
    const auto& stored = std::get<TriangularRecord>(r.measured->record);
    EXPECT_EQ(stored.hm, 50.0f);
    EXPECT_NEAR(stored.hardness, 125.6, 1e-4);
    // Corners stay in pixels, so that they still match the image, while the altitudes are stored
    // in µm.
    EXPECT_EQ(stored.x, outline.x);
    ASSERT_TRUE(r.box);
    // The text shows the three scaled altitudes, then their mean, then the hardness followed by
    // the load with three decimals.
    EXPECT_EQ(r.box->text, QStringLiteral("Сторона 1\t50,00 мкм\nСторона 2\t50,00 мкм\n"
                                          "Сторона 3\t50,00 мкм\nДиагональ  \t50,00 мкм\n"
                                          "Твёрдость  \t125,60 H 0,200"));
}

TEST(Hardness, RhombicAndBicylindricLengths) {
    // A 3-4-5 line of 50 pixels at 2 µm: L = 100 µm. Rhombic 12.873 · 1 / 0.1² = 1287.3;
    // bicylindrical 4.168 · 1 / 0.1³ = 4168.
    const LoadTable loads = Loads({1.0f});
    const ScaleTable scales = Scales({2.0f});
    // The second row drags the same line the other way, from (40, 20) to (10, 60). The differences
    // change sign but the length stays √(30² + 40²) = 50 pixels.
    const struct {
        IndenterKind kind;
        DraggedLine line;
        float length, hardness;
        const char* text;
    } cases[] = {
        {IndenterKind::Rhombic, Line({10, 60}, {40, 20}), 100, 1287.3f,
         "Длина\t\t100,0 мкм\nТвёрдость\t1287,3 H 1,000"},
        {IndenterKind::BiCylindric, Line({40, 20}, {10, 60}), 100, 4168,
         "Длина\t\t100,0 мкм\nТвёрдость\t4168,0 H 1,000"},
    };
    for (const auto& c : cases) {
        const MeasureResult r = c.kind == IndenterKind::Rhombic
                                    ? ComputeRhombic(c.line, {loads, scales})
                                    : ComputeBiCylindric(c.line, {loads, scales});
        ASSERT_TRUE(r.measured) << c.text;
        // Both methods store a LengthRecord, so kind is the one thing that tells which formula
        // produced the hardness.
        EXPECT_EQ(r.measured->kind, c.kind);
        const auto& stored = std::get<LengthRecord>(r.measured->record);
        EXPECT_NEAR(stored.length, c.length, 1e-4) << c.text;
        EXPECT_NEAR(stored.hardness, c.hardness, 1e-3) << c.text;
        ASSERT_TRUE(r.box);
        EXPECT_EQ(r.box->text, QString::fromUtf8(c.text));
    }
}

TEST(Hardness, BrinellInKilogramForce) {
    // HB = 2P / (πD(D − √(D² − d²))) with P in kgf: a 10 mm ball under 3000 kgf leaving 4.00 mm
    // gives 228.8 (a factor 0.204 meant for newtons would give 23.3).
    const LoadTable loads = Loads({62.5f, 187.5f, 3000});
    // Pixels times scale give µm, divided by 1000 for mm: 8 · 500 = 4000 µm = 4 mm. `ball` is an
    // index, where 0 stands for the 10 mm ball and 2 for the 2.5 mm one. The first two rows must
    // agree, because 3000 / 10² and 187.5 / 2.5² are both 30 and the imprint is 0.4 of the ball in
    // both. In the third row the root is 0, leaving 6000 / (π · 100) = 19.0986.
    const struct {
        int loadIndex;
        int ball;
        float diameterPx, scale;
        double hb;
        const char* text;
    } cases[] = {
        {2, 0, 8, 500, 228.76714, "Диаметр  \t\t4,0000 мм\nТвёрдость  \t228,7671 HB 10/3000,000"},
        {1, 2, 4, 250, 228.76714, "Диаметр  \t\t1,0000 мм\nТвёрдость  \t228,7671 HB 2,5/187,500"},
        // An imprint exactly as wide as the ball is accepted: 2P / (πD²).
        {2, 0, 20, 500, 19.098593, "Диаметр  \t\t10,0000 мм\nТвёрдость  \t19,0986 HB 10/3000,000"},
        {0, 2, 90, 10, 94.950287, "Диаметр  \t\t0,9000 мм\nТвёрдость  \t94,9503 HB 2,5/62,500"},
    };
    for (const auto& c : cases) {
        const ScaleTable scales = Scales({c.scale});
        // A copy takes the selection, so the shared table stays the same for each row.
        LoadTable selected = loads;
        selected.selectedIndex = c.loadIndex;
        const MeasureResult r = ComputeBrinell(Circle(c.diameterPx, 10.7f, -3.9f),
                                               {selected, scales, false, true, c.ball});
        ASSERT_EQ(r.stop, MeasureStop::None) << c.text;
        ASSERT_TRUE(r.measured);
        EXPECT_EQ(r.measured->kind, IndenterKind::Brinell);
        const auto& stored = std::get<BrinellRecord>(r.measured->record);
        // The tolerance is relative, one part in ten thousand, because the values run from 19 to
        // 229.
        EXPECT_NEAR(stored.hardness, c.hb, 1e-4 * c.hb) << c.text;
        EXPECT_EQ(stored.cx, 10) << "centre truncated toward zero";
        // −3.9 becomes −3; rounding down would give −4, which is why the row uses a negative
        // centre.
        EXPECT_EQ(stored.cy, -3);
        ASSERT_TRUE(r.box);
        EXPECT_EQ(r.box->caption, kResultCaption);
        EXPECT_EQ(r.box->text, QString::fromUtf8(c.text));
        EXPECT_FALSE(r.currentLoad) << "Brinell leaves CurrentLoad alone";
        EXPECT_EQ(r.scaleFactor, c.scale);
    }
}

TEST(Hardness, BrinellRefusals) {
    const LoadTable loads = Loads({3000});
    const ScaleTable scales = Scales({500});

    // 21 · 500 / 1000 = 10.5 mm on the default 10 mm ball. The formula would need the root of 100
    // − 110.25, a negative number, so the check must come before it. An imprint equal to the ball
    // still passes, as the test above shows.
    const MeasureResult wide = ComputeBrinell(Circle(21), {loads, scales});
    EXPECT_EQ(wide.stop, MeasureStop::BallTooSmall);
    ASSERT_TRUE(wide.box);
    EXPECT_EQ(wide.box->caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(wide.box->icon, Prompter::Icon::Error);
    EXPECT_EQ(wide.box->text, QStringLiteral("Размер отпечатка 10,500000 мм \n"
                                             "превышает диаметр шарика 10,000000 мм!"));
    EXPECT_FALSE(wide.measured);

    // Index 2 selects the 2.5 mm ball, and 6 pixels make 3 mm. The message must name the selected
    // ball and not the default one.
    const MeasureResult smallBall = ComputeBrinell(Circle(6), {loads, scales, false, true, 2});
    ASSERT_TRUE(smallBall.box);
    EXPECT_EQ(smallBall.box->text, QStringLiteral("Размер отпечатка 3,000000 мм \n"
                                                  "превышает диаметр шарика 2,500000 мм!"));
    const MeasureResult oneMm = ComputeBrinell(Circle(2.5f), {loads, scales, false, true, 4});
    EXPECT_EQ(oneMm.stop, MeasureStop::BallTooSmall) << "1.25 mm on the 1 mm ball";

    const MeasureResult noScale = ComputeBrinell(Circle(8), {loads, ScaleTable{}});
    EXPECT_EQ(noScale.stop, MeasureStop::NoScale);
    ASSERT_TRUE(noScale.box);
    EXPECT_EQ(noScale.box->text, QStringLiteral("Определите масштаб!"));

    // No load guard: an empty load table computes with P = 0.
    const MeasureResult noLoad = ComputeBrinell(Circle(8), {LoadTable{}, scales});
    ASSERT_TRUE(noLoad.measured);
    EXPECT_EQ(std::get<BrinellRecord>(noLoad.measured->record).hardness, 0.0f);
    ASSERT_TRUE(noLoad.box);
    EXPECT_EQ(noLoad.box->text,
              QStringLiteral("Диаметр  \t\t4,0000 мм\nТвёрдость  \t0,0000 HB 10/0,000"));
}

TEST(Hardness, LineMeasure) {
    const ScaleTable scales = Scales({2.0f});
    // Angles run counterclockwise as seen on the screen, so y is taken as growing upwards: a line
    // from (100, 100) to (100, 50) points up and gives +90. The last one goes 30 left and 40 up,
    // which gives 126.87. The leftward line must read 180 and not −180; atan2 returns −π if its
    // first argument is a negative zero, so take care when changing how the y difference is
    // formed.
    const struct {
        DraggedLine line;
        const char* text;
    } cases[] = {
        {Line({100, 100}, {100, 50}), "Измеренная длина:\t100,00 мкм\nУгол измерения:\t\t90,00"},
        // Downwards on the screen is a negative angle.
        {Line({0, 0}, {10, 10}), "Измеренная длина:\t28,28 мкм\nУгол измерения:\t\t-45,00"},
        // The factor 57.29717754103432 turns π into 180.0044.
        {Line({30, 0}, {0, 0}), "Измеренная длина:\t60,00 мкм\nУгол измерения:\t\t180,00"},
        {Line({30, 40}, {0, 0}), "Измеренная длина:\t100,00 мкм\nУгол измерения:\t\t126,87"},
    };
    for (const auto& c : cases) {
        const MeasureResult r = LineMeasure(c.line, scales);
        ASSERT_TRUE(r.box) << c.text;
        EXPECT_EQ(r.box->caption, QStringLiteral("Линейный промер"));
        EXPECT_EQ(r.box->icon, Prompter::Icon::Information);
        EXPECT_EQ(r.box->buttons, Prompter::Buttons(Prompter::Ok));
        EXPECT_EQ(r.box->text, QString::fromUtf8(c.text));
        // A line measure shows its result and stores nothing, hence the box with Ok alone and no
        // record.
        EXPECT_FALSE(r.measured);
    }
    // The line has zero length as well, so this input could stop for either reason and shows which
    // guard comes first.
    const MeasureResult noScale = LineMeasure(Line({0, 0}, {0, 0}), ScaleTable{});
    EXPECT_EQ(noScale.stop, MeasureStop::NoScale) << "the scale is checked before the length";
    ASSERT_TRUE(noScale.box);
    EXPECT_EQ(noScale.box->text, QStringLiteral("Определите масштаб!"));
}
