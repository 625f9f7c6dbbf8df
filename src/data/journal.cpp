#include "journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "appfolder.h"
#include "csvtext.h"

namespace {

QString Decimal(double value, int precision) {
    return QString::number(value, 'g', precision).replace(QLatin1Char('.'), QLatin1Char(','));
}

uint32_t RecordHash(const char* record, int size) {
    // FNV-1a over 32-bit little-endian words (every record size is a multiple of 4).
    uint32_t hash = 2166136261u;
    for (int i = 0; i + 4 <= size; i += 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(record + i);
        hash ^= uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        hash *= 16777619u;
    }
    return hash;
}

QByteArray Hex(uint32_t value) { return QByteArray::number(value, 16).rightJustified(8, '0'); }

bool ParseHex(const char* p, qsizetype n, uint32_t& value) {
    if (n != 8) return false;
    value = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | uint32_t(digit);
    }
    return true;
}

const char* LastOf(const char* begin, const char* end, char c) {
    for (const char* p = end; p > begin;)
        if (*--p == c) return p;
    return nullptr;
}

// The fields a line may carry after the ball: a stage series' place (one field), the test's
// particulars (four), or the place and then the particulars. They are told apart by how many
// there are.
constexpr int kParticularFieldCount = 4;
// The separators of a line without them: after the number, between the seven fields and before
// the fingerprint.
constexpr int kPlainLineSeparators = kJournalFieldCount + 1;
constexpr int kMostLineSeparators = kPlainLineSeparators + 1 + kParticularFieldCount;

// The semicolons from p to `end` that are not within double quotes, at most `max` of them kept in
// `out`; returns how many there are (max + 1 meaning more than max).
int Separators(const char* p, const char* end, const char** out, int max) {
    int count = 0;
    bool quoted = false;
    for (; p < end; ++p) {
        if (*p == '"') {
            quoted = !quoted;  // a doubled quote within a field toggles twice
        } else if (*p == ';' && !quoted) {
            if (count == max) return max + 1;
            out[count++] = p;
        }
    }
    return count;
}

// The line of `data` that starts at p and ends with the line feed at `feed`.
JournalMatch::Line ScanLine(const char* data, const char* p, const char* feed) {
    JournalMatch::Line line;
    line.begin = p - data;
    line.stop = feed - data;
    const char* first = static_cast<const char*>(std::memchr(p, ';', size_t(feed - p)));
    const char* last = LastOf(p, feed, ';');
    const char* ball = last ? LastOf(p, last, ';') : nullptr;
    const char* extra = last;        // after the ball
    const char* place = last;        // before the place
    const char* particulars = last;  // before the particulars
    // The separators counted outside quotes (text fields may hold semicolons): the ball's stands
    // after the seventh field, whatever follows it.
    const char* separators[kMostLineSeparators + 1];
    if (last && ParseHex(last + 1, feed - last - 1, line.fingerprint)) {
        const int count = Separators(p, last + 1, separators, kMostLineSeparators + 1);
        const int more = count - kPlainLineSeparators;
        if (more == 1 || more == kParticularFieldCount || more == kParticularFieldCount + 1) {
            ball = separators[kJournalFieldCount - 1];
            extra = separators[kJournalFieldCount];
            if (more != kParticularFieldCount) place = extra;
            if (more != 1) particulars = separators[count - 1 - kParticularFieldCount];
        }
    }
    if (first && ball && ball > first && ParseHex(last + 1, feed - last - 1, line.fingerprint)) {
        line.fields = first + 1 - data;
        line.ball = ball - data;
        line.extra = extra - data;
        line.place = place - data;
        line.particulars = particulars - data;
        line.end = last - data;
        line.known = true;
    }
    return line;
}

// How many bytes of a journal are read for a database of `records` records.
qint64 ReadBound(qsizetype records) { return (qint64(records) + 1) * kJournalLineLimit; }

// The shortest line a journal of ours holds: a number, eight semicolons and the line feed.
constexpr qint64 kShortestLine = 10;

