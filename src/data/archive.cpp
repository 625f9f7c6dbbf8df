/*
 * Copies a diamond method's database into an archive file and puts an archive back in place of the
 * database. Saving and opening both ask for a file first, remember its folder in the session, read
 * the source whole into memory, convert it with the encode and decode pair, and write the target
 * in one call. Opening has a fixed order: decode, keep the current database as an automatic
 * archive, overwrite it, then update the journal, so a bad archive or a failed backup stops before
 * the database is touched.
 */
#include "archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "appfolder.h"
#include "binaryio.h"
#include "database.h"
#include "filechooser.h"
#include "filestore.h"
#include "journal.h"

namespace {

const QString kExtension = QStringLiteral(".pvq");

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The whole file; nullopt with the reason when it cannot be read.
std::optional<QByteArray> ReadWhole(const QString& path, QString& why) {
    // The probe supplies its own reason for a path that exists but cannot be read. A missing file
    // passes it and fails in open() below, with the reason from QFile.
    FileStatus probe;
    if (ProbeFile(path, &probe) == FilePresence::Unreadable) {
        why = probe.reason;
        return std::nullopt;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        // readAll() returns whatever it got even after a read error, so the error state is checked
        // before the bytes count as the whole file. An empty file is a success with an empty
        // array, distinct from nullopt.
        if (file.error() == QFileDevice::NoError) return bytes;
    }
    why = file.errorString();
    return std::nullopt;
}

// Starts from a fresh result, so nothing the caller had gathered beyond the path and the text is
// carried over.
ArchiveResult Failure(const QString& path, const QString& text) {
    ArchiveResult r;
    r.outcome = ArchiveOutcome::Failed;
    r.path = path;
    r.message = text;
    return r;
}

}  // namespace

// The codes in the file are the enum's own numeric values, as EncodeArchive writes them, so
// renumbering IndenterKind would make existing archives open as another method. `kind` is left
// unchanged on false.
bool IndenterOfArchiveCode(int32_t code, IndenterKind& kind) {
    if (code < 1 || code > 4) return false;
    kind = static_cast<IndenterKind>(code);
    return true;
}

QByteArray EncodeArchive(IndenterKind kind, const QByteArray& database) {
    const int size = RecordSize(kind);
    // Drops a trailing partial record: with records of 100 bytes, a database of 250 bytes gives
    // 250 - 50 = 200.
    const qsizetype whole = database.size() - database.size() % size;
    // The zero fill also supplies byte 3, the terminator DecodeArchive insists on.
    QByteArray bytes(kArchiveHeaderSize, '\0');
    bytes[0] = 'H';
    bytes[1] = 'R';
    bytes[2] = 'D';
    binio::PutI32(bytes.data() + 4, static_cast<int32_t>(kind));
    bytes.append(database.constData(), whole);
    return bytes;
}

std::optional<ArchiveContents> DecodeArchive(const QByteArray& bytes) {
    // Must come before the bytes are indexed. A file of exactly 8 bytes passes and is a valid
    // archive without records.
    if (bytes.size() < kArchiveHeaderSize) return std::nullopt;
    // The text up to the first zero byte must be exactly "HRD".
    if (!(bytes[0] == 'H' && bytes[1] == 'R' && bytes[2] == 'D' && bytes[3] == '\0'))
        return std::nullopt;
    ArchiveContents contents;
    if (!IndenterOfArchiveCode(binio::GetI32(bytes.constData() + 4), contents.kind))
        return std::nullopt;
    const int size = RecordSize(contents.kind);
    // Integer division ignores a partial record at the end: 250 bytes after the header with
    // 100-byte records give n = 2, and 200 bytes are taken.
    const qsizetype n = (bytes.size() - kArchiveHeaderSize) / size;
    contents.records = bytes.mid(kArchiveHeaderSize, n * size);
    return contents;
}

