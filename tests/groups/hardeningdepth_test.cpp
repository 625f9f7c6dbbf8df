/*
 * Checks the path from raw hardness points to a hardening depth and its display. DepthProfile
 * sorts and merges the points, DepthLimit picks a limit from the settings and sometimes the
 * profile, and EvaluateDepth finds where the profile first falls to that limit. BuildDepthView
 * runs this for a set of groups and yields rows, limit lines and depth marks. The last tests cover
 * the settings file, including damaged contents and a write that fails.
 */
#include "hardeningdepth.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <limits>

#include "depthsettings.h"
#include "diskfull.h"
#include "qtprinters.h"
#include "tempappfolder.h"

namespace {

// Arguments are distance in micrometres, then hardness, the reverse of the order GroupPoint takes
// them in.
GroupPoint At(float xUm, float hv) { return {hv, xUm, 0, 0}; }

// A carburized case: 0.1 mm 720 HV down to 1.1 mm 470 HV; it falls below 550 HV at 0.75 mm.
const std::vector<GroupPoint> kCarburized = {At(100, 720), At(300, 680), At(500, 610),
                                             At(700, 560), At(900, 520), At(1100, 470)};

// EvaluateDepth expects a prepared profile, so the points go through DepthProfile first; the
// sorting, averaging and NaN cases below depend on that step.
DepthResult Evaluate(const std::vector<GroupPoint>& points, double limitHv) {
    return EvaluateDepth(DepthProfile(points), limitHv);
}

}  // namespace