// Moves every offset of the line by `by` bytes.
void Shift(JournalMatch::Line& line, qsizetype by) {
    for (qsizetype* offset : {&line.begin, &line.fields, &line.ball, &line.extra, &line.place,
                              &line.particulars, &line.end, &line.stop})
        *offset += by;
}

// Collects, as a journal's lines come in, the line of each record of a database. A line goes to
// the first record of its fingerprint that has none yet, wherever it stands, so that records with
// the same bytes take their lines in order; lines of no record, lines of a record that has its
// line already, and lines that are not journal lines are passed over. Lines in step with the
// records need no look-up: the index of the records still waiting is built at the first line that
// is not.
class LineCollector {
  public:
    LineCollector(IndenterKind kind, const QByteArray& database, JournalMatch& match)
        : match_(match),
          size_(RecordSize(kind)),
          records_(database.constData()),
          count_(database.size() / size_) {
        match_.lineOf.assign(size_t(count_), -1);
    }
    qsizetype Records() const { return count_; }
    bool Done() const { return matched_ == count_; }

    // A scanned line of `data` (its offsets from `data`); `at` is where `data` stands in
    // match.text, or -1 to copy the line there when it is kept.
    void Take(JournalMatch::Line line, const char* data, qsizetype at) {
        const qsizetype r = RecordOf(line.fingerprint);
        if (r < 0) return;
        ReserveLines();
        if (at < 0) {
            at = match_.text.size() - line.begin;
            match_.text.append(data + line.begin, line.stop - line.begin + 1);
        }
        Shift(line, at);
        match_.lineOf[size_t(r)] = qsizetype(match_.lines.size());
        match_.lines.push_back(line);
        ++matched_;
    }

  private:
    // Room for a line per record, made when the first line is kept: records take a line at most.
    void ReserveLines() {
        if (match_.lines.capacity() == 0) match_.lines.reserve(size_t(count_));
    }

    // Every record's fingerprint, found at once the first time one is needed.
    uint32_t Fingerprint(qsizetype r) {
        if (fingerprints_.empty()) {
            fingerprints_.resize(size_t(count_));
            for (qsizetype i = 0; i < count_; ++i)
                fingerprints_[size_t(i)] = RecordHash(records_ + i * size_, size_);
        }
        return fingerprints_[size_t(r)];
    }

    // The record that takes a line of this fingerprint, or -1.
    qsizetype RecordOf(uint32_t fingerprint) {
        if (waiting_.empty()) {
            if (inStep_ < count_ && Fingerprint(inStep_) == fingerprint) return inStep_++;
            waiting_.reserve(size_t(count_ - inStep_));
            for (qsizetype r = inStep_; r < count_; ++r)
                waiting_.push_back({Fingerprint(r), uint32_t(r)});
            std::sort(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
                return a.fingerprint != b.fingerprint ? a.fingerprint < b.fingerprint
                                                      : a.record < b.record;
            });
            taken_.assign(waiting_.size(), 0);
            if (waiting_.empty()) return -1;
        }
        const auto first = std::lower_bound(
            waiting_.begin(), waiting_.end(), fingerprint,
            [](const Waiting& w, uint32_t value) { return w.fingerprint < value; });
        if (first == waiting_.end() || first->fingerprint != fingerprint) return -1;
        // The records of one fingerprint stand together in record order; the count of those that
        // took a line is kept with the first of them.
        const size_t at = size_t(first - waiting_.begin());
        const size_t next = at + taken_[at];
        if (next == waiting_.size() || waiting_[next].fingerprint != fingerprint) return -1;
        ++taken_[at];
        return waiting_[next].record;
    }

    struct Waiting {
        uint32_t fingerprint;
        uint32_t record;
    };
    JournalMatch& match_;
    const int size_;
    const char* const records_;
    const qsizetype count_;
    qsizetype matched_ = 0;
    qsizetype inStep_ = 0;          // the records before it took the lines in order
    std::vector<Waiting> waiting_;  // the records after those, by fingerprint
    std::vector<uint32_t> taken_;
    std::vector<uint32_t> fingerprints_;
};