namespace {

// "Hq" ... "Hb": the method in archive names; empty for Brinell.
QString MethodCode(IndenterKind kind) {
    switch (kind) {
        case IndenterKind::Quadratic:
            return QStringLiteral("Hq");
        case IndenterKind::Triangular:
            return QStringLiteral("Ht");
        case IndenterKind::Rhombic:
            return QStringLiteral("Hr");
        case IndenterKind::BiCylindric:
            return QStringLiteral("Hb");
        case IndenterKind::Brinell:
            break;
    }
    // Callers test for this empty text to leave the method out, instead of comparing with Brinell
    // themselves.
    return {};
}

}  // namespace

QString DefaultArchiveName(IndenterKind kind, const QDate& date, int counter) {
    const QString code = MethodCode(kind);
    if (code.isEmpty()) return {};
    return code + QStringLiteral(" %1-%2-%3 (%4)")
                      .arg(date.year())
                      .arg(date.month())
                      .arg(date.day())
                      .arg(counter);
}

QString ArchiveTitle(IndenterKind kind) {
    switch (kind) {
        case IndenterKind::Quadratic:
            return QStringLiteral("Четырёхгранная пирамида с квадратным основанием");
        case IndenterKind::Triangular:
            return QStringLiteral(
                "Трёхгранная пирамида с основанием в виде правильного треугольника");
        case IndenterKind::Rhombic:
            return QStringLiteral("Четырёхгранная пирамида с ромбическим основанием");
        case IndenterKind::BiCylindric:
            return QStringLiteral("Бицилиндрический наконечник");
        case IndenterKind::Brinell:
            break;
    }
    return {};
}

ArchiveResult SaveArchive(const ArchiveSession& session, int toolMode, const QDate& today) {
    IndenterKind kind = IndenterKind::Quadratic;
    // Brinell has to be turned away before the next line, because the counters have four slots,
    // indexed by the enum value minus one. The empty result returned here carries the default
    // outcome NoMethod.
    if (!IndenterOfToolMode(toolMode, kind) || kind == IndenterKind::Brinell) return {};
    // The increment happens before the dialog, so a cancelled save still uses up its number: "(1)"
    // is proposed, then "(2)".
    const QString name = DefaultArchiveName(kind, today, session.counters[kind]++);

    // The dialog selects the default name in the start folder.
    const FileDialogRequest request{kSaveArchiveTitle, kArchiveFilter,
                                    QDir(session.archiveFolder).filePath(name), 1};
    const FileDialogResult chosen = session.chooser.SaveFile(request);
    ArchiveResult result;
    if (!chosen.accepted || chosen.files.isEmpty()) {
        result.outcome = ArchiveOutcome::Cancelled;
        return result;
    }
    QString path = chosen.files.first();
    // "a.PVQ" is kept as typed, while "a.dat" becomes "a.dat.pvq".
    if (!path.endsWith(kExtension, Qt::CaseInsensitive)) path += kExtension;
    // The session is const, but this member is a reference, so the owner's folder changes. It is
    // remembered even if the save fails later.
    session.archiveFolder = QFileInfo(path).absolutePath();
    result.path = path;
    result.kind = kind;

    const QString databasePath = AppFile(session.appFolder, DatabaseName(kind));
    if (!QFile::exists(databasePath)) {
        result.outcome = ArchiveOutcome::NoDatabase;
        return result;
    }
    QString why;
    const std::optional<QByteArray> database = ReadWhole(databasePath, why);
    if (!database)
        return Failure(
            path, QStringLiteral("Не удалось прочитать файл %1\n%2").arg(Shown(databasePath), why));
    if (const FileStatus st = WriteWholeFile(path, EncodeArchive(kind, *database)); !st)
        return Failure(path,
                       FileFailureText(QStringLiteral("Не удалось записать архив"), path, st));
    result.outcome = ArchiveOutcome::Done;
    return result;
}

