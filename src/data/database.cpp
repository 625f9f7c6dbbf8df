/*
 * Reads, extends, replaces and prunes the headerless record files of the measuring methods.
 * Deletion is the involved part: the database is renamed to the method's temporary file, the
 * remaining records go to a new file at the old path through the caller's writer, and the journal
 * is then brought in step. Until that write has succeeded the renamed file holds the records, so
 * the failure paths rename it back or report where it lies.
 */
#include "database.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>

#include "appfolder.h"
#include "filestore.h"
#include "journal.h"

std::optional<QByteArray> ReadDatabase(const QString& path) {
    QFile file;
    if (!OpenRegularFile(path, file) || !file.isOpen()) return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll signals a failure through error() and may still return bytes; without this test a
    // read that broke off would pass for a shorter database.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

bool ReadDatabaseInto(const QString& path, QByteArray& buffer) {
    QFile file;
    if (!OpenRegularFile(path, file) || !file.isOpen()) return false;
    // The buffer takes the file's size, is read into in place and is then cut to the bytes that
    // arrived, so a short read leaves no tail of an earlier one.
    buffer.resize(file.size());
    const qint64 read = file.read(buffer.data(), buffer.size());
    if (read < 0) return false;
    buffer.resize(read);
    return true;
}

bool AppendRecord(const QString& path, const QByteArray& record, int recordSize, QString* error) {
    const FileStatus status = AppendToFile(path, record, recordSize);
    if (!status && error) *error = status.reason;
    return status;
}

bool WriteNewFile(const QString& path, const QByteArray& bytes, QString* error) {
    const FileStatus status = WriteWholeFile(path, bytes);
    if (!status && error) *error = status.reason;
    return status;
}

DeleteResult DeleteMeasurements(const QString& appFolder, IndenterKind kind, int first, int last,
                                const FileWriter& write) {
    const QString dataPath = AppFile(appFolder, DatabaseName(kind));
    const QString tempPath = AppFile(appFolder, TemporaryName(kind));
    if (!QFile::exists(dataPath)) return {DeleteOutcome::NoDatabase, {}, {}};
    const auto moveFailed = [&](int code) -> DeleteResult {
        return {DeleteOutcome::MoveFailed,
                QStringLiteral("Не удалось перенести файл %1 в %2\n%3")
                    .arg(QDir::toNativeSeparators(dataPath), QDir::toNativeSeparators(tempPath),
                         FileErrorText(code)),
                {}};
    };
    const QString tempFolder = QFileInfo(tempPath).absolutePath();
    // mkpath gives no error code, so one is chosen: ENOTDIR when something that is not a folder
    // has the name, EACCES otherwise.
    if (!QFileInfo(tempFolder).isDir() && !QDir().mkpath(tempFolder))
        return moveFailed(QFileInfo::exists(tempFolder) ? ENOTDIR : EACCES);
    if (QFileInfo::exists(tempPath) && !QFile::remove(tempPath)) return moveFailed(EACCES);
    if (::rename(QFile::encodeName(dataPath).constData(),
                 QFile::encodeName(tempPath).constData()) != 0)
        return moveFailed(errno);

    // A half-written new database is removed first, because QFile::rename does not replace an
    // existing file.
    const auto restore = [&](const QString& why) -> DeleteResult {
        QFile::remove(dataPath);
        if (QFile::rename(tempPath, dataPath)) return {DeleteOutcome::Failed, why, {}};
        return {DeleteOutcome::FailedKept,
                why + QStringLiteral("\nЗаписи сохранены в файле ") +
                    QDir::toNativeSeparators(tempPath),
                {}};
    };

    QFile source(tempPath);
    if (!source.open(QIODevice::ReadOnly))
        return restore(QDir::toNativeSeparators(tempPath) + ": " + source.errorString());
    const QByteArray bytes = source.readAll();
    source.close();
    const int size = RecordSize(kind);
    const qint64 n = bytes.size() / size;
    const qint64 from = std::max<qint64>(0, first);
    // The end is clamped to the whole records present: with n = 10, first = 3 and last = 20, to is
    // 9 and k is 7.
    const qint64 to = std::min<qint64>(n - 1, last);
    const qint64 k = to >= from ? to - from + 1 : 0;
    QByteArray kept;
    // When no record remains nothing is written: the rename has already taken the database away,
    // and a missing file stands for a method without measurements.
    if (n - k > 0) {
        kept.reserve((n - k) * size);
        kept.append(bytes.constData(), from * size);
        if (to + 1 < n) kept.append(bytes.constData() + (to + 1) * size, (n - to - 1) * size);
        QString why;
        if (!write(dataPath, kept, &why))
            return restore(QDir::toNativeSeparators(dataPath) + ": " + why);
    }
    QFile::remove(tempPath);
    DeleteResult result{DeleteOutcome::Deleted, {}, {}};
    // The journal loses the lines of the deleted records, matched to the records as they were.
    const JournalMatch journal = ReadJournalMatch(appFolder, kind, bytes);
    // The same range is cut from the line list as from the bytes, so entry i again belongs to
    // record i of the new database.
    std::vector<qsizetype> lineOf = journal.lineOf;
    if (k > 0) lineOf.erase(lineOf.begin() + from, lineOf.begin() + to + 1);
    if (const FileStatus st = JournalReplaced(appFolder, kind, kept, journal, lineOf); !st)
        result.journalError = FileFailureText(QStringLiteral("Не удалось обновить журнал"),
                                              AppFile(appFolder, JournalName(kind)), st);
    return result;
}

FileStatus ClearDatabase(const QString& appFolder, IndenterKind kind) {
    if (kind == IndenterKind::Brinell) return {};
    const FileStatus removed = RemoveFile(AppFile(appFolder, DatabaseName(kind)));
    if (!removed) return removed;
    // The journal goes after the database, so a database that could not be removed keeps its
    // journal.
    RemoveJournal(appFolder, kind);
    return {};
}
