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
//   number;date and time;load, kgf;scale name;µm per pixel;image file;tool;ball, mm;fingerprint
//
// fields separated by semicolons, quoted with double quotes when they hold a semicolon or a quote,
// numbers with a decimal comma; the ball is empty but for Brinell. The fingerprint is a hash of the
// record's bytes: the database stays the only truth, and a line whose fingerprint does not match
// its record (a journal left behind by an interrupted write, or by an archive opened over the
// database) is never shown beside the wrong record. Lines beyond the records, partial lines and
// lines of records written without a journal count as missing; missing lines show empty.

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
// load, scale name, µm per pixel, image file, tool, ball.
using JournalFields = QStringList;
inline constexpr int kJournalFieldCount = 7;

// "Data/Quadratic.journal.csv", ..., relative to AppFolder.
QString JournalName(IndenterKind kind);

// Column titles of the journal fields shown with a method's results: date and time, load, scale,
// µm per pixel, image file, tool, and the ball for Brinell; and the fields under them.
QStringList JournalHeaders(IndenterKind kind);
QStringList ShownJournalFields(IndenterKind kind, const JournalFields& fields);

// The measuring tool of a method, as the journal names it.
QString JournalToolName(IndenterKind kind);

// 8 hexadecimal digits identifying a record's bytes.
QByteArray RecordFingerprint(const char* record, int size);

// One journal line, with its line feed.
QByteArray JournalLine(int number, const JournalEntry& entry, const QByteArray& fingerprint);

// A journal's text and, for each whole record of a database, the line that describes it. Lines
// are matched to records in order by fingerprint, so lines of records no longer in the database
// are passed over.
struct JournalMatch {
    QByteArray text;
    struct Line {
        qsizetype begin = 0;   // the number
        qsizetype fields = 0;  // the first field
        qsizetype ball = 0;    // the semicolon before the ball
        qsizetype end = 0;     // the semicolon before the fingerprint
        qsizetype stop = 0;    // the line feed
        uint32_t fingerprint = 0;
        bool known = false;  // a line of fields with a fingerprint
    };
    std::vector<Line> lines;        // the complete lines that look like journal lines
    std::vector<qsizetype> lineOf;  // per record: an index into lines, or -1
};
JournalMatch MatchJournal(IndenterKind kind, const QByteArray& database, QByteArray journal);
// The same with the method's journal file (a missing or unreadable one is empty).
JournalMatch ReadJournalMatch(const QString& appFolder, IndenterKind kind,
                              const QByteArray& database);

// The shown fields of record r as they stand in the journal, separated by semicolons; empty when
// the record has no line.
QByteArrayView ShownJournalText(IndenterKind kind, const JournalMatch& match, size_t r);

// The journal fields of each whole record of `database`, in record order: an entry is empty when
// the journal has no line for the record.
std::vector<std::optional<JournalFields>> AlignJournal(IndenterKind kind,
                                                       const QByteArray& database,
                                                       const QByteArray& journal);
// Reads the method's journal aligned to these database bytes.
std::vector<std::optional<JournalFields>> ReadJournal(const QString& appFolder, IndenterKind kind,
                                                      const QByteArray& database);

// After an append: `database` is the method's whole database, its last record the one just
// appended, which `entry` describes. The journal is brought to one line per record, with the new
// line last: by appending that line when the journal has one line per record before and its last
// line describes the last of them, otherwise by rewriting it.
FileStatus JournalAppended(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const JournalEntry& entry);

// After the database was rewritten (a deletion, an archive opened): writes the journal anew for
// the records of `database`, record i taking line `lineOf[i]` of `match` (-1: an empty line). No
// record left, or no line known, removes the journal.
FileStatus JournalReplaced(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const JournalMatch& match, const std::vector<qsizetype>& lineOf);

// Removes the method's journal; true when it is gone.
bool RemoveJournal(const QString& appFolder, IndenterKind kind);
