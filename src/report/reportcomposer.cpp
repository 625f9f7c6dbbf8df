/*
 * Turns a snapshot of the program's data into a Word report and puts the packed bytes on disk
 * under a new name. ComposeReport goes through the sections in a fixed order, writes the chosen
 * ones through DocxDocument and takes texts from ParticularsSection and MakeConclusionLine. It can
 * stop part-way with a reason, so its result has to be checked before the document is packed.
 * GridFromModel flattens table models into the text grids that the sections print. SaveReportFile
 * gets candidate names from FreeReportPath and tries again when a name is taken in the meantime.
 */
#include "reportcomposer.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "docxdocument.h"
#include "filestore.h"
#include "numberformat.h"
#include "toolmode.h"

namespace {

// The whole trimmed text has to be a number: " 20 " gives 20, while "15.5" and "15 s" give
// nullopt.
std::optional<int> WholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// Builds the line as the hardness symbol, then load and duration, then the mean. A converted value
// carries neither load nor duration, so in that case the duration text is not even checked.
ConclusionLine MakeConclusionLine(const ReportOptions& options, const ReportSources& sources) {
    ConclusionLine line;
    QString text = QStringLiteral("Результат: H");
    // The conversion bar belongs to the square pyramid: only its mean can be converted.
    const bool converted = sources.toolMode == kToolQuadratic && sources.convert;
    // Each case completes the "H" already in the text; an unknown tool mode leaves it bare.
    switch (sources.toolMode) {
        case kToolQuadratic:
            text += QStringLiteral("V ");
            // With the conversion on, index 0 keeps "HV", while a higher index replaces the whole
            // text, "H" included, with the name of the scale.
            if (sources.convertIndex > 0 && converted)
                text =
                    QStringLiteral("Результат: ") + sources.convertScaleName + QStringLiteral(" ");
            break;
        case kToolTriangular:
            text += QStringLiteral("тр ");
            break;
        case kToolRhombic:
            text += QStringLiteral("ромб ");
            break;
        case kToolBiCylindric:
            text += QStringLiteral("бц ");
            break;
        case kToolBrinell:
            // The ball diameter stands before the load, with the slash between them: "HB ",
            // diameter, "/", load.
            text += QStringLiteral("B ") + sources.ballDiameter + QStringLiteral("/");
            break;
        default:
            break;
    }
    if (!converted) {
        text += FormatFixed(sources.loadKgf, 3);
        const std::optional<int> seconds = WholeNumber(options.durationText);
        // The duration has to be a number even when it is too short to be printed, so a wrong
        // entry is reported instead of being dropped silently.
        if (!seconds) {
            line.error =
                QStringLiteral("«%1» не является целым числом секунд").arg(options.durationText);
            return line;
        }
        // Durations up to 15 s are left out: "15" adds nothing and "20" adds "/20" after the load.
        if (*seconds > 15) text += QStringLiteral("/") + options.durationText.trimmed();
    }
    text += QStringLiteral(" ") + FormatNumber(sources.meanHardness, -1);
    line.text = text;
    return line;
}

QStringList ParticularsSection(const ReportSources& sources) {
    QStringList lines;
    for (const ParticularLine& line : ParticularLines(sources.particulars))
        lines << line.label + QStringLiteral(": ") + line.value;
    // Date, load and scale only accompany the particulars. With none of those filled in, the
    // section is dropped even if the other values are known.
    if (lines.isEmpty()) return lines;
    if (sources.date.isValid())
        lines << QStringLiteral("Дата: ") + sources.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (sources.loadKgf > 0)
        lines << QStringLiteral("Нагрузка: ") + FormatFixed(sources.loadKgf, 3) +
                     QStringLiteral(" кгс");
    // Zero means that no scale is selected, so there is nothing to state.
    if (sources.micrometresPerPixel > 0) {
        QString scale = QStringLiteral("Шкала: ");
        if (!sources.scaleName.isEmpty()) scale += sources.scaleName + QStringLiteral(", ");
        scale +=
            FormatNumber(float(sources.micrometresPerPixel), -1) + QStringLiteral(" мкм/пиксель");
        lines << scale;
    }
    return lines;
}

// Sections are written straight into `doc` as they are reached, so an early return leaves the
// earlier ones in place. The progress steps are reported whether or not their section is chosen,
// and 100 is reached only when nothing stopped the report.
std::optional<QString> ComposeReport(DocxDocument& doc, const ReportOptions& options,
                                     const ReportSources& sources,
                                     const std::function<void(int)>& progress) {
    auto step = [&](int percent) {
        if (progress) progress(percent);
    };
    constexpr int kLeft = DocxDocument::AlignLeft;
    constexpr int kCentre = DocxDocument::AlignCentre;
    constexpr int kRight = DocxDocument::AlignRight;
    // Pictures and tables are numbered separately and only as they are written. With the image and
    // the histogram chosen they are pictures 1 and 2; without the image the histogram is picture
    // 1.
    int pictures = 0;
    int tables = 0;

    step(0);
    if (options.title) {
        doc.WriteParagraph(options.titleText + QStringLiteral("\n"), 20, true, true, false,
                           kCentre);
        doc.WriteParagraph(QStringLiteral("Метод восстановленного отпечатка."), 14, true, false,
                           false, kCentre);
        doc.AddEmptyParagraphs(2);
    }
    if (options.particulars) {
        // The heading is written only when there are lines to go under it.
        if (const QStringList lines = ParticularsSection(sources); !lines.isEmpty()) {
            doc.KeepWithNext(true);
            doc.WriteParagraph(QStringLiteral("Сведения об испытании:\n"), 12, true, false, false,
                               kLeft);
            doc.KeepWithNext(false);
            for (const QString& line : lines)
                doc.WriteParagraph(line + QStringLiteral("\n"), 12, false, false, false, kLeft);
            doc.AddEmptyParagraphs(1);
        }
    }
    step(10);
    // An empty image list skips the section quietly, but a list with nothing selected stops the
    // whole report.
    if (options.image && sources.imageEntries > 0) {
        if (!sources.selectedImage)
            return QStringLiteral("В списке изображений не выбрано ни одно изображение");
        ++pictures;
        // The picture stays on the page of its caption.
        doc.KeepWithNext(true);
        const QString caption =
            doc.InsertImagePicture(pictures, sources.shownImage, *sources.selectedImage, true,
                                   sources.micrometresPerPixel, sources.shownImageJpeg);
        doc.KeepWithNext(false);
        // The caption comes back from the insertion above, so it can only be written after the
        // picture. Keep-with-next is off again by then, otherwise the caption would be tied to
        // what follows it.
        doc.WriteParagraph(caption, 12, false, false, true, kCentre);
        doc.AddEmptyParagraphs(1);
    }
    step(35);
    // A heading stays on the page of what it heads.
    auto tableHeading = [&](const QString& heading, const std::vector<QStringList>& grid) {
        doc.KeepWithNext(true);
        doc.WriteParagraph(heading, 12, true, false, false, kLeft);
        doc.KeepWithNext(false);
        // Counted before the insertion, so the first table gets number 1.
        ++tables;
        doc.InsertGridTable(tables, grid);
    };
    if (options.results)
        tableHeading(QStringLiteral("Результаты промеров:\n"), sources.resultsGrid);
    step(50);
    // The first letter is a Latin capital C, as the report has always had it.
    if (options.statistics) tableHeading(QStringLiteral("Cтатистика:\n"), sources.statisticsGrid);
    // Shared by the histogram, the graph and the group chart, which therefore continue the
    // numbering begun by the specimen image.
    auto chart = [&](const QString& heading, const std::function<QImage()>& render) {
        ++pictures;
        doc.KeepWithNext(true);
        doc.WriteParagraph(heading, 12, true, false, false, kCentre);
        // The empty paragraph is written while keep-with-next is still on; otherwise the page
        // could break between the heading and the chart.
        doc.AddEmptyParagraphs(1);
        doc.KeepWithNext(false);
        // The chart is rendered only here, so unchosen charts cost nothing. Calling an empty
        // std::function would throw, hence the null picture in its place.
        doc.InsertChartPicture(render ? render() : QImage(), pictures, 50);
        doc.AddEmptyParagraphs(1);
    };
    step(55);
    if (options.histogram) chart(QStringLiteral("Гистограмма распределения"), sources.histogram);
    step(70);
    if (options.graph) chart(QStringLiteral("График изменения твердости"), sources.graph);
    step(80);
    if (options.conclusion) {
        const ConclusionLine line = MakeConclusionLine(options, sources);
        // Checked before anything of the conclusion is written; the tables and charts above are in
        // the document already.
        if (!line.error.isEmpty()) return line.error;
        doc.WriteParagraph(line.text, 14, true, false, false, kLeft);
        doc.AddEmptyParagraphs(1);
    }
    // The option alone is not enough: the group table also has to be marked visible in the
    // sources.
    if (options.groupData && sources.groupTableVisible) {
        tableHeading(QStringLiteral("Данные по группам:\n"), sources.groupGrid);
        // The first row is the header, so a grid without groups still has size 1 and gets neither
        // heading nor table.
        if (sources.depthGrid.size() > 1)
            tableHeading(sources.depthHeading + QStringLiteral(":\n"), sources.depthGrid);
    }
    step(90);
    if (options.groupChart && sources.groupChartVisible)
        chart(QStringLiteral("Распределения по группам"), sources.groupChart);
    if (options.signature)
        doc.WriteParagraph(options.signatureText, 12, false, false, true, kRight);
    step(100);
    return std::nullopt;
}

// Takes the display text of the top-level cells, so numbers appear as the model formats them. A
// model with 5 rows gives 6 grid rows, and an empty model still gives the header row.
std::vector<QStringList> GridFromModel(const QAbstractItemModel& model, int firstColumns) {
    std::vector<QStringList> grid;
    const int rows = model.rowCount();
    const int columns =
        firstColumns >= 0 ? std::min(firstColumns, model.columnCount()) : model.columnCount();
    grid.reserve(static_cast<size_t>(rows) + 1);
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    grid.push_back(header);
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(model.data(model.index(r, c), Qt::DisplayRole).toString());
        grid.push_back(row);
    }
    return grid;
}

