// A damaged journal: "Data/Quadratic.journal.csv" holding 50 MB of blank lines beside a database of
// 1,000 and of 100,000 records. DataPage::RefreshResults with "Подробно" checked against the same
// refresh without it: the time, and how far the peak resident memory rises during the call (VmHWM
// of /proc/self/status, reset through /proc/self/clear_refs before each call). Goal: under 1 s and
// under 50 MB. Prints medians; never fails on timing.

#include <malloc.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "appfolder.h"
#include "benchutil.h"
#include "datapage.h"
#include "journal.h"
#include "records.h"

namespace {

constexpr qint64 kJournalBytes = 50 << 20;

// A value of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 StatusKb(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Resets the peak resident memory to what is resident now; false where the kernel does not allow.
bool ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct Run {
    double ms = 0;
    double peakMb = 0;  // the rise of the peak resident memory during the call
};

Run Refresh(DataPage& page, const QString& database, bool details) {
    page.findChild<QCheckBox*>("DetailsCheck")->setChecked(details);
    QApplication::processEvents();
    // Freed memory goes back to the system first, so that what the call takes shows as a rise.
    malloc_trim(0);
    ResetPeak();
    const qint64 before = StatusKb("VmRSS");
    Run run;
    run.ms = bench::TimeMs([&] {
        page.RefreshResults(IndenterKind::Quadratic, database);
        QApplication::processEvents();
    });
    run.peakMb = double(StatusKb("VmHWM") - before) / 1024.0;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 5);
    QTemporaryDir dir;
    const QString appFolder = dir.path() + "/";
    QDir().mkpath(appFolder + "Data");
    bench::StderrPrompter prompter;
    bench::NoFileChooser chooser;
    DataPage page(appFolder, prompter, chooser);
    page.resize(1400, 800);
    page.show();

    {
        QFile journal(AppFile(appFolder, JournalName(IndenterKind::Quadratic)));
        journal.open(QIODevice::WriteOnly);
        const QByteArray blank(1 << 20, '\n');
        for (qint64 written = 0; written < kJournalBytes; written += blank.size())
            journal.write(blank);
    }
    if (!ResetPeak())
        std::printf("(the peak memory cannot be reset here: the figures are peaks since start)\n");
    const QString database = AppFile(appFolder, DatabaseName(IndenterKind::Quadratic));
    std::printf("A journal of %lld MB of blank lines, median of %d refreshes\n",
                kJournalBytes >> 20, runs);
    for (int count : {1000, 100000}) {
        QByteArray records;
        for (int i = 0; i < count; ++i) records += Encode(bench::SampleQuadratic(i));
        QFile file(database);
        file.open(QIODevice::WriteOnly);
        file.write(records);
        file.close();
        Refresh(page, database, false);
        std::vector<double> plainMs, plainMb, detailMs, detailMb;
        for (int i = 0; i < runs; ++i) {
            const Run plain = Refresh(page, database, false);
            const Run detail = Refresh(page, database, true);
            plainMs.push_back(plain.ms);
            plainMb.push_back(plain.peakMb);
            detailMs.push_back(detail.ms);
            detailMb.push_back(detail.peakMb);
        }
        std::printf(
            "%7d records: with \"Подробно\" %8.2f ms (goal < 1000 ms), peak memory +%.1f MB "
            "(goal < 50 MB) | without %8.2f ms, +%.1f MB\n",
            count, bench::Median(detailMs), bench::Median(detailMb), bench::Median(plainMs),
            bench::Median(plainMb));
    }
    return 0;
}
