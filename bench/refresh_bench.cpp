// Refreshing the results of a square-pyramid database: DataPage::RefreshResults (read, table model,
// statistics, graph values) against a bare read of the file into memory plus the statistics loop.
// Prints medians and ratios; never fails on timing.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "benchutil.h"
#include "datapage.h"
#include "filechooser.h"
#include "records.h"
#include "statistics.h"

namespace {

// Records go back to back with no header, which is the layout Baseline relies on when it divides
// the file size by kSize. The file is closed when the function returns, before either side reads
// it.
void WriteDatabase(const QString& path, int count) {
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * QuadraticRecord::kSize);
    for (int i = 0; i < count; ++i) bytes += Encode(bench::SampleQuadratic(i));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// The clock covers opening, reading, decoding and the statistics, and the result is in
// milliseconds.
double Baseline(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // Integer division drops an incomplete record at the end, so the decoding loop never reads
    // past the bytes.
    const size_t n = size_t(bytes.size()) / QuadraticRecord::kSize;
    // The four statistics columns the page shows: mean, longer and shorter diagonal, hardness.
    std::vector<float> columns[4];
    for (auto& column : columns) column.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const QuadraticRecord r = DecodeQuadratic(bytes.constData() + i * QuadraticRecord::kSize);
        columns[0][i] = r.dm;
        columns[1][i] = r.d1;
        columns[2][i] = r.d2;
        columns[3][i] = r.hardness;
    }
    float sink = 0;
    for (const auto& column : columns) sink += ColumnStatistics(n, column.data()).mean;
    // The volatile store keeps the sum observable; without it the compiler could drop the
    // statistics as unused work.
    volatile float keep = sink;
    (void)keep;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The events are processed inside the timed block, so work the refresh posts for later, such as
// repainting, counts too.
double Refresh(DataPage& page, const QString& path) {
    return bench::TimeMs([&] {
        page.RefreshResults(IndenterKind::Quadratic, path);
        QApplication::processEvents();
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed.
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 7);
    QTemporaryDir dir;
    bench::StderrPrompter prompter;
    bench::NoFileChooser chooser;
    DataPage page(dir.path() + "/", prompter, chooser);
    page.resize(1400, 800);
    // A hidden page would not be painted, and its refresh would look cheaper.
    page.show();

    double small = 0, smallBare = 0;
    // The smaller count goes first: the closing comparison divides by the medians it stores.
    for (int count : {100000, 1000000}) {
        const QString path = dir.filePath(QStringLiteral("Quadratic%1.dat").arg(count));
        WriteDatabase(path, count);
        std::vector<double> bare, ours;
        // One untimed pass of each, so that first-use costs and a cold file cache stay out of the
        // medians.
        Baseline(path);
        Refresh(page, path);
        // The two sides alternate, so a slow spell of the machine falls on both.
        for (int i = 0; i < runs; ++i) {
            bare.push_back(Baseline(path));
            ours.push_back(Refresh(page, path));
        }
        const double b = bench::Median(bare), o = bench::Median(ours);
        std::printf(
            "%7d records: bare read + statistics %8.2f ms, RefreshResults %8.2f ms, ratio %.2fx"
            " (target <= 5x)\n",
            count, b, o, o / b);
        if (count == 100000) {
            small = o;
            smallBare = b;
        } else {
            // With 30 ms for the small database and 300 ms for the large one this prints 10.00x.
            std::printf(
                "ten times the records: %.2fx the time (target <= 11x); the bare work itself "
                "scales %.2fx\n",
                o / small, b / smallBare);
        }
    }
    return 0;
}
