#include "journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>

#include "appfolder.h"
#include "csvtext.h"

namespace {

constexpr int kLineFields = kJournalFieldCount + 2;  // with the number and the fingerprint
constexpr int kBallField = 4;

QString Decimal(double value, int precision) {
    return QString::number(value, 'g', precision).replace(QLatin1Char('.'), QLatin1Char(','));
}

struct ParsedLine {
    JournalFields fields;
    QByteArray fingerprint;
};

// The complete lines of a journal; a last line without its line feed was cut short and is left out,
// as are lines that do not have the journal's fields.
std::vector<ParsedLine> ParseJournal(const QByteArray& journal) {
    std::vector<ParsedLine> lines;
    qsizetype start = 0;
    while (start < journal.size()) {
        const qsizetype end = journal.indexOf('\n', start);
        if (end < 0) break;
        QStringList fields = SplitCsvLine(QString::fromUtf8(journal.constData() + start, end - start));
        start = end + 1;
        if (fields.size() != kLineFields) {
            lines.push_back({});
            continue;
        }
        ParsedLine line;
        line.fingerprint = fields.back().toLatin1();
        line.fields = fields.mid(1, kJournalFieldCount);
        lines.push_back(std::move(line));
    }
    return lines;
}

QByteArray LineOfFields(int number, const JournalFields& fields, const QByteArray& fingerprint) {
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

std::optional<QByteArray> ReadIfThere(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

}  // namespace

QString JournalName(IndenterKind kind) {
    QString name = DatabaseName(kind);
    name.chop(4);  // ".dat"
    return name + QStringLiteral(".journal.csv");
}

QStringList JournalHeaders(IndenterKind kind) {
    QStringList headers{QStringLiteral("Дата и время"), QStringLiteral("Нагрузка, кгс"),
                        QStringLiteral("Шкала"), QStringLiteral("мкм/пиксель")};
    if (kind == IndenterKind::Brinell) headers << QStringLiteral("Шарик, мм");
    headers << QStringLiteral("Изображение") << QStringLiteral("Инструмент");
    return headers;
}

QStringList ShownJournalFields(IndenterKind kind, const JournalFields& fields) {
    QStringList shown = fields;
    if (kind != IndenterKind::Brinell && shown.size() > kBallField) shown.removeAt(kBallField);
    return shown;
}

QString JournalToolName(IndenterKind kind) {
    switch (kind) {
        case IndenterKind::Quadratic: return QStringLiteral("4 вершины");
        case IndenterKind::Triangular: return QStringLiteral("3 вершины");
        case IndenterKind::Rhombic:
        case IndenterKind::BiCylindric: return QStringLiteral("отрезок");
        case IndenterKind::Brinell: return QStringLiteral("окружность по 3 точкам");
    }
    return {};
}

QByteArray RecordFingerprint(const char* record, int size) {
    // FNV-1a, 32 bits.
    uint32_t hash = 2166136261u;
    for (int i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(record[i]);
        hash *= 16777619u;
    }
    return QByteArray::number(hash, 16).rightJustified(8, '0');
}

QByteArray JournalLine(int number, const JournalEntry& entry, const QByteArray& fingerprint) {
    const JournalFields fields{
        entry.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
        QString::number(entry.loadKgf, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')),
        entry.scaleName,
        Decimal(entry.umPerPixel, 7),
        entry.ballMm ? Decimal(*entry.ballMm, 6) : QString(),
        QDir::toNativeSeparators(entry.imageFile),
        entry.tool,
    };
    return LineOfFields(number, fields, fingerprint);
}

std::vector<std::optional<JournalFields>> AlignJournal(IndenterKind kind, const QByteArray& database,
                                                       const QByteArray& journal) {
    const int size = RecordSize(kind);
    const qsizetype n = database.size() / size;
    std::vector<std::optional<JournalFields>> aligned(static_cast<size_t>(n));
    std::vector<ParsedLine> lines = ParseJournal(journal);
    if (lines.empty()) return aligned;
    // The lines of each fingerprint in journal order; a record takes the first one after the line
    // its predecessor took, so the order of the records is kept and a gap is passed over.
    QHash<QByteArray, std::vector<qsizetype>> byFingerprint;
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines.size()); ++i)
        if (!lines[i].fingerprint.isEmpty()) byFingerprint[lines[i].fingerprint].push_back(i);
    qsizetype next = 0;
    for (qsizetype r = 0; r < n; ++r) {
        const QByteArray fingerprint = RecordFingerprint(database.constData() + r * size, size);
        // Lines in step with the records need no look-up.
        if (next < static_cast<qsizetype>(lines.size()) && lines[next].fingerprint == fingerprint) {
            aligned[r] = std::move(lines[next].fields);
            ++next;
            continue;
        }
        const auto found = byFingerprint.constFind(fingerprint);
        if (found == byFingerprint.cend()) continue;
        const auto at = std::lower_bound(found->begin(), found->end(), next);
        if (at == found->end()) continue;
        aligned[r] = std::move(lines[*at].fields);
        next = *at + 1;
    }
    return aligned;
}

std::vector<std::optional<JournalFields>> ReadJournal(const QString& appFolder, IndenterKind kind,
                                                      const QByteArray& database) {
    const std::optional<QByteArray> journal = ReadIfThere(AppFile(appFolder, JournalName(kind)));
    return AlignJournal(kind, database, journal.value_or(QByteArray()));
}

QByteArray JournalText(IndenterKind kind, const QByteArray& database,
                       const std::vector<std::optional<JournalFields>>& fields) {
    const int size = RecordSize(kind);
    const qsizetype n = database.size() / size;
    const JournalFields none(kJournalFieldCount);
    QByteArray text;
    for (qsizetype r = 0; r < n; ++r) {
        const bool known = r < static_cast<qsizetype>(fields.size()) && fields[r];
        // A line of empty fields has no fingerprint either: it never stands for a record.
        text += LineOfFields(static_cast<int>(r + 1), known ? *fields[r] : none,
                             known ? RecordFingerprint(database.constData() + r * size, size)
                                   : QByteArray());
    }
    return text;
}

FileStatus JournalAppended(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const JournalEntry& entry) {
    const int size = RecordSize(kind);
    const qsizetype n = database.size() / size;
    if (n == 0) return {};
    const QString path = AppFile(appFolder, JournalName(kind));
    const QByteArray line = JournalLine(static_cast<int>(n), entry,
                                        RecordFingerprint(database.constData() + (n - 1) * size, size));
    const QByteArray journal = ReadIfThere(path).value_or(QByteArray());
    const QByteArray before = database.left((n - 1) * size);
    std::vector<std::optional<JournalFields>> aligned = AlignJournal(kind, before, journal);
    // In step when the journal is exactly the lines of the records before: then one line is added.
    const QByteArray inStep = JournalText(kind, before, aligned);
    if (journal == inStep) return AppendToFile(path, line);
    return WriteWholeFile(path, inStep + line);
}

FileStatus JournalReplaced(const QString& appFolder, IndenterKind kind, const QByteArray& database,
                           const std::vector<std::optional<JournalFields>>& fields) {
    // Without a record or a known line there is nothing to keep: the lines would all be empty.
    const bool anyKnown = std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f.has_value(); });
    if (database.size() < RecordSize(kind) || !anyKnown) {
        if (RemoveJournal(appFolder, kind)) return {};
        return FileStatus::Failure(EACCES);
    }
    return WriteWholeFile(AppFile(appFolder, JournalName(kind)), JournalText(kind, database, fields));
}

bool RemoveJournal(const QString& appFolder, IndenterKind kind) {
    const QString path = AppFile(appFolder, JournalName(kind));
    return !QFileInfo::exists(path) || QFile::remove(path);
}
