#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

#include "filestore.h"
#include "records.h"

class FileChooser;

// Archives (".pvq"): a copy of one diamond method's database behind an 8-byte ArchiveHeader,
// little-endian: "HRD", a zero byte, the method code as a 32-bit signed integer (1 Quadratic,
// 2 Triangular, 3 Rhombic, 4 BiCylindric), then the records byte for byte. No record count:
// n = (file size - 8) / record size; a trailing partial record is ignored. Brinell has none.

inline constexpr int kArchiveHeaderSize = 8;

// The method of an archive code 1..4; false for any other code (Brinell's 5 included).
bool IndenterOfArchiveCode(int32_t code, IndenterKind& kind);

// The 8 header bytes followed by the whole records of the database bytes.
QByteArray EncodeArchive(IndenterKind kind, const QByteArray& database);

struct ArchiveContents {
    IndenterKind kind = IndenterKind::Quadratic;
    QByteArray records;  // whole records only
};

// Nothing when the bytes do not begin with "HRD" and a zero byte, or the code is not 1..4.
std::optional<ArchiveContents> DecodeArchive(const QByteArray& bytes);

// "Hq ", "Ht ", "Hr ", "Hb " + year-month-day without leading zeros + " (" + counter + ")",
// e.g. "Hq 2024-3-5 (1)". Empty for Brinell.
QString DefaultArchiveName(IndenterKind kind, const QDate& date, int counter);

// The title the data page shows after an archive of the method is opened.
QString ArchiveTitle(IndenterKind kind);

// Before a deletion or a clearing the database of a diamond method is kept as an automatic
// archive in Archives/, "Автосохранение Hq 2026-12-16 14-05-33.pvq" (" (2)" and so on within one
// second), of which the kAutoArchivesKept newest per method stay. `path` is empty when there was
// nothing to keep (no database, or Brinell, which archives do not hold).
inline constexpr int kAutoArchivesKept = 20;
struct AutoArchiveResult {
    FileStatus status;
    QString path;
};
AutoArchiveResult AutoArchive(const QString& appFolder, IndenterKind kind, const QDateTime& now);

inline const QString kSaveArchiveTitle = QStringLiteral("Сохранить архив");
inline const QString kOpenArchiveTitle = QStringLiteral("Открыть архив");
inline const QString kArchiveFilter = QStringLiteral("Микротвёрдость (*.pvq)|*.pvq");

// The numbers of the next default names, one per diamond method; 1 at program start.
struct ArchiveCounters {
    std::array<int, 4> next{1, 1, 1, 1};
    int& operator[](IndenterKind kind) { return next[static_cast<size_t>(kind) - 1]; }
};

// Where the archive dialogs start, and the default names. ArchiveFolder belongs to the main
// window; the counters live as long as the program runs.
struct ArchiveSession {
    QString appFolder;
    QString& archiveFolder;
    ArchiveCounters& counters;
    FileChooser& chooser;
};

enum class ArchiveOutcome {
    NoMethod,    // save: the pointer, the line or the Brinell tool is selected; nothing happened
    Cancelled,   // the dialog was cancelled
    NoDatabase,  // save: the method has no database file; no archive written
    NotArchive,  // open: not an archive of a diamond method; ignored without a message
    Done,        // saved, or opened: the method's database now holds the archive's records
    Failed,      // a file could not be read or written: show `message` in an "Ошибка" box
};

struct ArchiveResult {
    ArchiveOutcome outcome = ArchiveOutcome::NoMethod;
    QString path;  // the chosen archive file, when one was chosen
    QString message;
    // Open, Done: the method to switch to (its tool button down, ToolMode = its code, the data
    // panel shown, its results refreshed) and the title to set after the refresh.
    IndenterKind kind = IndenterKind::Quadratic;
    QString title;
    // Open, Done: the automatic archive the replaced database was kept in (empty when it held no
    // record), and, when the journal could not be brought in step, the text of an "Ошибка" box.
    QString autoArchive;
    QString journalError;
};

// "Сохранить в архив" with the tool mode in use. The method's counter goes up as soon as the
// default name is proposed. A chosen name without the extension ".pvq" gets it. An existing
// file is replaced; a database that cannot be read leaves it untouched.
ArchiveResult SaveArchive(const ArchiveSession& session, int toolMode, const QDate& today);

// "Открыть архив": replaces the method's database with the archive's records. A database that
// holds records is first kept as an automatic archive, as before a deletion; when that cannot be
// done, or the database cannot be written, it keeps its previous records. Journal lines of
// records that are also in the archive stay with them.
ArchiveResult LoadArchive(const ArchiveSession& session,
                          const QDateTime& now = QDateTime::currentDateTime());
