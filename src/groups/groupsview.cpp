/*
 * Turns the stored groups into plain data for a table, a set of chart series and the enabled state
 * of controls, drawing nothing itself. The table and the series both pass each group's points
 * through MeanProfile, so they show the same means for repeated distances. Distances are narrowed
 * to float before they are compared or shown, and the local ordering helpers keep NaN distances
 * sortable and searchable.
 */
#include "groupsview.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "hardeningdepth.h"
#include "numberformat.h"

namespace {

// Ascending with every NaN last: a strict weak order even for distances read from a damaged file.
bool DistanceBefore(float a, float b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Two NaNs count as the same distance here, which == would deny; without that, each group's NaN
// would get a row of its own.
bool SameDistance(float a, float b) { return !DistanceBefore(a, b) && !DistanceBefore(b, a); }

// The shortest text that reads back as the value, with the locale's decimal separator.
QString DistanceLabel(float x) {
    QString text = QString::number(double(x), 'g', QLocale::FloatingPointShortest);
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

}  // namespace

GroupTableView BuildGroupTable(const GroopCompare& groups) {
    GroupTableView view;
    view.headers << QString();
    std::vector<std::vector<ProfilePoint>> profiles;
    profiles.reserve(size_t(groups.GroupCount()));
    std::vector<float> distances;
    for (const GroupRecord& group : groups.Groups()) {
        view.headers << group.Name;
        profiles.push_back(MeanProfile(group.Points));
        for (const ProfilePoint& point : profiles.back())
            distances.push_back(float(point.distanceUm));
    }
    // Sorting has to come first, since unique drops only neighbouring duplicates and lower_bound
    // below needs the same order. Groups at 50, 100 and 100, 150 give the rows 50, 100, 150.
    std::sort(distances.begin(), distances.end(), DistanceBefore);
    distances.erase(std::unique(distances.begin(), distances.end(), SameDistance), distances.end());

    const int columns = groups.GroupCount() + 1;
    view.rows.reserve(distances.size());
    for (float d : distances) {
        QStringList row;
        row.reserve(columns);
        row << FormatNumber(d, 0);
        // Cells start empty, so a group without a reading at this distance leaves a blank rather
        // than a zero.
        for (int c = 1; c < columns; ++c) row << QString();
        view.rows.push_back(std::move(row));
    }
    for (size_t g = 0; g < profiles.size(); ++g) {
        for (const ProfilePoint& point : profiles[g]) {
            // The search always hits an equal entry, because every profile distance was put into
            // the list above with the same conversion to float.
            const auto it = std::lower_bound(distances.begin(), distances.end(),
                                             float(point.distanceUm), DistanceBefore);
            view.rows[size_t(it - distances.begin())][int(g) + 1] =
                FormatNumber(float(point.hardnessHv), -1);
        }
    }
    return view;
}

const std::array<SeriesStyle, kGroupSeriesCount>& GroupSeriesStyles() {
    // Built once on the first call and kept, so the returned reference stays valid for callers.
    static const std::array<SeriesStyle, kGroupSeriesCount> styles = {{
        {QColor(255, 0, 0), PointShape::Rectangle},
        {QColor(0, 128, 0), PointShape::Circle},
        {QColor(128, 255, 0), PointShape::Triangle},
        {QColor(0, 0, 255), PointShape::DownTriangle},
        {QColor(255, 128, 0), PointShape::Cross},
        {QColor(128, 128, 128), PointShape::DiagonalCross},
        {QColor(255, 0, 255), PointShape::Star},
        {QColor(0, 64, 0), PointShape::Diamond},
    }};
    return styles;
}

std::array<GroupSeriesView, kGroupSeriesCount> BuildGroupSeries(const GroopCompare& groups) {
    std::array<GroupSeriesView, kGroupSeriesCount> series;
    for (int k = 0; k < kGroupSeriesCount; ++k) {
        GroupSeriesView& view = series[size_t(k)];
        view.style = GroupSeriesStyles()[size_t(k)];
        // Slots past the last group keep their style but stay without points and out of the
        // legend.
        if (k >= groups.GroupCount()) continue;
        const GroupRecord& group = groups.Group(k);
        view.inLegend = true;
        view.title = group.Name;
        view.lineWidth = group.IsReference ? kReferenceLineWidth : kGroupLineWidth;
        const std::vector<ProfilePoint> profile = MeanProfile(group.Points);
        view.points.reserve(profile.size());
        for (const ProfilePoint& point : profile) {
            const float x = float(point.distanceUm);
            view.points.push_back({x, float(point.hardnessHv), DistanceLabel(x)});
        }
    }
    return series;
}

GroupControls GroupControlsFor(const GroopCompare& groups) {
    const bool any = groups.GroupCount() > 0;
    // The order follows the fields of GroupControls: load, content, delete, clear. An empty
    // collection gives true, false, false, false.
    return {groups.GroupCount() < GroopCompare::kMaxGroups, any, any, any};
}
