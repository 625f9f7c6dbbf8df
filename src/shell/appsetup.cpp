#include "appsetup.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sched.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>
#include <cstdlib>

void InitialiseApplication(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase_ru", "qt_ru"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(catalogue), translations))
            app.installTranslator(translator);
        else
            delete translator;
    }
}

namespace {
int gHeldThreads = 0;  // what the pool had before the hold, or 0
bool gPinned = false;  // the threads keep to one processor
cpu_set_t gStartMask;  // the processors the program had
cpu_set_t gOneProcessor;
}  // namespace

void HoldPoolForStart() {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (gHeldThreads > 0) return;
    gHeldThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    // Each of those fills hands its pieces to the pool's thread and waits for them: on one
    // processor with it, a hand-off is a switch between two threads, not the waking of another
    // processor (on a virtual machine, most of a millisecond of the first paint).
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof gStartMask, &gStartMask) != 0) return;
    CPU_ZERO(&gOneProcessor);
    CPU_SET(cpu, &gOneProcessor);
    gPinned = !CPU_EQUAL(&gOneProcessor, &gStartMask) &&
              sched_setaffinity(0, sizeof gOneProcessor, &gOneProcessor) == 0;
}

void ReleasePoolAfterStart() {
    if (gHeldThreads == 0) return;
    if (gPinned) {
        // This thread first, whatever else can be done. The threads made meanwhile (the pool's
        // among them) took the one processor from their maker: they all get back what the program
        // had, pass after pass while a pass finds one (a thread still held may make another).
        sched_setaffinity(0, sizeof gStartMask, &gStartMask);
        for (int pass = 0, found = 1; found > 0 && pass < 8; ++pass) {
            found = 0;
            DIR* tasks = opendir("/proc/self/task");
            if (!tasks) break;
            while (const dirent* task = readdir(tasks)) {
                const pid_t id = pid_t(std::strtol(task->d_name, nullptr, 10));
                cpu_set_t mask;
                if (id > 0 && sched_getaffinity(id, sizeof mask, &mask) == 0 &&
                    CPU_EQUAL(&mask, &gOneProcessor) &&
                    sched_setaffinity(id, sizeof gStartMask, &gStartMask) == 0)
                    ++found;
            }
            closedir(tasks);
        }
        gPinned = false;
    }
    QThreadPool::globalInstance()->setMaxThreadCount(gHeldThreads);
    gHeldThreads = 0;
}

FontWarmUp::FontWarmUp() {
    // Fontconfig comes with Qt's GUI library; looked up rather than linked, it costs nothing where
    // Qt finds its fonts another way. Its initialisation is safe on any thread: a second caller
    // finds the configuration made.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (init) thread_ = std::thread([init] { init(); });
}

void FontWarmUp::Wait() {
    if (thread_.joinable()) thread_.join();
}
