#include "csvexport.h"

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

QByteArray ResultsCsv(IndenterKind kind, const ResultsView& view,
                      const std::vector<std::optional<JournalFields>>& journal,
                      const ExportHeader& header) {
    const QStringList journalHeaders = JournalHeaders(kind);
    QByteArray out;
    // About 8 bytes a value and a few for the numbers and the empty journal fields.
    out.reserve(static_cast<qsizetype>(view.count * (view.columns.size() * 8 + 24)) + 4096);
    out += "\xEF\xBB\xBF";
    AppendLine(out, {header.title});
    if (header.loadKgf) AppendLine(out, {QStringLiteral("Нагрузка, кгс"), Comma(*header.loadKgf, 'f', 3)});
    if (header.umPerPixel)
        AppendLine(out, {QStringLiteral("Шкала"), header.scaleName,
                         Comma(*header.umPerPixel, 'g', 7), QStringLiteral("мкм/пиксель")});
    if (header.ballMm) AppendLine(out, {QStringLiteral("Шарик, мм"), Comma(*header.ballMm, 'g', 6)});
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
    QByteArray noJournal;
    for (qsizetype i = 0; i < journalHeaders.size(); ++i) noJournal += ';';
    for (size_t r = 0; r < view.count; ++r) {
        out += QByteArray::number(static_cast<qulonglong>(r + 1));
        for (const std::vector<float>& column : view.columns) {
            out += ';';
            AppendDecimalComma(out, column[r], 1);
        }
        if (r < journal.size() && journal[r]) {
            for (const QString& field : ShownJournalFields(kind, *journal[r])) {
                out += ';';
                AppendField(out, field);
            }
        } else {
            out += noJournal;
        }
        out += "\r\n";
    }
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