// Hands the complete lines from p on to the collector; returns where the unfinished line at the
// end begins (or where it stopped, every record having its line). `skipping` tells that the text
// begins within a line too long to be a journal line. `base` is where match.text begins when the
// lines stand in it, or null.
const char* CollectLines(const char* p, const char* end, bool& skipping, LineCollector& collector,
                         const char* base) {
    while (p < end && !collector.Done()) {
        if (*p == '\n') {  // a run of blank lines goes by whole words
            skipping = false;
            for (++p; end - p >= 8; p += 8) {
                uint64_t word;
                std::memcpy(&word, p, 8);
                if (word != 0x0a0a0a0a0a0a0a0aULL) break;
            }
            continue;
        }
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!feed) break;
        if (skipping) {
            skipping = false;
        } else if (feed - p <= kJournalLineLimit) {
            const JournalMatch::Line line = ScanLine(p, p, feed);
            if (line.known) collector.Take(line, p, base ? p - base : -1);
        }
        p = feed + 1;
    }
    return p;
}

// Reads the journal file piece by piece, keeping only the lines that records take, and no further
// than its bound. A missing or unreadable file gives no line.
JournalMatch ReadMatch(const QString& path, IndenterKind kind, const QByteArray& database) {
    JournalMatch match;
    LineCollector collector(kind, database, match);
    if (collector.Done()) return match;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return match;
    QByteArray buffer(kJournalReadPiece + kJournalLineLimit, Qt::Uninitialized);
    const qint64 bound = ReadBound(collector.Records());
    // Room for the lines kept, as much as the file can give, so that keeping them never moves
    // them (only what is written is touched).
    match.text.reserve(qsizetype(std::min(file.size(), bound)));
    qint64 read = 0;
    qsizetype held = 0;  // an unfinished line at the start of the buffer
    bool skipping = false;
    while (!collector.Done() && read < bound) {
        const qint64 got =
            file.read(buffer.data() + held, std::min(kJournalReadPiece, bound - read));
        if (got < 0) return MatchJournal(kind, database, {});
        if (got == 0) break;  // a last line without its line feed was cut short
        read += got;
        const char* const end = buffer.constData() + held + got;
        const char* rest = CollectLines(buffer.constData(), end, skipping, collector, nullptr);
        held = end - rest;
        if (held > kJournalLineLimit) {
            skipping = true;
            held = 0;
        } else {
            std::memmove(buffer.data(), rest, size_t(held));
        }
    }
    return match;
}

// Whether the line of the record after `records` records, the last of them `last`, can simply be
// added to the journal at `path`: its last line is complete and is the line of that last record
// (its number and fingerprint), and its size is one that a journal of that many lines can have.
// Only the tail is read, so that storing a measurement costs no pass over the journal; a line out
// of step further up is never shown beside a wrong record, as lines go by their fingerprints, and
// the next rewrite puts it in step.
bool TailInStep(const QString& path, const char* last, int recordSize, qsizetype records) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return records == 0 && !QFileInfo::exists(path);
    const qint64 size = file.size();
    if (records == 0) return size == 0;
    if (size < records * kShortestLine || size > records * (kJournalLineLimit + 1)) return false;
    const qint64 tail = std::min<qint64>(size, kJournalLineLimit + 1);
    if (!file.seek(size - tail)) return false;
    const QByteArray bytes = file.read(tail);
    if (bytes.size() != tail || !bytes.endsWith('\n')) return false;
    const char* data = bytes.constData();
    const char* feed = data + tail - 1;
    const char* previous = LastOf(data, feed, '\n');
    if (!previous && tail < size) return false;  // longer than a line can be
    const char* start = previous ? previous + 1 : data;
    const JournalMatch::Line line = ScanLine(data, start, feed);
    return line.known &&
           QByteArrayView(start, line.fields - 1 - line.begin) == QByteArray::number(records) &&
           line.fingerprint == RecordHash(last, recordSize);
}

