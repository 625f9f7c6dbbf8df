/*
 * Collects what a report needs from the tables, the measuring page's images and the data and
 * groups pages into one ReportSources. Table contents are copied as text at once, whereas charts
 * are passed on as functions that render when called. A chart therefore shows its state at
 * rendering time, and its view has to exist until then.
 */
#include "reportsources.h"

#include <QtCharts/QChartView>

#include "datapage.h"
#include "groupspage.h"
#include "loadtables.h"
#include "reportrunner.h"

ReportSources GatherReportSources(int toolMode, const ScaleTable& scales, const LoadTable& loads,
                                  const QString& ballDiameter, const ReportImages& images,
                                  const DataPage& data, const GroupsPage& groups) {
    ReportSources sources;
    sources.toolMode = toolMode;
    // An index outside the table leaves the scale at zero with no name, and ParticularsSection
    // then omits its line.
    if (scales.count > 0 && scales.selectedIndex >= 0 && scales.selectedIndex < scales.count) {
        sources.micrometresPerPixel = scales.entries[scales.selectedIndex].micrometresPerPixel;
        sources.scaleName = scales.entries[scales.selectedIndex].name;
    }
    sources.date = QDate::currentDate();
    // The same guard for the load: without a valid selection it stays 0.
    if (loads.count > 0 && loads.selectedIndex >= 0 && loads.selectedIndex < loads.count)
        sources.loadKgf = loads.loads[loads.selectedIndex];
    sources.ballDiameter = ballDiameter;
    sources.imageEntries = images.entries;
    sources.selectedImage = images.selected;
    sources.shownImage = images.shown;
    sources.shownImageJpeg = images.shownJpeg;

    const DataReportPart measured = data.ReportPart();
    sources.meanHardness = measured.meanHardness;
    sources.convert = measured.convert;
    sources.convertIndex = measured.convertIndex;
    sources.convertScaleName = measured.convertScaleName;
    // The journal columns ("Подробно") stay out of the report.
    sources.resultsGrid = GridFromModel(*measured.results, measured.resultColumns);
    // No column limit here, so the whole model is taken.
    sources.statisticsGrid = GridFromModel(*measured.statistics);
    // The view pointer itself is copied into the function. Capturing `measured` by reference would
    // leave it dangling, as that local is gone once this function returns.
    sources.histogram = [chart = measured.histogram] { return ChartPictureOnWhite(*chart); };
    sources.graph = [chart = measured.graph] { return ChartPictureOnWhite(*chart); };

    const GroupsReportPart grouped = groups.ReportPart();
    sources.groupGrid = GridFromModel(*grouped.groups);
    // Holds at least the header row, which is why ComposeReport tests for more than one row.
    sources.depthGrid = GridFromModel(*grouped.depth);
    sources.depthHeading = grouped.depthHeading;
    // The grids are filled even when the page hides its table or chart; these flags decide whether
    // they are printed.
    sources.groupTableVisible = grouped.tableShown;
    sources.groupChartVisible = grouped.chartShown;
    sources.groupChart = [chart = grouped.chart] { return ChartPictureOnWhite(*chart); };
    return sources;
}
