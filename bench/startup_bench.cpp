// Start-up to the main window shown: the program's start sequence (splash, main window built for
// an AppFolder, shown maximised) against a bare QMainWindow, each started as a fresh process.
//
// Usage: startup_bench [--runs N]                parent: times the children, prints medians
//        startup_bench --child-bare              one bare start
//        startup_bench --child-hardness FOLDER   one start of the program's window for FOLDER
//
// Both children are this same executable, so both pay the same dynamic loading; the parent
// interleaves them and discards one warm-up start of each.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <vector>

#include "appsetup.h"
#include "benchutil.h"
#include "filechooser.h"
#include "mainform.h"
#include "startform.h"

namespace {

// Events until the window is on screen, then one more pass for its first paint.
bool WaitExposed(QWidget& window) {
    QElapsedTimer wait;
    wait.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (wait.elapsed() > 10000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QApplication::processEvents();
    return true;
}

int ChildBare(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.showMaximized();
    return WaitExposed(window) ? 0 : 2;
}

// The same order as the program's entry point; message boxes go to stderr instead of blocking.
int ChildHardness(int argc, char** argv, const QString& appFolder) {
    QApplication app(argc, argv);
    TStartFormH splash;
    splash.show();
    splash.repaint();
    QApplication::processEvents();

    InitialiseApplication(app);
    splash.SetProgress(10);
    QApplication::setApplicationName(QStringLiteral("Sciviro Kelvane 2.3"));

    bench::StderrPrompter prompter;
    DialogFileChooser fileChooser;
    TMainForm mainForm(appFolder,
                       {prompter, fileChooser, [&splash](int v) { splash.SetProgress(v); }});
    fileChooser.SetParent(&mainForm);
    splash.SetProgress(100);
    splash.hide();
    splash.close();

    mainForm.showMaximized();
    return WaitExposed(mainForm) ? 0 : 2;
}

// Wall time of one child start in ms; negative when the child failed. The child's stderr (Qt's
// warnings) is shown only when it failed or reported a message box.
double TimeChild(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    const bool finished = child.waitForFinished(60000);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const bool ok = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    const QByteArray errors = child.readAllStandardError();
    if (!ok || errors.contains("[message box]"))
        std::fprintf(stderr, "%s %s:\n%s\n", qPrintable(program), qPrintable(arguments.join(' ')),
                     errors.constData());
    return ok ? ms : -1;
}

void PrintCase(const char* name, const std::vector<double>& ms) {
    std::printf("  %-36s median %7.1f ms   (min %7.1f, max %7.1f, n=%zu)\n", name,
                bench::Median(ms), bench::Min(ms), bench::Max(ms), ms.size());
}

int Parent(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 7);
    const QString self = QCoreApplication::applicationFilePath();

    QTemporaryDir appDir;
    if (!appDir.isValid()) return 1;
    const QString appFolder = appDir.path() + QLatin1Char('/');

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QStringList bareArgs{QStringLiteral("--child-bare")};
    const QStringList hardnessArgs{QStringLiteral("--child-hardness"), appFolder};

    std::printf(
        "Start-up to the main window shown, %d timed starts each (after one warm-up),\n"
        "platform %s, AppFolder %s\n\n",
        runs, qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))),
        qPrintable(appFolder));

    // Warm-up: page cache, font cache, and the first start's working folders and tables.
    if (TimeChild(self, bareArgs, environment) < 0 ||
        TimeChild(self, hardnessArgs, environment) < 0) {
        std::fprintf(stderr, "a child start failed\n");
        return 1;
    }
    std::vector<double> bare, hardness;
    for (int i = 0; i < runs; ++i) {
        const double b = TimeChild(self, bareArgs, environment);
        const double h = TimeChild(self, hardnessArgs, environment);
        if (b < 0 || h < 0) {
            std::fprintf(stderr, "a child start failed\n");
            return 1;
        }
        bare.push_back(b);
        hardness.push_back(h);
    }

    std::printf("Results\n");
    PrintCase("bare QMainWindow", bare);
    PrintCase("Hardness (splash + TMainForm)", hardness);
    std::printf("  ratio Hardness/bare: %.2fx   (target <= 1.60x)\n",
                bench::Median(hardness) / bench::Median(bare));
    // On a shared virtual machine each kind of start falls now and then into a slower mode of
    // the machine's own (tens of ms, in turns): the fastest start of each is the one least
    // disturbed.
    std::printf("  ratio of the fastest starts: %.2fx\n", bench::Min(hardness) / bench::Min(bare));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strncmp(argv[1], "--child-", 8) == 0) bench::DefaultToOffscreen();
    if (argc >= 2 && std::strcmp(argv[1], "--child-bare") == 0) return ChildBare(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--child-hardness") == 0)
        return ChildHardness(argc, argv, QString::fromLocal8Bit(argv[2]));
    return Parent(argc, argv);
}
