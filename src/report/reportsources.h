#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "reportcomposer.h"

class DataPage;
class GroupsPage;
struct LoadTable;
struct ScaleTable;

// The image list of the measuring page as a report shows it: its number of entries, the text of
// the selected entry (none selected: nullopt) and the picture shown in the image area.
struct ReportImages {
    int entries = 0;
    std::optional<QString> selected;
    QImage shown;
    // The JPEG file `shown` was decoded from, as it stands, while the picture is that file
    // unchanged; empty otherwise.
    QByteArray shownJpeg;
};

// What the report of a tool mode shows: the selected scale and load (0 when none is selected), the
// selected ball, the measuring page's images and what the data and groups pages hand over. The
// charts are drawn on white only when the report asks for them; the pages outlive the report.
ReportSources GatherReportSources(int toolMode, const ScaleTable& scales, const LoadTable& loads,
                                  const QString& ballDiameter, const ReportImages& images,
                                  const DataPage& data, const GroupsPage& groups);
