// One accepted measurement stored in a database of 100,000 square-pyramid records whose journal is
// in step: AppendMeasurement with its journal line against the bare append of the record alone.
// Printed; never fails on timing.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "appfolder.h"
#include "benchutil.h"
#include "database.h"
#include "hardness.h"
#include "journal.h"
#include "measurementrecorder.h"
#include "records.h"

namespace {

constexpr int kRecords = 100000;

JournalEntry Entry(int i) {
    JournalEntry entry;
    entry.loadKgf = 0.2;
    entry.scaleName = QStringLiteral("Объектив 40x");
    entry.umPerPixel = 0.3125f;
    entry.tool = JournalToolName(IndenterKind::Quadratic);
    entry.madeAt = QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0)).addSecs(i);
    entry.imageFile = QStringLiteral("/home/lab/Image/образец %1.bmp").arg(i / 20);
    return entry;
}

// A database of kRecords records and the journal that is in step with it.
void Fill(const QString& appFolder) {
    QByteArray database, journal;
    for (int i = 0; i < kRecords; ++i) {
        const QByteArray record = Encode(bench::SampleQuadratic(i));
        database += record;
        journal +=
            JournalLine(i + 1, Entry(i), RecordFingerprint(record.constData(), record.size()));
    }
    QFile db(AppFile(appFolder, DatabaseName(IndenterKind::Quadratic)));
    db.open(QIODevice::WriteOnly);
    db.write(database);
    QFile j(AppFile(appFolder, JournalName(IndenterKind::Quadratic)));
    j.open(QIODevice::WriteOnly);
    j.write(journal);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = bench::RunsFromArgs(argc, argv, 21);
    QTemporaryDir dir;
    const QString appFolder = dir.path() + "/";
    QDir().mkpath(appFolder + "Data");
    Fill(appFolder);
    const QString path = AppFile(appFolder, DatabaseName(IndenterKind::Quadratic));
    std::vector<double> withJournal, bare;
    MeasurementRecorder recorder(appFolder);
    for (int i = 0; i < runs; ++i) {
        const MeasuredRecord measured{IndenterKind::Quadratic,
                                      bench::SampleQuadratic(kRecords + 2 * i)};
        const JournalEntry entry = Entry(kRecords + 2 * i);
        withJournal.push_back(bench::TimeMs([&] {
            const MeasurementRecorder::Outcome r =
                recorder.Record(measured.kind, EncodedRecord(measured), entry);
            if (!r.stored || !r.journalError.isEmpty()) std::printf("append failed\n");
        }));
        const QByteArray record = Encode(bench::SampleQuadratic(kRecords + 2 * i + 1));
        bare.push_back(bench::TimeMs([&] {
            QString why;
            if (!AppendRecord(path, record, record.size(), &why)) std::printf("append failed\n");
        }));
        // The bare append left a record without its line: it gets one, so that the next run starts
        // from a journal in step.
        (void)JournalAppended(appFolder, IndenterKind::Quadratic, entry);
    }
    const double w = bench::Median(withJournal), b = bench::Median(bare);
    std::printf(
        "One measurement stored in a database of %d records with its journal, median of %d\n",
        kRecords, runs);
    std::printf(
        "  with its journal line %.2f ms | the record alone %.2f ms | ratio %.1fx (goal <= 3x)\n",
        w, b, w / b);
    return 0;
}