// The journal text for the records of `database`, record i from line lineOf[i] of the match.
QByteArray Rebuilt(IndenterKind kind, const QByteArray& database, const JournalMatch& match,
                   const std::vector<qsizetype>& lineOf) {
    const qsizetype n = database.size() / RecordSize(kind);
    QByteArray text;
    text.reserve(match.text.size() + n * 16);
    for (qsizetype r = 0; r < n; ++r) {
        text += QByteArray::number(r + 1);
        text += ';';
        const qsizetype at = r < qsizetype(lineOf.size()) ? lineOf[r] : -1;
        if (at >= 0) {
            const JournalMatch::Line& line = match.lines[size_t(at)];
            // The fields and the fingerprint as they stand: the record is the one they describe.
            text.append(match.text.constData() + line.fields, line.stop - line.fields);
        } else {
            // Empty fields and no fingerprint: a line that never stands for a record.
            text += QByteArray(kJournalFieldCount, ';');
        }
        text += '\n';
    }
    return text;
}

// The fields of each record's line.
std::vector<std::optional<JournalFields>> Fields(const JournalMatch& match) {
    std::vector<std::optional<JournalFields>> aligned(match.lineOf.size());
    for (size_t r = 0; r < aligned.size(); ++r) {
        if (match.lineOf[r] < 0) continue;
        const JournalMatch::Line& line = match.lines[size_t(match.lineOf[r])];
        QStringList fields = SplitCsvLine(
            QString::fromUtf8(match.text.constData() + line.fields, line.extra - line.fields));
        if (fields.size() != kJournalFieldCount) continue;
        // The place, when the line has one, is the eighth.
        if (line.place != line.end) {
            const qsizetype placeEnd = line.particulars != line.end ? line.particulars : line.end;
            fields << SplitCsvLine(QString::fromUtf8(match.text.constData() + line.place + 1,
                                                     placeEnd - line.place - 1))
                          .value(0);
        }
        aligned[r] = std::move(fields);
    }
    return aligned;
}

}  // namespace

QString JournalName(IndenterKind kind) {
    QString name = DatabaseName(kind);
    name.chop(4);  // ".dat"
    return name + QStringLiteral(".journal.csv");
}

QStringList JournalHeaders(IndenterKind kind) {
    QStringList headers{QStringLiteral("Дата и время"), QStringLiteral("Нагрузка, кгс"),
                        QStringLiteral("Шкала"),        QStringLiteral("мкм/пиксель"),
                        QStringLiteral("Изображение"),  QStringLiteral("Инструмент")};
    if (kind == IndenterKind::Brinell) headers << QStringLiteral("Шарик, мм");
    return headers;
}

QStringList ShownJournalFields(IndenterKind kind, const JournalFields& fields) {
    return fields.mid(0,
                      kind == IndenterKind::Brinell ? kJournalFieldCount : kJournalFieldCount - 1);
}

QString JournalToolName(IndenterKind kind, bool automatic) {
    if (automatic) return QStringLiteral("автоконтур");
    switch (kind) {
        case IndenterKind::Quadratic:
            return QStringLiteral("4 вершины");
        case IndenterKind::Triangular:
            return QStringLiteral("3 вершины");
        case IndenterKind::Rhombic:
        case IndenterKind::BiCylindric:
            return QStringLiteral("отрезок");
        case IndenterKind::Brinell:
            return QStringLiteral("окружность по 3 точкам");
    }
    return {};
}

