#include "csvexport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "csvtext.h"

namespace {

void AppendField(QByteArray& out, const QString& text) { out += CsvField(text).toUtf8(); }

void AppendLine(QByteArray& out, std::initializer_list<QString> fields) {
    bool first = true;
    for (const QString& field : fields) {
        if (!first) out += ';';
        first = false;
        AppendField(out, field);
    }
    out += "\r\n";
}

QString Comma(double value, char format, int precision) {
    return QString::number(value, format, precision).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The sample standard deviation of the values, sqrt(sum((v - mean)^2) / (n - 1)), in doubles; 0
// for a single value.
float SampleDeviation(const std::vector<float>& values) {
    const size_t n = values.size();
    if (n < 2) return 0.0f;
    double sum = 0;
    for (float v : values) sum += v;
    const double mean = sum / double(n);
    double squares = 0;
    for (float v : values) squares += (v - mean) * (v - mean);
    return float(std::sqrt(squares / double(n - 1)));
}

// The most characters a value of the column takes with one decimal and a decimal comma.
int WidestTenths(const std::vector<float>& column) {
    // The largest magnitude by its bits, which order magnitudes as the values do, NaN and the
    // infinities above all others; a loop the compiler runs several values at a time.
    int32_t largest = 0;
    for (float v : column) {
        int32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        largest = std::max(largest, bits & 0x7fffffff);
    }
    float magnitude;
    std::memcpy(&magnitude, &largest, sizeof magnitude);
    if (!(magnitude < 1e15f)) return kMaxDecimalChars;
    int digits = 1;
    for (double limit = 10; limit <= magnitude; limit *= 10) ++digits;
    // A sign, the digits and one more where rounding carries, the comma, the decimal.
    return 1 + digits + 1 + 1 + 1;
}

}  // namespace

QByteArray ResultsCsv(IndenterKind kind, const ResultsView& view, const JournalMatch& journal,
                      const ExportHeader& header) {
    const QStringList journalHeaders = JournalHeaders(kind);
    // The few lines above and below the results are made first; the results are then written
    // once, straight into the one buffer that takes the whole text.
    QByteArray head;
    head += "\xEF\xBB\xBF";
    AppendLine(head, {header.title});
    for (const ParticularLine& line : ParticularLines(header.particulars))
        AppendLine(head, {line.label, line.value});
    if (header.loadKgf)
        AppendLine(head, {QStringLiteral("Нагрузка, кгс"), Comma(*header.loadKgf, 'f', 3)});
    if (header.umPerPixel)
        AppendLine(head, {QStringLiteral("Шкала"), header.scaleName,
                          Comma(*header.umPerPixel, 'g', 7), QStringLiteral("мкм/пиксель")});
    if (header.ballMm)
        AppendLine(head, {QStringLiteral("Шарик, мм"), Comma(*header.ballMm, 'g', 6)});
    AppendLine(head, {QStringLiteral("Конвертация"),
                      header.conversion.isEmpty() ? QStringLiteral("нет") : header.conversion});
    AppendLine(head, {QStringLiteral("Дата экспорта"),
                      header.exportedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))});
    head += "\r\n";
    for (qsizetype c = 0; c < view.headers.size(); ++c) {
        if (c) head += ';';
        AppendField(head, view.headers[c]);
    }
    for (const QString& title : journalHeaders) {
        head += ';';
        AppendField(head, title);
    }
    head += "\r\n";

    QByteArray tail = "\r\n";
    AppendLine(tail, {QStringLiteral("Параметр"), QStringLiteral("Среднее"), QStringLiteral("Откл"),
                      QStringLiteral("Мин"), QStringLiteral("Макс"), QStringLiteral("СКО")});
    for (qsizetype s = 0; s < view.statLabels.size(); ++s) {
        AppendField(tail, view.statLabels[s]);
        if (const std::optional<ColumnStats>& stats = view.stats[s]) {
            const float spread = SampleDeviation(view.columns[size_t(view.statColumns[size_t(s)])]);
            for (float value :
                 {stats->mean, stats->deviation, stats->minimum, stats->maximum, spread}) {
                tail += ';';
                AppendDecimalComma(tail, value, 1);
            }
        } else {
            tail += ";;;;;";
        }
        tail += "\r\n";
    }
    tail += "\r\n";
    AppendLine(tail, {QStringLiteral("Всего измерений"), QString::number(view.count)});

    // Room for the longest the rows can be: the number, each value as wide as the widest of its
    // column can be written, the journal's text or its empty fields, the line end.
    const size_t columns = view.columns.size();
    const qsizetype journalFields = journalHeaders.size();
    qsizetype rowRoom = 20 + std::max<qsizetype>(journalFields, 1) + 2;
    std::vector<const float*> values(columns);
    for (size_t c = 0; c < columns; ++c) {
        rowRoom += 1 + WidestTenths(view.columns[c]);
        values[c] = view.columns[c].data();
    }
    qsizetype room = head.size() + qsizetype(view.count) * rowRoom + tail.size();
    for (size_t r = 0; r < view.count; ++r) room += ShownJournalText(kind, journal, r).size();

    // The buffer of the export before, once its bytes are let go: a fresh one of many megabytes
    // costs more to fault in than its text costs to write.
    thread_local QByteArray kept;
    if (!kept.isDetached() || kept.capacity() < room) kept = QByteArray();
    kept.resize(room);
    QByteArray& out = kept;
    char* p = std::copy_n(head.constData(), head.size(), out.data());
    // The row number, counted up as text.
    char number[24];
    char* const numberEnd = number + sizeof number;
    char* numberStart = numberEnd - 1;
    *numberStart = '0';
    for (size_t r = 0; r < view.count; ++r) {
        char* digit = numberEnd - 1;
        while (digit >= numberStart && *digit == '9') *digit-- = '0';
        if (digit < numberStart)
            *--numberStart = '1';
        else
            ++*digit;
        for (const char* d = numberStart; d != numberEnd; ++d) *p++ = *d;
        for (size_t c = 0; c < columns; ++c) {
            *p++ = ';';
            p = PutTenthsComma(p, values[c][r]);
        }
        const QByteArrayView text = ShownJournalText(kind, journal, r);
        *p++ = ';';
        if (text.isEmpty()) {
            p = std::fill_n(p, journalFields - 1, ';');
        } else {
            p = std::copy_n(text.data(), text.size(), p);
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    p = std::copy_n(tail.constData(), tail.size(), p);
    out.resize(p - out.constData());
    return out;
}
