/*
 * Builds absolute file names from the program's folder, with '/' as the separator.
 */
#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>

QString AppFolderOfExecutable() {
    return NormalizeAppFolder(QCoreApplication::applicationDirPath());
}

QString NormalizeAppFolder(const QString& folder) {
    QString result = QDir::fromNativeSeparators(QDir::cleanPath(folder));
    // cleanPath drops a trailing '/' except at a root, where a second one must not be added.
    if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    return result;
}

QString AppFile(const QString& appFolder, const QString& relative) {
    QString name = relative;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(NormalizeAppFolder(appFolder) + name);
}
