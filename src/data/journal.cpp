#include "journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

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

// The line of `data` that starts at p and ends with the line feed at `feed`.
JournalMatch::Line ScanLine(const char* data, const char* p, const char* feed) {
    JournalMatch::Line line;
    line.begin = p - data;
    line.stop = feed - data;
    const char* first = static_cast<const char*>(std::memchr(p, ';', size_t(feed - p)));
    const char* last = LastOf(p, feed, ';');
    const char* ball = last ? LastOf(p, last, ';') : nullptr;
    if (first && ball && ball > first && ParseHex(last + 1, feed - last - 1, line.fingerprint)) {
        line.fields = first + 1 - data;
        line.ball = ball - data;
        line.end = last - data;
        line.known = true;
    }
    return line;
}

// The complete lines of a journal; a last line without its line feed was cut short and is left out.
std::vector<JournalMatch::Line> ScanLines(const QByteArray& text) {
    std::vector<JournalMatch::Line> lines;
    const char* data = text.constData();
    const char* const stop = data + text.size();
    for (const char* p = data; p < stop;) {
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(stop - p)));
        if (!feed) break;
        lines.push_back(ScanLine(data, p, feed));
        p = feed + 1;
    }
    return lines;
}

// True when the journal holds exactly one complete line per record of `before` and its last line
// is the one of the last record (its number and fingerprint): the next line can simply be added.
// Only the count and the last line are looked at, so that storing a measurement does not cost a
// pass over every record; a line out of step further up is never shown beside a wrong record, as
// lines are shown by their fingerprints, and the next rewrite puts it in step.
bool EndsInStep(const QByteArray& journal, const char* before, int recordSize, qsizetype records) {
    if (records == 0) return journal.isEmpty();
    if (!journal.endsWith('\n') || journal.count('\n') != records) return false;
    const char* data = journal.constData();
    const char* feed = data + journal.size() - 1;
    const char* previous = LastOf(data, feed, '\n');
    const char* start = previous ? previous + 1 : data;
    const JournalMatch::Line line = ScanLine(data, start, feed);
    return line.known &&
           QByteArrayView(start, line.fields - 1 - line.begin) == QByteArray::number(records) &&
           line.fingerprint == RecordHash(before + (records - 1) * recordSize, recordSize);
}

std::optional<QByteArray> ReadIfThere(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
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
    return kind == IndenterKind::Brinell ? fields : fields.mid(0, kJournalFieldCount - 1);
}

QString JournalToolName(IndenterKind kind) {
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

QByteArray RecordFingerprint(const char* record, int size) { return Hex(RecordHash(record, size)); }

QByteArray JournalLine(int number, const JournalEntry& entry, const QByteArray& fingerprint) {
    const JournalFields fields{
        entry.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
        QString::number(entry.loadKgf, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')),
        entry.scaleName,
        Decimal(entry.umPerPixel, 7),
        QDir::toNativeSeparators(entry.imageFile),
        entry.tool,
        entry.ballMm ? Decimal(*entry.ballMm, 6) : QString(),
    };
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

JournalMatch MatchJournal(IndenterKind kind, const QByteArray& database, QByteArray journal) {
    JournalMatch match;
    match.text = std::move(journal);
    match.lines = ScanLines(match.text);
    const int size = RecordSize(kind);
    const qsizetype n = database.size() / size;
    match.lineOf.assign(size_t(n), -1);
    const qsizetype count = qsizetype(match.lines.size());
    if (count == 0) return match;
    // A record takes the first line of its fingerprint after the line its predecessor took, so the
    // order of the records is kept and the lines of a gap are passed over. Lines in step with the
    // records need no look-up; the index is built at the first that is not.
    std::unordered_map<uint32_t, std::vector<qsizetype>> byFingerprint;
    bool indexed = false;
    qsizetype next = 0;
    for (qsizetype r = 0; r < n; ++r) {
        const uint32_t fingerprint = RecordHash(database.constData() + r * size, size);
        if (next < count && match.lines[size_t(next)].known &&
            match.lines[size_t(next)].fingerprint == fingerprint) {
            match.lineOf[size_t(r)] = next++;
            continue;
        }
        if (!indexed) {
            for (qsizetype i = 0; i < count; ++i)
                if (match.lines[size_t(i)].known)
                    byFingerprint[match.lines[size_t(i)].fingerprint].push_back(i);
            indexed = true;
        }
        const auto found = byFingerprint.find(fingerprint);
        if (found == byFingerprint.end()) continue;
        const auto at = std::lower_bound(found->second.begin(), found->second.end(), next);
        if (at == found->second.end()) continue;
        match.lineOf[size_t(r)] = *at;
        next = *at + 1;
    }
    return match;
}

JournalMatch ReadJournalMatch(const QString& appFolder, IndenterKind kind,
                              const QByteArray& database) {
    return MatchJournal(kind, database,
                        ReadIfThere(AppFile(appFolder, JournalName(kind))).value_or(QByteArray()));
}

QByteArrayView ShownJournalText(IndenterKind kind, const JournalMatch& match, size_t r) {
    if (r >= match.lineOf.size() || match.lineOf[r] < 0) return {};
    const JournalMatch::Line& line = match.lines[size_t(match.lineOf[r])];
    const qsizetype end = kind == IndenterKind::Brinell ? line.end : line.ball;
    return QByteArrayView(match.text.constData() + line.fields, end - line.fields);
}

std::vector<std::optional<JournalFields>> AlignJournal(IndenterKind kind,
                                                       const QByteArray& database,
                                                       const QByteArray& journal) {
    const JournalMatch match = MatchJournal(kind, database, journal);
    std::vector<std::optional<JournalFields>> aligned(match.lineOf.size());
    for (size_t r = 0; r < aligned.size(); ++r) {
        if (match.lineOf[r] < 0) continue;
        const JournalMatch::Line& line = match.lines[size_t(match.lineOf[r])];
        QStringList fields = SplitCsvLine(
            QString::fromUtf8(match.text.constData() + line.fields, line.end - line.fields));
        if (fields.size() == kJournalFieldCount) aligned[r] = std::move(fields);
    }
    return aligned;
}

std::vector<std::optional<JournalFields>> ReadJournal(const QString& appFolder, IndenterKind kind,
                                                      const QByteArray& database) {
    return AlignJournal(kind, database,
                        ReadIfThere(AppFile(appFolder, JournalName(kind))).value_or(QByteArray()));
}

FileStatus JournalAppended(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const JournalEntry& entry) {
    const int size = RecordSize(kind);
    const qsizetype n = database.size() / size;
    if (n == 0) return {};
    const QString path = AppFile(appFolder, JournalName(kind));
    const QByteArray line =
        JournalLine(int(n), entry, RecordFingerprint(database.constData() + (n - 1) * size, size));
    const QByteArray journal = ReadIfThere(path).value_or(QByteArray());
    if (EndsInStep(journal, database.constData(), size, n - 1)) return AppendToFile(path, line);
    const QByteArray before = database.left((n - 1) * size);
    const JournalMatch match = MatchJournal(kind, before, journal);
    // In step when the journal is exactly the lines of the records before: then one line is added.
    const QByteArray inStep = Rebuilt(kind, before, match, match.lineOf);
    if (match.text == inStep) return AppendToFile(path, line);
    return WriteWholeFile(path, inStep + line);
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
