// Exporting 100,000 square-pyramid results to CSV: DataPage's "Экспорт в CSV…" from the click to
// the file on disk (reading the database and its journal, the table, the statistics, the text, the
// safe write with its sync) against writing the same bytes with one fwrite and an fsync (and with
// the fwrite alone). Printed for a database without a journal and for one whose every record has
// its journal line. Never fails on timing.

#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "appfolder.h"
#include "benchutil.h"
#include "csvexport.h"
#include "database.h"
#include "datapage.h"
#include "filestore.h"
#include "journal.h"
#include "records.h"

namespace {

// Puts a database of encoded sample records into a temporary folder, then drives a real DataPage
// through its export click, with a chooser that supplies the path in place of a dialog. Run does
// the measuring and is called twice on the same page and output path, before and after the journal
// is written. It first times whole exports beside plain writes of the bytes they produced, then
// calls the stages directly, each fed by the result of the one before. The database has to be on
// disk before the first call.
constexpr int kRecords = 100000;

// Answers every save dialog with one path.
class FixedChooser : public FileChooser {
  public:
    explicit FixedChooser(QString path) : path_(std::move(path)) {}
    FileDialogResult OpenFiles(const FileDialogRequest&, bool) override { return {}; }
    FileDialogResult SaveFile(const FileDialogRequest&) override {
        FileDialogResult r;
        r.accepted = true;
        r.files = {path_};
        return r;
    }

  private:
    QString path_;
};

QByteArray Database() {
    QByteArray bytes;
    bytes.reserve(qsizetype(kRecords) * QuadraticRecord::kSize);
    for (int i = 0; i < kRecords; ++i) bytes += Encode(bench::SampleQuadratic(i));
    return bytes;
}

// Fingerprints are taken from the same bytes that main stores, so line r + 1 belongs to record r.
// For r = 2 the line is numbered 3 and covers bytes 120 to 179; the stride of 60 must equal the
// length of an encoded record.
QByteArray Journal(const QByteArray& database) {
    QByteArray journal;
    JournalEntry entry;
    entry.loadKgf = 0.2;
    entry.scaleName = QStringLiteral("Объектив 40x");
    entry.umPerPixel = 0.3125f;
    entry.tool = JournalToolName(IndenterKind::Quadratic);
    const QDateTime start(QDate(2026, 12, 16), QTime(9, 0, 0));
    for (int r = 0; r < kRecords; ++r) {
        entry.madeAt = start.addSecs(r);
        // Twenty consecutive records share one picture name: 0 to 19 give 0, 20 to 39 give 1.
        entry.imageFile = QStringLiteral("/home/lab/Image/образец %1.bmp").arg(r / 20);
        journal += JournalLine(r + 1, entry, RecordFingerprint(database.constData() + r * 60, 60));
    }
    return journal;
}

// The time includes opening and closing the file, as an export has to do both as well.
double FwriteMs(const QByteArray& bytes, const QString& path, bool sync) {
    return bench::TimeMs([&] {
        FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        if (sync) {
            // fsync sees only what the kernel already holds, so the stdio buffer is emptied first.
            std::fflush(file);
            ::fsync(fileno(file));
        }
        std::fclose(file);
    });
}

void Run(const char* what, DataPage& page, const QString& output, int runs) {
    std::vector<double> ours, bare, bareSynced;
    for (int i = 0; i < runs; ++i) {
        // Each timed export starts with no output file; the removal stays outside the timing.
        QFile::remove(output);
        ours.push_back(bench::TimeMs([&] { page.ExportButtonClick(); }));
        // Read back untimed, so that the baselines write exactly the bytes the export produced.
        const QByteArray bytes = [&] {
            QFile file(output);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        const QString copy = output + ".fwrite";
        QFile::remove(copy);
        bare.push_back(FwriteMs(bytes, copy, false));
        // The synced write must create its file too, not truncate the one just written.
        QFile::remove(copy);
        bareSynced.push_back(FwriteMs(bytes, copy, true));
        if (i == 0) std::printf("%s: %lld bytes\n", what, static_cast<long long>(bytes.size()));
    }
    // Where the time goes, step by step as the page takes them.
    std::vector<double> read, build, journal, text, write;
    for (int i = 0; i < runs; ++i) {
        // Works because main places the output directly in the application folder.
        const QString appFolder = QFileInfo(output).absolutePath() + "/";
        std::optional<QByteArray> database;
        read.push_back(bench::TimeMs([&] {
            database = ReadDatabase(AppFile(appFolder, DatabaseName(IndenterKind::Quadratic)));
        }));
        // Results are declared outside the lambdas: they outlive the timed call for the next step,
        // and their destruction is not timed.
        ResultsView view;
        build.push_back(
            bench::TimeMs([&] { view = BuildResults(IndenterKind::Quadratic, *database, {}); }));
        JournalMatch match;
        journal.push_back(bench::TimeMs(
            [&] { match = ReadJournalMatch(appFolder, IndenterKind::Quadratic, *database); }));
        QByteArray bytes;
        text.push_back(
            bench::TimeMs([&] { bytes = ResultsCsv(IndenterKind::Quadratic, view, match, {}); }));
        // Unlike the clicks above, this write finds the output of an earlier export in place.
        write.push_back(bench::TimeMs([&] { WriteWholeFile(output, bytes); }));
    }
    std::printf("  steps: read %.1f, table %.1f, journal %.1f, text %.1f, safe write %.1f ms\n",
                bench::Median(read), bench::Median(build), bench::Median(journal),
                bench::Median(text), bench::Median(write));
    const double o = bench::Median(ours), b = bench::Median(bare), s = bench::Median(bareSynced);
    std::printf("  export %.1f ms | one fwrite %.1f ms | fwrite + fsync %.1f ms\n", o, b, s);
    // With medians of 30 ms for the export, 10 ms synced and 5 ms bare, this prints 3.00 and 6.00.
    std::printf("  ratio to fwrite + fsync %.2f (goal <= 5) | to one fwrite %.2f\n", o / s, o / b);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin on construction.
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 7);
    QTemporaryDir dir;
    const QString appFolder = dir.path() + "/";
    QDir().mkpath(appFolder + "Data");
    const QByteArray database = Database();
    {
        // The block closes the file, flushing its buffer, before the page reads it.
        QFile file(AppFile(appFolder, DatabaseName(IndenterKind::Quadratic)));
        file.open(QIODevice::WriteOnly);
        file.write(database);
    }
    const QString output = dir.filePath("export.csv");
    // Declared ahead of the page, so both are destroyed after it.
    bench::StderrPrompter prompter;
    FixedChooser chooser(output);
    DataPage page(appFolder, prompter, chooser);
    page.SetToolMode(1);

    std::printf("Export of %d square-pyramid results to CSV, median of %d runs\n", kRecords, runs);
    Run("without a journal", page, output, runs);
    {
        QFile file(AppFile(appFolder, JournalName(IndenterKind::Quadratic)));
        file.open(QIODevice::WriteOnly);
        file.write(Journal(database));
    }
    Run("with a journal line for every record", page, output, runs);
    // Any message box during the exports turns the exit code to 1; slow figures do not.
    return prompter.shown ? 1 : 0;
}
