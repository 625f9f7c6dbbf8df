#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "filestore.h"
#include "records.h"

// The journal of a method's database: "Data/<method>.journal.csv" beside "Data/<method>.dat", one
// UTF-8 line per record, no header line, so that line N describes record N:
//
//   number;date and time;load, kgf;scale name;µm per pixel;ball, mm;image file;tool;fingerprint
//
// fields separated by semicolons, quoted with double quotes when they hold a semicolon or a quote,
// numbers with a decimal comma. The fingerprint is a hash of the record's bytes: the database
// stays the only truth, and a line whose fingerprint does not match its record (a journal left
// behind by an interrupted write, or by an archive opened over the database) is never shown
// beside the wrong record. Lines beyond the records, partial lines and lines of records written
// without a journal count as missing; missing lines show empty.

// How one record was made.
struct JournalEntry {
    QDateTime madeAt;
    double loadKgf = 0;
    QString scaleName;
    float umPerPixel = 0;
    std::optional<double> ballMm;  // Brinell only
    QString imageFile;
    QString tool;
};

// The seven text fields of a journal line between the number and the fingerprint: date and time,
// load, scale name, µm per pixel, ball, image file, tool.
using JournalFields = QStringList;
inline constexpr int kJournalFieldCount = 7;

// "Data/Quadratic.journal.csv", ..., relative to AppFolder.
QString JournalName(IndenterKind kind);

// Column titles of the journal fields shown with a method's results: date and time, load, scale,
// µm per pixel, the ball for Brinell, image file, tool; and the fields under them.
QStringList JournalHeaders(IndenterKind kind);
QStringList ShownJournalFields(IndenterKind kind, const JournalFields& fields);

// The measuring tool of a method, as the journal names it.
QString JournalToolName(IndenterKind kind);

// 8 hexadecimal digits identifying a record's bytes.
QByteArray RecordFingerprint(const char* record, int size);

// One journal line, with its line feed.
QByteArray JournalLine(int number, const JournalEntry& entry, const QByteArray& fingerprint);

// The journal fields of each whole record of `database`, in record order: an entry is empty when
// the journal has no line for the record. Lines are matched to records in order by fingerprint,
// so lines of records no longer in the database are passed over.
std::vector<std::optional<JournalFields>> AlignJournal(IndenterKind kind, const QByteArray& database,
                                                       const QByteArray& journal);

// Reads the method's journal (a missing or unreadable one is empty) aligned to these database bytes.
std::vector<std::optional<JournalFields>> ReadJournal(const QString& appFolder, IndenterKind kind,
                                                      const QByteArray& database);

// The journal text for these records: line N for record N, each from `fields` when present.
QByteArray JournalText(IndenterKind kind, const QByteArray& database,
                       const std::vector<std::optional<JournalFields>>& fields);

// After an append: `database` is the method's whole database, its last record the one just
// appended, which `entry` describes. The journal is brought to one line per record, with the new
// line last: usually by appending that line, by rewriting it when it was not in step.
FileStatus JournalAppended(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const JournalEntry& entry);

// After the database was rewritten (a deletion, an archive opened): writes the journal anew from
// `fields`, one per record of `database`. No record left, or no line known, removes the journal.
FileStatus JournalReplaced(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const std::vector<std::optional<JournalFields>>& fields);

// Removes the method's journal; true when it is gone.
bool RemoveJournal(const QString& appFolder, IndenterKind kind);