ArchiveResult LoadArchive(const ArchiveSession& session, const QDateTime& now) {
    const FileDialogRequest request{kOpenArchiveTitle, kArchiveFilter, session.archiveFolder, 1};
    const FileDialogResult chosen = session.chooser.OpenFiles(request, false);
    ArchiveResult result;
    if (!chosen.accepted || chosen.files.isEmpty()) {
        result.outcome = ArchiveOutcome::Cancelled;
        return result;
    }
    const QString path = chosen.files.first();
    session.archiveFolder = QFileInfo(path).absolutePath();
    result.path = path;

    QString why;
    const std::optional<QByteArray> bytes = ReadWhole(path, why);
    if (!bytes)
        return Failure(path,
                       QStringLiteral("Не удалось открыть архив %1\n%2").arg(Shown(path), why));
    const std::optional<ArchiveContents> contents = DecodeArchive(*bytes);
    if (!contents) {
        result.outcome = ArchiveOutcome::NotArchive;
        return result;
    }
    const QString databasePath = AppFile(session.appFolder, DatabaseName(contents->kind));
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    // Nothing is lost by opening an archive: records it replaces are kept first.
    const QByteArray previous = ReadDatabase(databasePath).value_or(QByteArray());
    // Less than one whole record means there is nothing to keep, so no automatic archive is made.
    if (previous.size() >= RecordSize(contents->kind)) {
        const AutoArchiveResult kept = AutoArchive(session.appFolder, contents->kind, now);
        if (!kept.status)
            return Failure(path, FileFailureText(QStringLiteral("Архив не открыт: не удалось "
                                                                "сохранить автоархив базы"),
                                                 databasePath, kept.status));
        result.autoArchive = kept.path;
    }
    if (const FileStatus st = WriteWholeFile(databasePath, contents->records); !st)
        return Failure(
            path, FileFailureText(QStringLiteral("Не удалось записать файл"), databasePath, st));
    // Lines of records that are also in the archive stay with them.
    const JournalMatch journal =
        ReadJournalMatch(session.appFolder, contents->kind, contents->records);
    // By now the database is already replaced, so a journal failure is reported in its own field
    // and the outcome remains Done.
    if (const FileStatus st = JournalReplaced(session.appFolder, contents->kind, contents->records,
                                              journal, journal.lineOf);
        !st)
        result.journalError =
            FileFailureText(QStringLiteral("Не удалось обновить журнал"),
                            AppFile(session.appFolder, JournalName(contents->kind)), st);
    result.outcome = ArchiveOutcome::Done;
    result.kind = contents->kind;
    result.title = ArchiveTitle(contents->kind);
    return result;
}

AutoArchiveResult AutoArchive(const QString& appFolder, IndenterKind kind, const QDateTime& now) {
    AutoArchiveResult result;
    const QString code = MethodCode(kind);
    const QString databasePath = AppFile(appFolder, DatabaseName(kind));
    if (code.isEmpty() || !QFileInfo::exists(databasePath)) return result;
    QString why;
    const std::optional<QByteArray> database = ReadWhole(databasePath, why);
    if (!database) {
        result.status = FileStatus::Failure(why);
        return result;
    }
    const QDir folder(AppFile(appFolder, QStringLiteral("Archives")));
    QDir().mkpath(folder.path());
    // The method code and the space after it are part of the prefix, so the clean-up below counts
    // and removes only this method's automatic archives.
    const QString prefix = QStringLiteral("Автосохранение ") + code + QLatin1Char(' ');
    // Zero-padded parts from year to second make alphabetical order match time order, which the
    // clean-up relies on. Hyphens stand in the time because Windows forbids colons in file names.
    const QString stem = prefix + now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = folder.filePath(stem + kExtension);
    // A third archive within the same second finds the plain name and " (2)" taken and gets "
    // (3)".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(stem + QStringLiteral(" (%1)").arg(n) + kExtension);
    result.status = WriteWholeFile(path, EncodeArchive(kind, *database));
    // Leaving before the clean-up means a failed write never costs an older archive.
    if (!result.status) return result;
    result.path = path;
    // The names sort by their time; the oldest beyond the kept number go.
    const QStringList kept = folder.entryList({prefix + QStringLiteral("*") + kExtension},
                                              QDir::Files, QDir::Name | QDir::Reversed);
    // The list runs newest first, so with 22 files the indexes 20 and 21, the two oldest, are
    // removed; with 20 or fewer the loop does not run.
    for (qsizetype i = kAutoArchivesKept; i < kept.size(); ++i)
        QFile::remove(folder.filePath(kept[i]));
    return result;
}
