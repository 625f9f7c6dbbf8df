/*
 * Sets up a temporary folder whose Write and Read both resolve relative names through File, and
 * makes FIFOs.
 */
#include "tempappfolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "appfolder.h"

bool MakeFifo(const QString& path) {
    // Also false when the path already exists, since mkfifo replaces nothing.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

TempAppFolder::TempAppFolder() {
    path_ = NormalizeAppFolder(dir_.path() + QStringLiteral("/Твёрдость"));
    QDir().mkpath(path_);
}

QString TempAppFolder::File(const QString& relative) const { return AppFile(path_, relative); }

void TempAppFolder::Write(const QString& relative, const QByteArray& bytes) const {
    const QString path = File(relative);
    // QFile creates no missing parent folders, so "a/b.txt" needs "a" made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// A missing file and an empty one both give an empty array.
QByteArray TempAppFolder::Read(const QString& relative) const {
    QFile file(File(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