TEST(HardeningDepth, FirstCrossingFromTheSurfaceInterpolatedBetweenNeighbours) {
    using S = DepthResult::Status;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The depth is interpolated linearly. For the 550 limit the neighbours are 560 HV at 700 and
    // 520 HV at 900, so it is 700 + 200 * 10 / 40 = 750. Any status other than Reached goes with a
    // depth of 0. Points at one distance count as one: 580 and 520 average to exactly 550 at 100,
    // while two points at a single distance are too few. Dropping both NaN points leaves 600 at 0
    // and 500 at 100, hence 50.
    const struct Case {
        const char* name;
        std::vector<GroupPoint> points;
        double limitHv;
        S status;
        double depthUm;
        bool crossesAgain;
    } cases[] = {
        {"carburized case at 550 HV", kCarburized, 550, S::Reached, 750, false},
        {"unsorted points are put in depth order",
         {At(900, 520), At(100, 720), At(1100, 470), At(500, 610), At(700, 560), At(300, 680)},
         550,
         S::Reached,
         750,
         false},
        {"a point exactly at the limit is the depth", kCarburized, 560, S::Reached, 700, false},
        {"between the first two points", kCarburized, 700, S::Reached, 200, false},
        {"every point above", kCarburized, 400, S::NotReached, 0, false},
        {"the last point exactly at the limit is still reached", kCarburized, 470, S::NotReached, 0,
         false},
        {"already below at the surface", kCarburized, 800, S::BelowAtSurface, 0, false},
        {"dips, rises and falls again: the first crossing counts",
         {At(0, 600), At(100, 500), At(200, 600), At(300, 400)},
         550,
         S::Reached,
         50,
         true},
        {"points at one distance give their mean",
         {At(0, 600), At(100, 580), At(100, 520), At(200, 500)},
         550,
         S::Reached,
         100,
         false},
        {"one point", {At(100, 720)}, 550, S::TooFewPoints, 0, false},
        {"no point", {}, 550, S::TooFewPoints, 0, false},
        {"two points at one distance",
         {At(100, 720), At(100, 500)},
         550,
         S::TooFewPoints,
         0,
         false},
        {"values that are not numbers are left out",
         {At(0, 600), At(nan, 100), At(50, nan), At(100, 500)},
         550,
         S::Reached,
         50,
         false},
        {"no usable limit", kCarburized, std::nan(""), S::NoLimit, 0, false},
        {"a limit of zero", kCarburized, 0, S::NoLimit, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DepthResult r = Evaluate(c.points, c.limitHv);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NEAR(r.depthUm, c.depthUm, 1e-9);
        // Set in just one case: the profile crosses 550 at 50, climbs back to 600 at 200, then
        // drops to 400 at 300. The first depth stands, and the flag tells of the later crossing.
        EXPECT_EQ(r.crossesAgain, c.crossesAgain);
    }
}

TEST(HardeningDepth, CoreHardnessIsTheMeanOfTheDeepestPoints) {
    const std::vector<ProfilePoint> profile = DepthProfile(kCarburized);
    EXPECT_DOUBLE_EQ(CoreHardness(profile, 3), (560.0 + 520 + 470) / 3);
    EXPECT_DOUBLE_EQ(CoreHardness(profile, 1), 470);
    // Asking for 50 points uses the six there are, and the divisor is the number used, not the
    // number requested.
    EXPECT_DOUBLE_EQ(CoreHardness(profile, 50), (720.0 + 680 + 610 + 560 + 520 + 470) / 6);
    // An empty profile gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(CoreHardness({}, 3), 0);
}

TEST(DepthLimit, EachMethodFromItsOwnInput) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ProfilePoint> profile = DepthProfile(kCarburized);
    const double core3 = (560.0 + 520 + 470) / 3;
    // Starts from default settings and lets each case alter only the field it is about, so the
    // other fields keep their defaults.
    auto with = [](DepthMethod m, auto&& change) {
        DepthSettings s;
        s.method = m;
        change(s);
        return s;
    };
    // An empty limit means the method has no usable input. SHD takes 80 % of the surface hardness:
    // 0.8 * 650 = 520. NHD adds 50 HV to the core: the last three points average 516.67, giving
    // 566.67, and the last point alone gives 470 + 50 = 520. A core hardness left at its default
    // of 0 is taken from the profile, whereas NaN yields no limit and does not fall back to the
    // points.
    const struct Case {
        const char* name;
        DepthSettings settings;
        std::optional<double> limit;
    } cases[] = {
        {"CHD default", with(DepthMethod::Chd, [](DepthSettings&) {}), 550},
        {"CHD typed", with(DepthMethod::Chd, [](DepthSettings& s) { s.chdLimitHv = 513; }), 513},
        {"CHD unreadable", with(DepthMethod::Chd, [](DepthSettings& s) { s.chdLimitHv = nan; }),
         std::nullopt},
        {"SHD", with(DepthMethod::Shd, [](DepthSettings& s) { s.surfaceHardnessHv = 650; }),
         0.8 * 650},
        {"SHD negative", with(DepthMethod::Shd, [](DepthSettings& s) { s.surfaceHardnessHv = -5; }),
         std::nullopt},
        {"NHD from the last three points", with(DepthMethod::Nhd, [](DepthSettings&) {}),
         core3 + 50},
        {"NHD from the last point",
         with(DepthMethod::Nhd, [](DepthSettings& s) { s.corePoints = 1; }), 520},
        {"NHD typed core", with(DepthMethod::Nhd, [](DepthSettings& s) { s.coreHardnessHv = 300; }),
         350},
        {"NHD unreadable core",
         with(DepthMethod::Nhd, [](DepthSettings& s) { s.coreHardnessHv = nan; }), std::nullopt},
        {"own limit", with(DepthMethod::Custom, [](DepthSettings& s) { s.customLimitHv = 400; }),
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> limit = DepthLimit(c.settings, profile);
        // ASSERT stops a mismatch here, because the comparison below dereferences both optionals.
        ASSERT_EQ(limit.has_value(), c.limit.has_value());
        if (limit) {
            EXPECT_NEAR(*limit, *c.limit, 1e-4);
        }
    }
    DepthSettings nhd;
    nhd.method = DepthMethod::Nhd;
    // With nothing typed and an empty profile, the core of 0 must not turn into a limit of 50 HV.
    EXPECT_FALSE(DepthLimit(nhd, {})) << "no points, no core";
}

// The four groups cover a plain crossing, a repeated one, one below the limit from the start, and
// one with a single point. The reason replaces the millimetre value and leaves the micrometre cell
// blank.
TEST(DepthView, OneRowPerGroupWithLimitDepthAndMarks) {
    GroopCompare groups;
    groups.AddGroup(kCarburized, "Шестерня 1", false);
    groups.AddGroup(std::vector<GroupPoint>{At(0, 600), At(100, 500), At(200, 600), At(300, 400)},
                    "Шестерня 2", false);
    groups.AddGroup(std::vector<GroupPoint>{At(0, 400), At(100, 380)}, "Сырая", false);
    groups.AddGroup(std::vector<GroupPoint>{At(0, 900)}, "Одна точка", false);

    DepthSettings chd;
    const DepthView view = BuildDepthView(groups, chd);
    EXPECT_EQ(view.headers,
              (QStringList{"Группа", "Граница, HV", "Глубина, мм", "мкм", "Примечание"}));
    const std::vector<QStringList> rows = {
        {"Шестерня 1", "550,0", "0,75", "750", ""},
        {"Шестерня 2", "550,0", "0,05", "50", "пересекает границу снова"},
        {"Сырая", "550,0", "ниже границы у поверхности", "", ""},
        {"Одна точка", "550,0", "меньше двух точек", "", ""},
    };
    EXPECT_EQ(view.rows, rows);
    ASSERT_EQ(view.limits.size(), 1u) << "one limit shared by every group";
    // Slot -1 marks a limit that belongs to no single group; otherwise the slot is the group's
    // index.
    EXPECT_EQ(view.limits[0].slot, -1);
    EXPECT_DOUBLE_EQ(view.limits[0].hardnessHv, 550);
    // Only the two groups whose depth was reached get a mark, so there may be fewer marks than
    // rows.
    ASSERT_EQ(view.marks.size(), 2u);
    EXPECT_EQ(view.marks[1].slot, 1);
    EXPECT_DOUBLE_EQ(view.marks[1].depthUm, 50);

    DepthSettings low;
    low.chdLimitHv = 300;
    // The lowest reading of the first group is 470 HV, so a limit of 300 is not met within the
    // measured range.
    EXPECT_EQ(BuildDepthView(groups, low).rows[0][2], "не достигнута");
}

TEST(DepthView, NitridingLimitsFollowEachGroupsCore) {
    GroopCompare groups;
    groups.AddGroup(std::vector<GroupPoint>{At(50, 900), At(150, 700), At(250, 420), At(350, 400),
                                            At(450, 380)},
                    "Азот 1", false);
    groups.AddGroup(std::vector<GroupPoint>{At(50, 800), At(150, 550), At(250, 300), At(350, 300),
                                            At(450, 300)},
                    "Азот 2", false);
    DepthSettings nhd;
    nhd.method = DepthMethod::Nhd;
    // Group 1 falls from 700 at 150 to 420 at 250, so 450 HV lies at 150 + 100 * 250 / 280 =
    // 239.3. Group 2 falls from 550 to 300 over the same span, so 350 HV lies at 150 + 100 * 200 /
    // 250 = 230. Millimetres are rounded to two decimals, micrometres to whole numbers.
    DepthView view = BuildDepthView(groups, nhd);
    // Cores 400 and 300 HV: limits 450 and 350 HV.
    EXPECT_EQ(view.rows[0], (QStringList{"Азот 1", "450,0", "0,24", "239", ""}));
    EXPECT_EQ(view.rows[1], (QStringList{"Азот 2", "350,0", "0,23", "230", ""}));
    ASSERT_EQ(view.limits.size(), 2u);
    EXPECT_EQ(view.limits[1].slot, 1);
    EXPECT_DOUBLE_EQ(view.limits[1].hardnessHv, 350);

    nhd.coreHardnessHv = 350;  // typed: one limit for both
    view = BuildDepthView(groups, nhd);
    ASSERT_EQ(view.limits.size(), 1u);
    EXPECT_EQ(view.limits[0].slot, -1);
    // The typed core of 350 replaces the group's own 300, so the limit becomes 350 + 50 = 400.
    EXPECT_EQ(view.rows[1][1], "400,0");

    nhd.coreHardnessHv = std::numeric_limits<float>::quiet_NaN();
    view = BuildDepthView(groups, nhd);
    EXPECT_TRUE(view.limits.empty());
    // Without a limit the group keeps its row, with a blank limit cell and the reason in the depth
    // column.
    EXPECT_EQ(view.rows[0], (QStringList{"Азот 1", "", "граница не задана", "", ""}));
}

// The heading spells out the calculation where there is one. NHD without a typed core cannot show
// a single number, as each group has its own, so it names the rule and the point count instead.
TEST(DepthView, HeadingNamesTheMethodAndItsLimit) {
    DepthSettings s;
    EXPECT_EQ(DepthHeading(s), "Глубина упрочнения CHD, граница 550,0 HV");
    s.method = DepthMethod::Shd;
    EXPECT_EQ(DepthHeading(s), "Глубина упрочнения SHD, граница 0,8 × 600,0 = 480,0 HV");
    s.method = DepthMethod::Nhd;
    EXPECT_EQ(DepthHeading(s),
              "Глубина упрочнения NHD, граница: твёрдость сердцевины + 50 HV "
              "(сердцевина — среднее последних точек группы: 3)");
    s.coreHardnessHv = 320;
    EXPECT_EQ(DepthHeading(s), "Глубина упрочнения NHD, граница 320,0 + 50 = 370,0 HV");
    s.method = DepthMethod::Custom;
    s.customLimitHv = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(DepthHeading(s), "Глубина упрочнения, граница не задана");
}

TEST(DepthSettingsFile, RoundTripAndDefaultsForMissingOrDamagedFiles) {
    TempAppFolder folder;
    QDir().mkpath(folder.File("Config"));
    const QString path = folder.File("Config/Depth.cfg");
    EXPECT_EQ(ReadDepthSettings(path), DepthSettings()) << "missing";

    // Method, CHD limit, surface hardness, core points and core hardness all differ from their
    // defaults, so losing one of them in the round trip would show. The value 640.5 is exact in a
    // float, which suits the equality check.
    DepthSettings s;
    s.method = DepthMethod::Nhd;
    s.chdLimitHv = 513;
    s.surfaceHardnessHv = 640.5f;
    s.corePoints = 5;
    s.coreHardnessHv = 310;
    s.customLimitHv = 420;
    ASSERT_TRUE(WriteDepthSettings(path, s));
    EXPECT_EQ(folder.Read("Config/Depth.cfg").size(), kDepthSettingsBytes);
    EXPECT_EQ(ReadDepthSettings(path), s);

    // A file of the wrong length is rejected whole, whether cut to 20 bytes or one byte too long;
    // nothing from it is mixed with the defaults.
    folder.Write("Config/Depth.cfg", EncodeDepthSettings(s).left(20));
    EXPECT_EQ(ReadDepthSettings(path), DepthSettings()) << "short";
    folder.Write("Config/Depth.cfg", EncodeDepthSettings(s) + QByteArray(1, '\0'));
    EXPECT_EQ(ReadDepthSettings(path), DepthSettings()) << "long";

    // Each field out of its range falls back to its own default; the sound ones are kept.
    DepthSettings bad = s;
    bad.chdLimitHv = std::numeric_limits<float>::infinity();
    bad.corePoints = 0;
    bad.coreHardnessHv = -1;
    QByteArray bytes = EncodeDepthSettings(bad);
    bytes[0] = 7;  // no such method
    // Method, CHD limit, core points and core hardness return to defaults, while the surface
    // hardness of 640.5 and own limit of 420 survive from the same bytes.
    DepthSettings expected = s;
    expected.method = DepthMethod::Chd;
    expected.chdLimitHv = 550;
    expected.corePoints = 3;
    expected.coreHardnessHv = 0;
    EXPECT_EQ(DecodeDepthSettings(bytes), expected);
}

TEST(DepthSettingsFile, AFailedWriteSaysWhyAndKeepsTheOldFile) {
    TempAppFolder folder;
    QDir().mkpath(folder.File("Config"));
    const QString path = folder.File("Config/Depth.cfg");
    DepthSettings s;
    s.chdLimitHv = 600;
    ASSERT_TRUE(WriteDepthSettings(path, s));
    // Created only after the first write has succeeded, so that there is an old file to keep. It
    // lives until the end of the test.
    const FailingDisk disk("Depth.cfg");
    DepthSettings other;
    other.method = DepthMethod::Shd;
    const FileStatus st = WriteDepthSettings(path, other);
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.reason.isEmpty());
    // The CHD limit of 600 is not the default 550, so this tells the kept file apart from one that
    // was lost and read back as defaults.
    EXPECT_EQ(ReadDepthSettings(path), s);
}
