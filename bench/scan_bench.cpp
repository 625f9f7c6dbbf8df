// Ten A4 pages at 300 dpi in colour from SANE's test backend (its document feeder empties after
// ten), SANE running in the scanner helper and the pages streaming from it: the main window's
// scanner run (each page converted, written as a JPEG of quality 90 on the
// writing thread while the next is read, listed and shown) and the bare run without the window
// (converted and written), against `scanimage --batch --format=jpeg` writing the same pages into
// files (libjpeg's default quality 75). Without compression on either side, the bare run writing
// BMP files against scanimage writing PNM files shows the scanner layer's own cost. Each timed part
// starts with the files of the part before on the disk (neither side waits for the other's).
//
// Usage: scan_bench [--runs N]   (default 3; medians printed, nothing asserted)

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <vector>

#include "benchutil.h"
#include "helpersaneapi.h"
#include "mainform.h"
#include "pagefile.h"
#include "scanacquisition.h"
#include "scanner.h"
#include "scanrun.h"

namespace {

const char kTestConf[] =
    "number_of_devices 1\n"
    "mode Color\n"
    "depth 8\n"
    "resolution 300.0\n"
    "test-picture \"Color pattern\"\n"
    "geometry_min 0.0\n"
    "geometry_max 300.0\n"
    "geometry_quant 1.0\n"
    "tl_x 0.0\n"
    "tl_y 0.0\n"
    "br_x 210.0\n"
    "br_y 297.0\n";

const ScanChoice kFeeder{"test:0", "Automatic Document Feeder", {}, 0};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// scanimage with SANE's reader threads cancelled as in the scanner helper.
QProcessEnvironment ScanimageEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DEFERRED_CANCEL_LIBRARY));
    return environment;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 3);

    QTemporaryDir config;
    WriteFile(config.filePath("dll.conf"), "test\n");
    WriteFile(config.filePath("test.conf"), kTestConf);
    qputenv("SANE_CONFIG_DIR", config.path().toLocal8Bit());
    // The scanner helper lies beside the program, not beside the benchmarks.
    if (qEnvironmentVariableIsEmpty("HARDNESS_SCAN_HELPER"))
        qputenv("HARDNESS_SCAN_HELPER", HARDNESS_OUTPUT_DIR "/hardness-scan");

    const QString scanimage = QStandardPaths::findExecutable("scanimage");
    if (scanimage.isEmpty()) {
        std::fprintf(stderr, "scanimage not found (Debian package sane-utils)\n");
        return 1;
    }

    bench::StderrPrompter prompter;
    bench::NoFileChooser chooser;
    std::vector<double> baseline, bare, window, rawBaseline, rawBare;
    double saving = 0;
    int basePages = 0, barePages = 0, windowPages = 0;
    for (int run = 0; run < runs; ++run) {
        {
            QTemporaryDir out;
            QProcess process;
            process.setProcessEnvironment(ScanimageEnvironment());
            ::sync();
            baseline.push_back(bench::TimeMs([&] {
                process.start(scanimage, {"-d", "test:0", "--source", "Automatic Document Feeder",
                                          "--format=jpeg", "--batch=" + out.filePath("p%d.jpg")});
                process.waitForFinished(-1);
            }));
            basePages = static_cast<int>(QDir(out.path()).entryList(QDir::Files).size());
        }
        {
            QTemporaryDir out;
            QProcess process;
            process.setProcessEnvironment(ScanimageEnvironment());
            ::sync();
            rawBaseline.push_back(bench::TimeMs([&] {
                process.start(scanimage, {"-d", "test:0", "--source", "Automatic Document Feeder",
                                          "--format=pnm", "--batch=" + out.filePath("p%d.pnm")});
                process.waitForFinished(-1);
            }));
        }
        {
            QTemporaryDir out;
            HelperSaneApi api;
            Scanner scanner(api);
            scanner.SetChoice(kFeeder);
            int named = 0;
            ScanRunHooks hooks;
            hooks.nextFileName = [&] {
                return out.filePath(QStringLiteral("p%1.bmp").arg(named++));
            };
            ::sync();
            rawBare.push_back(bench::TimeMs([&] { RunAcquisition(scanner, hooks); }));
        }
        {
            QTemporaryDir out;
            HelperSaneApi api;
            Scanner scanner(api);
            scanner.SetChoice(kFeeder);
            int named = 0;
            ScanRunHooks hooks;
            hooks.nextFileName = [&] {
                return out.filePath(QStringLiteral("p%1.jpg").arg(named++));
            };
            // The run's own writer, timed on the writing thread.
            PageFileWriter writer;
            hooks.save = [&](const QImage& bitmap, const QString& path) {
                bool ok = false;
                saving += bench::TimeMs([&] { ok = bool(writer.Write(bitmap, path)); });
                return ok;
            };
            ScanRunResult result;
            ::sync();
            bare.push_back(bench::TimeMs([&] { result = RunAcquisition(scanner, hooks); }));
            barePages = result.pages;
        }
        {
            QTemporaryDir folder;
            TMainForm form(folder.path(), {prompter, chooser, {}, {}});
            form.resize(1200, 800);
            form.show();
            QApplication::processEvents();
            form.Scanning->Scanner().SetChoice(kFeeder);
            ::sync();
            window.push_back(bench::TimeMs([&] { form.MainToolBar->ScanerBnt->click(); }));
            windowPages = static_cast<int>(form.ImagePathList.size());
        }
    }

    const double base = bench::Median(baseline);
    std::printf("Ten A4 pages, 300 dpi colour, SANE test backend, %d runs (medians)\n", runs);
    std::printf("  scanimage --batch --format=jpeg : %8.1f ms  (%d pages)\n", base, basePages);
    std::printf("  scanner run, pages written      : %8.1f ms  (%d pages)  ratio %.2f\n",
                bench::Median(bare), barePages, bench::Median(bare) / base);
    std::printf("  of which writing, overlapped    : %8.1f ms\n", saving / runs);
    std::printf("  main window run, listed, shown  : %8.1f ms  (%d pages)  ratio %.2f\n",
                bench::Median(window), windowPages, bench::Median(window) / base);
    const double rawBase = bench::Median(rawBaseline);
    std::printf("  scanimage --batch --format=pnm  : %8.1f ms\n", rawBase);
    std::printf("  scanner run, BMP files          : %8.1f ms  ratio %.2f\n",
                bench::Median(rawBare), bench::Median(rawBare) / rawBase);
    std::printf(
        "  goals: main window run at most 1.5 x scanimage --format=jpeg, BMP files at most "
        "1.5 x scanimage --format=pnm\n");
    return 0;
}