// Takes the first gap: with the plain name and "(2)" present it returns "(3)", and once the plain
// name is free again it returns that. The answer holds only at the moment of the check, and
// nothing is reserved.
QString FreeReportPath(const QString& folder) {
    const QDir dir(folder);
    QString path = dir.filePath(kReportCaption + QStringLiteral(".docx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(kReportCaption + QStringLiteral(" (%1).docx").arg(n));
    return path;
}

namespace {

// Why the report could not be written into the folder: a missing folder is named, any other
// cause is the file store's reason.
QString WriteFailure(const QString& folder, const FileStatus& status) {
    // Looked at only after a failure, to give a clearer message than the system's reason.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("папка «%1» не существует").arg(QDir::toNativeSeparators(folder));
    return status.reason;
}

}  // namespace

// `path` is filled in on failure as well, so that the message can name the file; only an empty
// `error` means that the report was saved.
SavedReport SaveReportFile(const QString& folder, const QByteArray& bytes) {
    SavedReport saved;
    // A name that no other report takes; the rename below never replaces a file, so a name taken
    // meanwhile moves the report on to the next free one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = FreeReportPath(folder);
        // The temporary file lies beside its target, so the rename stays within one folder.
        const QString partial = path + QStringLiteral(".part");
        if (const FileStatus written = WriteWholeFile(partial, bytes); !written) {
            saved.path = path;
            saved.error = WriteFailure(folder, written);
            return saved;
        }
        const FileStatus renamed = RenameWithoutReplacing(partial, path);
        if (renamed) {
            saved.path = path;
            return saved;
        }
        // Removed on either outcome, since the next attempt writes under a new name and a failed
        // save should leave nothing behind.
        RemoveFile(partial);
        // Only a name clash is worth another attempt; another cause would most likely come back
        // each time.
        if (renamed.code != EEXIST) {
            saved.path = path;
            saved.error = WriteFailure(folder, renamed);
            return saved;
        }
    }
    // After 100 clashes in a row the loop gives up, and the path here serves only the message.
    saved.path = FreeReportPath(folder);
    saved.error = QStringLiteral("нет свободного имени файла");
    return saved;
}
