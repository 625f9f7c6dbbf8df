/*
 * Checks what a GroopCompare turns into: table text from BuildGroupTable, eight chart series from
 * BuildGroupSeries, and control states from GroupControlsFor. Groups are added in a fixed order,
 * and that order decides both the table column and the series index. Table and chart merge points
 * at one distance into their mean, and one test holds the chart against DepthProfile so that a
 * drawn curve matches the profile the depth is calculated from.
 */
#include "groupsview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hardeningdepth.h"
#include "qtprinters.h"

namespace {

// GroupPoint takes hardness before distance, so this helper swaps its arguments to let the tests
// read as distance, then hardness. The last two fields stay zero.
GroupPoint At(float x, float hv) { return {hv, x, 0, 0}; }

}  // namespace

TEST(GroupTable, OneRowPerDistinctDistanceWithEmptyCellsWhereAGroupHasNoPoint) {
    GroopCompare groups;
    groups.AddGroup(std::vector<GroupPoint>{At(0, 200), At(100, 210), At(200, 220)}, "Первая",
                    false);
    // The points are given as 300 before 100, yet the rows come out ascending. The reading 180.25
    // shows as 180,3: one decimal, a decimal comma, and the half rounded up.
    groups.AddGroup(std::vector<GroupPoint>{At(300, 180.25f), At(100, 190)}, "Вторая", true);
    // A group with no points still gets a column, blank in each row, so column positions keep
    // matching group positions.
    groups.AddGroup({}, "Пустая", false);

    const GroupTableView table = BuildGroupTable(groups);
    EXPECT_EQ(table.headers, (QStringList{"", "Первая", "Вторая", "Пустая"}));
    const std::vector<QStringList> rows = {
        {"0", "200,0", "", ""},
        {"100", "210,0", "190,0", ""},
        {"200", "220,0", "", ""},
        {"300", "", "180,3", ""},
    };
    EXPECT_EQ(table.rows, rows);
}

TEST(GroupTable, DistancesFromFilesNeedNotBeWholeOrDistinct) {
    GroopCompare groups;
    groups.AddGroup(std::vector<GroupPoint>{At(50.5f, 1), At(-20, 2), At(50.5f, 3), At(50.25f, 4),
                                            At(std::numeric_limits<float>::quiet_NaN(), 5)},
                    "g", false);
    const GroupTableView table = BuildGroupTable(groups);
    // Two points at one distance show their mean; rows show distances truncated, so 50.25 and 50.5
    // are two rows labelled 50; a distance that is not a number sorts last.
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0], (QStringList{"-20", "2,0"}));
    EXPECT_EQ(table.rows[1], (QStringList{"50", "4,0"}));
    // Readings 1 and 3 at 50.5 give 2,0. The row stays apart from 50.25 because grouping compares
    // the full distance, not the printed label.
    EXPECT_EQ(table.rows[2], (QStringList{"50", "2,0"}));
    // Only the reading is compared, so the label shown for a NaN distance is left open.
    EXPECT_EQ(table.rows[3][1], "5,0");
}

TEST(GroupTable, NoGroupLeavesOnlyTheCorner) {
    const GroupTableView table = BuildGroupTable(GroopCompare());
    EXPECT_EQ(table.headers, QStringList{""});
    EXPECT_TRUE(table.rows.empty());
}

