#include "appsetup.h"

#include <dlfcn.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>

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
}  // namespace

void HoldPoolForStart() {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (gHeldThreads == 0) gHeldThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
}

void ReleasePoolAfterStart() {
    if (gHeldThreads == 0) return;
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