QString JournalPlaceText(const JournalPlace& place) {
    return QStringLiteral("ячейка %1:%2 X=%3 мкм Y=%4 мкм")
        .arg(place.column)
        .arg(place.row)
        .arg(QString::number(place.xUm, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
             QString::number(place.yUm, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
}

std::optional<JournalPlace> ParseJournalPlace(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^ячейка (\\d+):(\\d+) X=(-?\\d+(?:,\\d+)?) мкм Y=(-?\\d+(?:,\\d+)?) мкм$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    JournalPlace place;
    place.column = m.captured(1).toInt();
    place.row = m.captured(2).toInt();
    place.xUm = QString(m.captured(3)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    place.yUm = QString(m.captured(4)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return place;
}

QByteArray RecordFingerprint(const char* record, int size) { return Hex(RecordHash(record, size)); }

namespace {

QByteArray JoinedLine(int number, const QStringList& fields, const QByteArray& fingerprint) {
    QByteArray line = QByteArray::number(number);
    for (const QString& field : fields) {
        line += ';';
        line += CsvField(field).toUtf8();
    }
    line += ';';
    line += fingerprint;
    line += '\n';
    return line;
}

}  // namespace

QByteArray JournalLine(int number, const JournalEntry& entry, const QByteArray& fingerprint) {
    JournalFields fields{
        entry.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
        QString::number(entry.loadKgf, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')),
        entry.scaleName,
        Decimal(entry.umPerPixel, 7),
        QDir::toNativeSeparators(entry.imageFile),
        entry.tool,
        entry.ballMm ? Decimal(*entry.ballMm, 6) : QString(),
    };
    const TestParticulars particulars = CleanParticulars(entry.particulars);
    if (entry.place) fields.push_back(JournalPlaceText(*entry.place));
    if (!particulars.IsEmpty())
        fields << particulars.specimen << particulars.material << particulars.customer
               << particulars.operatorName;
    QByteArray line = JoinedLine(number, fields, fingerprint);
    // A line the journal could not take back is never written: its longest text is cut, marked,
    // until it fits. Every character cut takes at least one byte with it.
    const QString mark = QStringLiteral(" …(сокращено)");
    while (line.size() > kJournalLineLimit) {
        const auto longest = std::max_element(
            fields.begin(), fields.end(),
            [](const QString& a, const QString& b) { return a.size() < b.size(); });
        if (longest->size() <= mark.size())
            break;  // nothing long left (not reached: a line of
                    // such fields is far below the limit)
        const qsizetype excess = line.size() - kJournalLineLimit;
        qsizetype keep = std::max<qsizetype>(0, longest->size() - excess - mark.size());
        if (keep > 0 && longest->at(keep - 1).isHighSurrogate()) --keep;
        *longest = longest->left(keep) + mark;
        line = JoinedLine(number, fields, fingerprint);
    }
    return line;
}

JournalMatch MatchJournal(IndenterKind kind, const QByteArray& database, QByteArray journal) {
    JournalMatch match;
    match.text = std::move(journal);
    LineCollector collector(kind, database, match);
    const char* const begin = match.text.constData();
    const qint64 bound = std::min<qint64>(match.text.size(), ReadBound(collector.Records()));
    bool skipping = false;
    CollectLines(begin, begin + bound, skipping, collector, begin);
    return match;
}

JournalMatch ReadJournalMatch(const QString& appFolder, IndenterKind kind,
                              const QByteArray& database) {
    return ReadMatch(AppFile(appFolder, JournalName(kind)), kind, database);
}

QByteArrayView ShownJournalText(IndenterKind kind, const JournalMatch& match, size_t r) {
    if (r >= match.lineOf.size() || match.lineOf[r] < 0) return {};
    const JournalMatch::Line& line = match.lines[size_t(match.lineOf[r])];
    const qsizetype end = kind == IndenterKind::Brinell ? line.extra : line.ball;
    return QByteArrayView(match.text.constData() + line.fields, end - line.fields);
}

std::optional<TestParticulars> JournalParticulars(const JournalMatch& match, size_t r) {
    if (r >= match.lineOf.size() || match.lineOf[r] < 0) return std::nullopt;
    const JournalMatch::Line& line = match.lines[size_t(match.lineOf[r])];
    if (line.particulars == line.end) return std::nullopt;
    const QStringList fields = SplitCsvLine(QString::fromUtf8(
        match.text.constData() + line.particulars + 1, line.end - line.particulars - 1));
    if (fields.size() != kParticularFieldCount) return std::nullopt;
    return TestParticulars{fields[0], fields[1], fields[2], fields[3]};
}

std::vector<std::optional<JournalFields>> AlignJournal(IndenterKind kind,
                                                       const QByteArray& database,
                                                       const QByteArray& journal) {
    return Fields(MatchJournal(kind, database, journal));
}

std::vector<std::optional<JournalFields>> ReadJournal(const QString& appFolder, IndenterKind kind,
                                                      const QByteArray& database) {
    return Fields(ReadJournalMatch(appFolder, kind, database));
}

JournalDetails DetailsOf(IndenterKind kind, const JournalMatch& match) {
    const std::vector<std::optional<JournalFields>> fields = Fields(match);
    std::vector<std::optional<TestParticulars>> particulars(fields.size());
    bool anyPlace = false, anyParticulars = false;
    for (size_t r = 0; r < fields.size(); ++r) {
        anyPlace = anyPlace || (fields[r] && fields[r]->size() > kJournalFieldCount);
        particulars[r] = JournalParticulars(match, r);
        anyParticulars = anyParticulars || (particulars[r] && !particulars[r]->IsEmpty());
    }
    JournalDetails details;
    details.headers = JournalHeaders(kind);
    if (anyPlace) details.headers << QStringLiteral("Точка");
    if (anyParticulars)
        details.headers << QStringLiteral("Образец") << QStringLiteral("Материал")
                        << QStringLiteral("Заказчик") << QStringLiteral("Оператор");
    details.rows.reserve(fields.size());
    for (size_t r = 0; r < fields.size(); ++r) {
        if (!fields[r]) {
            details.rows.emplace_back();
            continue;
        }
        QStringList row = ShownJournalFields(kind, *fields[r]);
        if (anyPlace) row << fields[r]->value(kJournalFieldCount);
        if (anyParticulars) {
            const TestParticulars p = particulars[r].value_or(TestParticulars{});
            row << p.specimen << p.material << p.customer << p.operatorName;
        }
        details.rows.push_back(std::move(row));
    }
    return details;
}

FileStatus JournalAppended(const QString& appFolder, IndenterKind kind, const JournalEntry& entry) {
    const int size = RecordSize(kind);
    QFile file(AppFile(appFolder, DatabaseName(kind)));
    if (!file.open(QIODevice::ReadOnly)) return FileStatus::Failure(EIO);
    const qsizetype n = file.size() / size;
    if (n == 0) return {};
    // The last two records tell whether the journal's tail is in step; all of them are read only
    // when it is not.
    const qsizetype tail = std::min<qsizetype>(n, 2);
    QByteArray records;
    if (!file.seek((n - tail) * size) || (records = file.read(tail * size)).size() != tail * size)
        return FileStatus::Failure(EIO);
    const QString path = AppFile(appFolder, JournalName(kind));
    const QByteArray line = JournalLine(
        int(n), entry, RecordFingerprint(records.constData() + (tail - 1) * size, size));
    if (TailInStep(path, records.constData(), size, n - 1)) return AppendToFile(path, line);
    // Written anew: each record before with the line of its fingerprint, the rest dropped.
    if (!file.seek(0)) return FileStatus::Failure(EIO);
    const QByteArray before = file.read((n - 1) * size);
    if (before.size() != (n - 1) * size) return FileStatus::Failure(EIO);
    const JournalMatch match = ReadMatch(path, kind, before);
    return WriteWholeFile(path, Rebuilt(kind, before, match, match.lineOf) + line);
}

FileStatus JournalReplaced(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const JournalMatch& match, const std::vector<qsizetype>& lineOf) {
    // Without a record or a known line there is nothing to keep: the lines would all be empty.
    const qsizetype n = database.size() / RecordSize(kind);
    const bool anyKnown =
        std::any_of(lineOf.begin(), lineOf.begin() + std::min<qsizetype>(n, lineOf.size()),
                    [](qsizetype at) { return at >= 0; });
    if (n == 0 || !anyKnown) {
        if (RemoveJournal(appFolder, kind)) return {};
        return FileStatus::Failure(EACCES);
    }
    return WriteWholeFile(AppFile(appFolder, JournalName(kind)),
                          Rebuilt(kind, database, match, lineOf));
}

bool RemoveJournal(const QString& appFolder, IndenterKind kind) {
    const QString path = AppFile(appFolder, JournalName(kind));
    return !QFileInfo::exists(path) || QFile::remove(path);
}
