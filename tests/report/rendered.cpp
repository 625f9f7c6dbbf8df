/*
 * Runs external command-line tools to turn a DOCX file into a PDF and to read the PDF's text and
 * pictures back. The tools are started through Run, which returns their combined output for the
 * callers to interpret. ConvertToPdf comes first, and the path it returns is what the PDF readers
 * take.
 */
#include "rendered.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A program that can't be started, runs out of time, crashes or exits with a nonzero code leaves
// `ok` false; whatever it printed is still returned.
QString Run(const QString& program, const QStringList& arguments, int timeoutMs, bool* ok) {
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    // After a timeout the process is still alive; it is killed and waited for before QProcess is
    // destroyed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()) +
           QString::fromUtf8(process.readAllStandardError());
}

}  // namespace

bool HaveWordProcessor() { return !QStandardPaths::findExecutable("soffice").isEmpty(); }

std::optional<QString> ConvertToPdf(const QString& docx, const QString& workFolder,
                                    QString* error) {
    const QString profile = QDir(workFolder).filePath("lo-profile");
    const QString out = QDir(workFolder).filePath("pdf");
    QDir().mkpath(out);
    bool ok = false;
    const QString output =
        Run("soffice",
            {"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(), "--headless",
             "--norestore", "--convert-to", "pdf", "--outdir", out, docx},
            240000, &ok);
    // The converter names the PDF after the document, minus the last extension. A successful exit
    // without that file still counts as a failure.
    const QString pdf = QDir(out).filePath(QFileInfo(docx).completeBaseName() + ".pdf");
    if (!ok || !QFileInfo::exists(pdf)) {
        if (error) *error = output;
        return std::nullopt;
    }
    return pdf;
}

QString PdfText(const QString& pdf) {
    bool ok = false;
    return Run("pdftotext", {"-layout", pdf, "-"}, 60000, &ok);
}

int PdfImageCount(const QString& pdf) {
    bool ok = false;
    const QString list = Run("pdfimages", {"-list", pdf}, 60000, &ok);
    int count = 0;
    for (const QString& line : list.split('\n')) {
        // The third column of the listing is the type, so headings and masks don't match "image".
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() > 2 && fields[2] == "image") ++count;
    }
    return count;
}

std::optional<QString> FirstOutOfOrder(const QString& text, const QStringList& needles) {
    qsizetype from = 0;
    for (const QString& needle : needles) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0) return needle;
        // The search goes on behind the match, so a needle listed twice must occur twice.
        from = at + needle.size();
    }
    return std::nullopt;
}
