#include "csvtext.h"

#include <cmath>
#include <cstdint>

QString CsvField(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"'))) return text;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QStringList SplitCsvLine(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c != QLatin1Char('"')) {
                field += c;
            } else if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

void AppendDecimalComma(QByteArray& out, float value, int decimals) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    decimals = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
    const uint64_t divisor = kPowers[decimals];
    // A float times a power of ten up to 1e6 is exact in a double, so ties round as written.
    const double scaled = std::round(static_cast<double>(value) * static_cast<double>(divisor));
    if (std::fabs(scaled) >= 9.0e18) {
        out += QByteArray::number(static_cast<double>(value), 'f', decimals).replace('.', ',');
        return;
    }
    const auto units = static_cast<int64_t>(scaled);
    uint64_t magnitude = units < 0 ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    if (units < 0) out += '-';
    char digits[24];
    int n = 0;
    uint64_t whole = magnitude / divisor;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n) out += digits[--n];
    if (decimals == 0) return;
    out += ',';
    uint64_t fraction = magnitude % divisor;
    char tail[8];
    for (int i = decimals - 1; i >= 0; --i) {
        tail[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(tail, decimals);
}
