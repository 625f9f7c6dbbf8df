#include "csvexport.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

QByteArray ResultsCsv(IndenterKind kind, const ResultsView& view, const JournalMatch& journal,
                      const ExportHeader& header) {
    const QStringList journalHeaders = JournalHeaders(kind);
    QByteArray out;
    out += "\xEF\xBB\xBF";
    AppendLine(out, {header.title});
    if (header.loadKgf)
        AppendLine(out, {QStringLiteral("Нагрузка, кгс"), Comma(*header.loadKgf, 'f', 3)});
    if (header.umPerPixel)
        AppendLine(out, {QStringLiteral("Шкала"), header.scaleName,
                         Comma(*header.umPerPixel, 'g', 7), QStringLiteral("мкм/пиксель")});
    if (header.ballMm)
        AppendLine(out, {QStringLiteral("Шарик, мм"), Comma(*header.ballMm, 'g', 6)});
    AppendLine(out, {QStringLiteral("Конвертация"),
                     header.conversion.isEmpty() ? QStringLiteral("нет") : header.conversion});
    AppendLine(out, {QStringLiteral("Дата экспорта"),
                     header.exportedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))});
    out += "\r\n";

    for (qsizetype c = 0; c < view.headers.size(); ++c) {
        if (c) out += ';';
        AppendField(out, view.headers[c]);
    }
    for (const QString& title : journalHeaders) {
        out += ';';
        AppendField(out, title);
    }
    out += "\r\n";
    // The rows are written straight into room made for the longest they can be.
    const size_t columns = view.columns.size();
    const qsizetype journalFields = journalHeaders.size();
    // A tight bound keeps the buffer small enough to be reused from one export to the next.
    qsizetype valueRoom = 0;
    for (const std::vector<float>& column : view.columns) {
        float largest = 0;
        bool finite = true;
        for (float v : column) {
            finite = finite && std::isfinite(v);
            largest = std::max(largest, std::fabs(v));
        }
        int digits = 1;
        for (double limit = 10; limit <= largest && digits < kMaxDecimalChars; limit *= 10)
            ++digits;
        // ";", a sign, the digits (one more where rounding carries), ",", a decimal.
        valueRoom += finite && largest < 1e15f ? 1 + 1 + digits + 1 + 2 : 1 + kMaxDecimalChars;
    }
    qsizetype room = 0;
    for (size_t r = 0; r < view.count; ++r)
        room += 20 + valueRoom + journalFields + 2 + ShownJournalText(kind, journal, r).size();
    const qsizetype start = out.size();
    out.resize(start + room);
    char* p = out.data() + start;
    for (size_t r = 0; r < view.count; ++r) {
        uint64_t number = r + 1;
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + number % 10);
            number /= 10;
        } while (number);
        while (n) *p++ = digits[--n];
        for (size_t c = 0; c < columns; ++c) {
            *p++ = ';';
            p = PutDecimalComma(p, view.columns[c][r], 1);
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
    out.resize(p - out.constData());
    out += "\r\n";

    AppendLine(out, {QStringLiteral("Параметр"), QStringLiteral("Среднее"), QStringLiteral("Откл"),
                     QStringLiteral("Мин"), QStringLiteral("Макс")});
    for (qsizetype s = 0; s < view.statLabels.size(); ++s) {
        AppendField(out, view.statLabels[s]);
        if (const std::optional<ColumnStats>& stats = view.stats[s]) {
            for (float value : {stats->mean, stats->deviation, stats->minimum, stats->maximum}) {
                out += ';';
                AppendDecimalComma(out, value, 1);
            }
        } else {
            out += ";;;;";
        }
        out += "\r\n";
    }
    out += "\r\n";
    AppendLine(out, {QStringLiteral("Всего измерений"), QString::number(view.count)});
    return out;
}
