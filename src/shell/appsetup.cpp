#include "appsetup.h"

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
