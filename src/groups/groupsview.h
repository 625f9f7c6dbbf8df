#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "groopcompare.h"

// What the "Группы" page shows of the collection, for the page's widgets to draw.

// The page's table: hardness by distance, one column per group.
struct GroupTableView {
    QStringList headers;            // the empty corner cell, then the name of each group
    std::vector<QStringList> rows;  // per distinct distance, ascending: the distance as an integer,
                                    // then each group's hardness ("0.0") or an empty cell
};

// Every distinct PositionX of every group gives a row. A group with several points at one distance
// shows their mean. Without groups: only the corner cell.
GroupTableView BuildGroupTable(const GroopCompare& groups);

enum class PointShape {
    Rectangle,
    Circle,
    Triangle,
    DownTriangle,
    Cross,
    DiagonalCross,
    Star,
    Diamond
};

inline constexpr int kGroupSeriesCount = GroopCompare::kMaxGroups;
inline constexpr int kReferenceLineWidth = 3;
inline constexpr int kGroupLineWidth = 1;

struct SeriesStyle {
    QColor colour;
    PointShape shape;
};

// The fixed look of series k, which shows group slot k: red rectangles, green circles, ...
const std::array<SeriesStyle, kGroupSeriesCount>& GroupSeriesStyles();

struct ChartPoint {
    float x = 0;  // PositionX, µm
    float y = 0;  // HardnessValue, HV
    QString label;
};

struct GroupSeriesView {
    SeriesStyle style;
    bool inLegend = false;  // false: the series is empty and left out of the legend
    QString title;          // the group name
    int lineWidth = kGroupLineWidth;
    std::vector<ChartPoint> points;  // ascending x; points of equal x as one at their mean
};

std::array<GroupSeriesView, kGroupSeriesCount> BuildGroupSeries(const GroopCompare& groups);

inline const QString kGroupChartDistanceTitle = QStringLiteral("Шаг, мкм");
inline const QString kGroupChartHardnessTitle = QStringLiteral("HV");

// Which of the page's controls are available.
struct GroupControls {
    bool loadEnabled = true;      // "Загрузить группу": fewer than eight groups
    bool contentVisible = false;  // chart and table: at least one group
    bool deleteEnabled = false;   // "Удалить группу"
    bool clearEnabled = false;    // "Очистить"
};

GroupControls GroupControlsFor(const GroopCompare& groups);
