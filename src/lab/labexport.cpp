/*
 * Turns rows found in the laboratory database into display texts and into the bytes of a CSV file.
 * LabRowFields makes the texts of one row, and LabRowsCsv reuses them under the same headers, so
 * the export and any table filled from these functions agree. Nothing is kept between calls and
 * nothing is written to disk: the caller gets the finished bytes.
 */
#include "labexport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "csvtext.h"

namespace {

// QString::number ignores the locale and puts a point, so the replacement gives the same text on
// any system: 0.5 with 'f' and 3 becomes "0,500".
QString Comma(double value, char format, int precision) {
    return QString::number(value, format, precision).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The separator goes before each field but the first, so an empty field keeps its column and no
// line ends in a stray semicolon.
void AppendLine(QByteArray& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) out += ';';
        out += CsvField(fields[i]).toUtf8();
    }
    out += "\r\n";
}

}  // namespace

// There is no default case, so a compiler can warn when a new kind has no title; a value outside
// the enum gives an empty string.
QString MethodTitle(IndenterKind kind) {
    switch (kind) {
        case IndenterKind::Quadratic:
            return QStringLiteral("Четырёхгранная пирамида с квадратным основанием");
        case IndenterKind::Triangular:
            return QStringLiteral("Трёхгранная пирамида");
        case IndenterKind::Rhombic:
            return QStringLiteral("Четырёхгранная пирамида с ромбическим основанием");
        case IndenterKind::BiCylindric:
            return QStringLiteral("Бицилиндрический наконечник");
        case IndenterKind::Brinell:
            return QStringLiteral("Твердость по Бринеллю");
    }
    return {};
}

// Headers and fields are matched by position alone: a column added, removed or moved here needs
// the same change in LabRowFields.
QStringList LabRowHeaders() {
    return {QStringLiteral("Станция"),       QStringLiteral("Метод"),
            QStringLiteral("Дата и время"),  QStringLiteral("Образец"),
            QStringLiteral("Материал"),      QStringLiteral("Заказчик / заказ"),
            QStringLiteral("Оператор"),      QStringLiteral("Твёрдость"),
            QStringLiteral("Нагрузка, кгс"), QStringLiteral("Шкала"),
            QStringLiteral("мкм/пиксель"),   QStringLiteral("Изображение")};
}

// Journal text that does not parse as a JSON object becomes an empty object, so its columns stay
// blank and the row is still shown.
QStringList LabRowFields(const LabServer::Row& row) {
    const QJsonObject journal = QJsonDocument::fromJson(row.journal.toUtf8()).object();
    // A missing key gives an empty field, not "0,000", which would read as a measured value.
    const auto number = [&journal](const char* key, char format, int precision) {
        return journal.contains(QLatin1String(key))
                   ? Comma(journal.value(QLatin1String(key)).toDouble(), format, precision)
                   : QString();
    };
    return {row.station,
            MethodTitle(row.method),
            row.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
            row.particulars.specimen,
            row.particulars.material,
            row.particulars.customer,
            row.particulars.operatorName,
            row.hardness ? Comma(*row.hardness, 'f', 1) : QString(),
            number("load_kgf", 'f', 3),
            journal.value(QLatin1String("scale")).toString(),
            number("um_per_pixel", 'g', 7),
            journal.value(QLatin1String("image")).toString()};
}

QByteArray LabRowsCsv(const std::vector<LabServer::Row>& rows, const LabServer::Search& search,
                      const QDateTime& exportedAt) {
    QByteArray out = "\xEF\xBB\xBF";
    AppendLine(out, {QStringLiteral("Лабораторная база")});
    const auto date = [](const QDate& d) {
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    };
    // A search open at one end still writes both date fields, the open one empty, so the start and
    // the end keep their columns.
    if (search.from.isValid() || search.to.isValid())
        AppendLine(out, {QStringLiteral("Период"), date(search.from), date(search.to)});
    if (!search.station.isEmpty()) AppendLine(out, {QStringLiteral("Станция"), search.station});
    if (search.method) AppendLine(out, {QStringLiteral("Метод"), MethodTitle(*search.method)});
    if (!search.specimen.isEmpty()) AppendLine(out, {QStringLiteral("Образец"), search.specimen});
    AppendLine(out, {QStringLiteral("Дата экспорта"),
                     exportedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))});
    out += "\r\n";
    AppendLine(out, LabRowHeaders());
    for (const LabServer::Row& row : rows) AppendLine(out, LabRowFields(row));
    out += "\r\n";
    // Counts the rows passed in: a search cut off by its limit reports the rows it returned, not
    // all that match.
    AppendLine(out, {QStringLiteral("Всего измерений"), QString::number(rows.size())});
    return out;
}