TEST(GroupChart, EightSeriesWithTheirOwnLook) {
    // The look belongs to the series index, not to the group placed there, so slots without a
    // group are compared too.
    const struct {
        QColor colour;
        PointShape shape;
    } expected[] = {
        {QColor(255, 0, 0), PointShape::Rectangle},
        {QColor(0, 128, 0), PointShape::Circle},
        {QColor(128, 255, 0), PointShape::Triangle},
        {QColor(0, 0, 255), PointShape::DownTriangle},
        {QColor(255, 128, 0), PointShape::Cross},
        {QColor(128, 128, 128), PointShape::DiagonalCross},
        {QColor(255, 0, 255), PointShape::Star},
        {QColor(0, 64, 0), PointShape::Diamond},
    };
    GroopCompare groups;
    groups.AddGroup(std::vector<GroupPoint>{At(200, 3), At(0, 1), At(100, 2), At(0, 4)}, "Обычная",
                    false);
    groups.AddGroup(std::vector<GroupPoint>{At(0, 5)}, "Эталонная", true);

    const auto series = BuildGroupSeries(groups);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(series[k].style.colour, expected[k].colour);
        EXPECT_EQ(series[k].style.shape, expected[k].shape);
        // Two groups were added, so slots 0 and 1 enter the legend while slots 2 to 7 keep their
        // look but hold no points.
        EXPECT_EQ(series[k].inLegend, k < 2);
        if (k >= 2) {
            EXPECT_TRUE(series[k].points.empty());
        }
    }
    EXPECT_EQ(series[0].title, "Обычная");
    EXPECT_EQ(series[1].title, "Эталонная");
    EXPECT_EQ(series[1].lineWidth, 3 * series[0].lineWidth) << "a reference group is drawn wider";

    // Ascending x; points of equal x are drawn as one at their mean.
    std::vector<std::pair<float, float>> xy;
    for (const ChartPoint& p : series[0].points) xy.emplace_back(p.x, p.y);
    // Two readings share x = 0, hardness 1 and 4, so four input points become three and the first
    // is drawn at 2.5.
    EXPECT_EQ(xy, (std::vector<std::pair<float, float>>{{0, 2.5f}, {100, 2}, {200, 3}}));
    EXPECT_EQ(series[0].points[1].label, "100");
}

TEST(GroupTableAndChart, PointsAtOneDistanceShowTheMeanTheDepthIsReadFrom) {
    GroopCompare groups;
    groups.AddGroup(
        std::vector<GroupPoint>{At(0, 800), At(100, 700), At(100, 500), At(200, 450), At(100, 300)},
        "Три отпечатка на 100 мкм", false);
    groups.AddGroup(std::vector<GroupPoint>{At(100, 610), At(100, 615.5f)}, "Два", false);

    const GroupTableView table = BuildGroupTable(groups);
    // At 100 the first group averages 700, 500 and 300 to 500; the second averages 610 and 615.5
    // to 612.75, shown as 612,8.
    const std::vector<QStringList> rows = {
        {"0", "800,0", ""},
        {"100", "500,0", "612,8"},
        {"200", "450,0", ""},
    };
    EXPECT_EQ(table.rows, rows);

    const auto series = BuildGroupSeries(groups);
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const std::vector<ProfilePoint> profile = DepthProfile(groups.Group(g).Points);
        ASSERT_EQ(series[g].points.size(), profile.size());
        for (size_t i = 0; i < profile.size(); ++i) {
            // The cast brings the profile value to the chart's float precision, which makes an
            // exact comparison possible.
            EXPECT_EQ(series[g].points[i].x, float(profile[i].distanceUm));
            EXPECT_EQ(series[g].points[i].y, float(profile[i].hardnessHv));
        }
    }
    EXPECT_EQ(series[0].points[1].y, 500.0f);
}

TEST(GroupPage, ControlsFollowTheNumberOfGroups) {
    const struct {
        int groups;
        // Eight groups use up the eight series, so loading stops there. Content, delete and clear
        // need at least one group, even one without points.
        bool load, content;
    } cases[] = {{0, true, false}, {1, true, true}, {7, true, true}, {8, false, true}};
    for (const auto& c : cases) {
        GroopCompare groups;
        for (int i = 0; i < c.groups; ++i) groups.AddGroup({}, "g", false);
        const GroupControls controls = GroupControlsFor(groups);
        EXPECT_EQ(controls.loadEnabled, c.load) << c.groups;
        EXPECT_EQ(controls.contentVisible, c.content) << c.groups;
        EXPECT_EQ(controls.deleteEnabled, c.content) << c.groups;
        EXPECT_EQ(controls.clearEnabled, c.content) << c.groups;
    }
}
