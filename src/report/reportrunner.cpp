/*
 * Carries a report from the gathered sources to an opened file: compose, pack, save, open.
 * MakeReport runs these steps in order under a progress bar, and a failure in one of the first
 * three ends the run with a message and an empty path.
 */
#include "reportrunner.h"

#include <QDir>
#include <QPainter>
#include <QProgressDialog>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include "docxdocument.h"
#include "prompter.h"
#include "serieschart.h"

QImage ChartPictureOnWhite(QChartView& view) {
    QSize size = view.size();
    // One side that is too small replaces both: 300 x 100 becomes 640 x 400, not 300 x 400.
    if (size.width() < 200 || size.height() < 150) size = QSize(640, 400);
    return RenderChartOnWhite(view, size);
}

QString MakeReport(const ReportOptions& options, const ReportSources& sources,
                   const QString& folder, Prompter& prompter,
                   const std::function<bool(const QUrl&)>& open, QWidget* parent) {
    // ComposeReport reports 0 to 100; packing and saving take the bar on to 105 and 110. The null
    // label leaves out the cancel button.
    QProgressDialog progress(QStringLiteral("Создание отчёта..."), QString(), 0, 110, parent);
    progress.setWindowTitle(QStringLiteral("Отчёт"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // The bar is closed by hand on each path below, before a message appears, so the two are never
    // on screen together.
    progress.setAutoClose(false);
    progress.setValue(0);

    DocxDocument document(kReportCaption);
    const std::optional<QString> stopped =
        ComposeReport(document, options, sources, [&](int percent) { progress.setValue(percent); });
    if (stopped) {
        progress.close();
        prompter.Error(*stopped);
        return {};
    }
    QString why;
    const std::optional<QByteArray> bytes = document.Package(&why);
    progress.setValue(105);
    if (!bytes) {
        progress.close();
        prompter.Error(QStringLiteral("Отчёт не удалось собрать: %1").arg(why));
        return {};
    }
    const SavedReport saved = SaveReportFile(folder, *bytes);
    progress.setValue(110);
    progress.close();
    if (!saved.ok()) {
        prompter.Error(QStringLiteral("Не удалось записать файл «%1»: %2.")
                           .arg(QDir::toNativeSeparators(saved.path), saved.error));
        return {};
    }
    // An empty `open` counts as a failure to open. The report is on disk by then, so the message
    // is shown but the path is still returned.
    if (!open || !open(QUrl::fromLocalFile(saved.path))) {
        prompter.Error(QStringLiteral("Отчёт сохранён в файле «%1», но открыть его не удалось: "
                                      "нет программы для документов Word.")
                           .arg(QDir::toNativeSeparators(saved.path)));
    }
    return saved.path;
}
