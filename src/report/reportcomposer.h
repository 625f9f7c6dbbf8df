#pragma once

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "particulars.h"

class DocxDocument;
class QAbstractItemModel;

// The sections and texts chosen in the report options dialog; the defaults are the dialog's.
struct ReportOptions {
    bool title = true;                                   // c1
    QString titleText = QStringLiteral("ГОСТ 9450-76");  // e1
    bool particulars = true;                             // CheckParticulars
    QString durationText = QStringLiteral("15");         // e2, seconds
    bool image = true;                                   // CheckImage
    bool results = true;                                 // c2
    bool statistics = true;                              // c3
    bool histogram = true;                               // c4
    bool graph = false;                                  // c5
    bool conclusion = true;                              // c6
    bool groupData = false;                              // CheckBoxDataGroop
    bool groupChart = false;                             // CheckBoxGraphGroop
    bool signature = false;                              // c7
    QString signatureText;                               // e3
};

// What the report reads from the rest of the program at the moment it is made.
struct ReportSources {
    int toolMode = -1;
    double micrometresPerPixel = 0;  // of the selected scale; 0 without scales
    double loadKgf = 0;              // the selected load
    QString scaleName;               // the selected scale
    // The particulars of the test and the day of the report, for the section after the title.
    TestParticulars particulars;
    QDate date;
    float meanHardness = 0;
    QString ballDiameter;  // the selected ball (Brinell)
    // The conversion bar.
    bool convert = false;
    int convertIndex = 0;
    QString convertScaleName;
    // The image list: its number of entries, the text of the selected entry (none selected:
    // nullopt) and the picture shown in the image area.
    int imageEntries = 0;
    std::optional<QString> selectedImage;
    QImage shownImage;
    // The JPEG file the shown picture was decoded from, as it stands on disk, when the picture
    // is that file unchanged; empty otherwise (the picture is encoded for the report).
    QByteArray shownImageJpeg;
    // The tables as grids, fixed row and column included.
    std::vector<QStringList> resultsGrid;
    std::vector<QStringList> statisticsGrid;
    std::vector<QStringList> groupGrid;
    // The hardening depth of each group (header row first) and the method with its limit; written
    // after the group table when it has a row of a group.
    std::vector<QStringList> depthGrid;
    QString depthHeading;
    bool groupTableVisible = false;
    bool groupChartVisible = false;
    // The charts drawn on white, asked for only when their section is written.
    std::function<QImage()> histogram;
    std::function<QImage()> graph;
    std::function<QImage()> groupChart;
};

// The conclusion line without its paragraph mark, or the reason it cannot be made (a load
// duration that is not a whole number when the line needs it).
struct ConclusionLine {
    QString text;
    QString error;
};
ConclusionLine MakeConclusionLine(const ReportOptions& options, const ReportSources& sources);

// The lines of the section "Сведения об испытании": the filled particulars, the date, the load and
// the scale with its micrometres per pixel (those known). Empty when no particular is filled.
QStringList ParticularsSection(const ReportSources& sources);

// Writes the report into the document in its order; `progress` hears 0..100. Returns the reason
// when the report stops part-way (the document holds what was written until then).
std::optional<QString> ComposeReport(DocxDocument& document, const ReportOptions& options,
                                     const ReportSources& sources,
                                     const std::function<void(int)>& progress = {});

// The cells of a table model as a grid: the column headers as the first row, then the rows; only
// the first `columns` columns when that is not negative.
std::vector<QStringList> GridFromModel(const QAbstractItemModel& model, int columns = -1);

// The name of a new report in `folder`: "Автоотчёт Kelvane.docx", or "Автоотчёт Kelvane (2).docx"
// and so on when the name is taken.
QString FreeReportPath(const QString& folder);

// Saves the document's bytes as a new report file in `folder`, never replacing a file: written
// under a temporary name and renamed at the end, so no half-written report is left. The path
// written, or the reason it could not be.
struct SavedReport {
    QString path;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
SavedReport SaveReportFile(const QString& folder, const QByteArray& bytes);

inline const QString kReportCaption = QStringLiteral("Автоотчёт Kelvane");
