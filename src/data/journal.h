#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "filestore.h"
#include "particulars.h"
#include "records.h"

// The journal of a method's database: "Data/<method>.journal.csv" beside "Data/<method>.dat", one
// UTF-8 line per record, no header line, so that line N describes record N:
//
//   number;date and time;load, kgf;scale name;µm per pixel;image file;tool;ball, mm;fingerprint
//
// fields separated by semicolons, quoted with double quotes when they hold a semicolon or a quote,
// numbers with a decimal comma; the ball is empty but for Brinell. More fields may follow the
// ball: the place of a measurement made at a point of a stage series (one field),
//
//   ...;tool;ball;ячейка 3:1 X=8050,0 мкм Y=9000,0 мкм;fingerprint
//
// the particulars of its test (four: specimen, material, customer and operator), or the place and
// then the particulars; they are told apart by how many there are, and lines without them stay as
// they were. The fingerprint is a hash of the record's bytes: the database stays the only truth. A
// line goes with the record of its fingerprint wherever it stands, and is never shown beside
// another record (a journal left behind by an interrupted write, or by an archive opened over the
// database). Lines of no record, partial lines, lines too long to be journal lines and whatever
// lies beyond the journal's bound count as damage: they are passed over and dropped by the next
// rewrite. Records without a line (written without a journal) show empty.

// A journal line longer than this is damage. A journal is read no further than one such line per
// record and one more: a damaged file costs no more than its records allow.
inline constexpr qsizetype kJournalLineLimit = 16 * 1024;
// A journal file is read this many bytes at a time.
inline constexpr qint64 kJournalReadPiece = 4 << 20;

// Where a measurement of a stage series was made: its matrix cell (from 1) and the stage position.
struct JournalPlace {
    int column = 1;
    int row = 1;
    double xUm = 0;
    double yUm = 0;
    bool operator==(const JournalPlace&) const = default;
};

// How one record was made.
struct JournalEntry {
    QDateTime madeAt;
    double loadKgf = 0;
    QString scaleName;
    float umPerPixel = 0;
    std::optional<double> ballMm;  // Brinell only
    QString imageFile;
    QString tool;
    TestParticulars particulars;        // written only when not empty
    std::optional<JournalPlace> place;  // a point of a stage series only
};

// The seven text fields of a journal line between the number and the fingerprint: date and time,
// load, scale name, µm per pixel, image file, tool, ball; and an eighth, the place, when the line
// has one.
using JournalFields = QStringList;
inline constexpr int kJournalFieldCount = 7;

// The place field's text, and the place read back from it (nothing when it is not a place).
QString JournalPlaceText(const JournalPlace& place);
std::optional<JournalPlace> ParseJournalPlace(const QString& text);

// "Data/Quadratic.journal.csv", ..., relative to AppFolder.
QString JournalName(IndenterKind kind);

// Column titles of the journal fields shown with a method's results: date and time, load, scale,
// µm per pixel, image file, tool, and the ball for Brinell; and the fields under them.
QStringList JournalHeaders(IndenterKind kind);
QStringList ShownJournalFields(IndenterKind kind, const JournalFields& fields);

// The measuring tool of a method, as the journal names it: the clicks or the dragged line of the
// method, or the automatic outline found by the detector ("автоконтур").
QString JournalToolName(IndenterKind kind, bool automatic = false);

// 8 hexadecimal digits identifying a record's bytes.
QByteArray RecordFingerprint(const char* record, int size);

// One journal line, with its line feed.
QByteArray JournalLine(int number, const JournalEntry& entry, const QByteArray& fingerprint);

// For each whole record of a database, the journal line that describes it. A line goes to the
// first record of its fingerprint without a line, wherever it stands, so records with the same
// bytes take their lines in order; the journal is read until every record has its line, and no
// further than its bound.
struct JournalMatch {
    QByteArray text;  // the lines kept (or the whole journal, as given to MatchJournal)
    struct Line {
        qsizetype begin = 0;        // the number
        qsizetype fields = 0;       // the first field
        qsizetype ball = 0;         // the semicolon before the ball
        qsizetype extra = 0;        // the semicolon after the ball, or `end`
        qsizetype place = 0;        // the semicolon before the place, or `end`
        qsizetype particulars = 0;  // the semicolon before the particulars, or `end`
        qsizetype end = 0;          // the semicolon before the fingerprint
        qsizetype stop = 0;         // the line feed
        uint32_t fingerprint = 0;
        bool known = false;  // a line of fields with a fingerprint
    };
    std::vector<Line> lines;        // the lines records took, at most one per record
    std::vector<qsizetype> lineOf;  // per record: an index into lines, or -1
};
JournalMatch MatchJournal(IndenterKind kind, const QByteArray& database, QByteArray journal);
// The same with the method's journal file (a missing or unreadable one is empty).
JournalMatch ReadJournalMatch(const QString& appFolder, IndenterKind kind,
                              const QByteArray& database);

// The shown fields of record r as they stand in the journal, separated by semicolons; empty when
// the record has no line.
QByteArrayView ShownJournalText(IndenterKind kind, const JournalMatch& match, size_t r);

// The particulars in record r's line, when it has them.
std::optional<TestParticulars> JournalParticulars(const JournalMatch& match, size_t r);

// The journal fields of each whole record of `database`, in record order: an entry is empty when
// the journal has no line for the record.
std::vector<std::optional<JournalFields>> AlignJournal(IndenterKind kind,
                                                       const QByteArray& database,
                                                       const QByteArray& journal);
// Reads the method's journal aligned to these database bytes.
std::vector<std::optional<JournalFields>> ReadJournal(const QString& appFolder, IndenterKind kind,
                                                      const QByteArray& database);

// The "Подробно" columns of a method's results: the journal fields shown for it, then "Точка"
// when any record's line names a stage series' place and the four particulars ("Образец",
// "Материал", "Заказчик", "Оператор") when any carries them. A row per record, empty for a record
// without a line.
struct JournalDetails {
    QStringList headers;
    std::vector<QStringList> rows;
};
JournalDetails DetailsOf(IndenterKind kind, const JournalMatch& match);

// After an append to the method's database, whose last record is the one just appended and
// described by `entry`: the new line goes last in the journal. It is appended when the journal's
// tail is in step (its last line is that of the record before, by number and fingerprint, and its
// size one that many lines can have); only the tail and the last two records are read for that.
// Otherwise the journal is written anew, one line per record, lines kept by their fingerprints.
FileStatus JournalAppended(const QString& appFolder, IndenterKind kind, const JournalEntry& entry);

// After the database was rewritten (a deletion, an archive opened): writes the journal anew for
// the records of `database`, record i taking line `lineOf[i]` of `match` (-1: an empty line). No
// record left, or no line known, removes the journal.
FileStatus JournalReplaced(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const JournalMatch& match, const std::vector<qsizetype>& lineOf);

// Removes the method's journal; true when it is gone.
bool RemoveJournal(const QString& appFolder, IndenterKind kind);
