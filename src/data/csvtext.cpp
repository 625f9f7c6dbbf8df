/*
 * Turns cell texts and floats into semicolon-separated text with decimal commas, and takes such a
 * line apart again. CsvField and SplitCsvLine mirror each other, except that line breaks replaced
 * by spaces do not come back. PutDecimalComma does the number work in a buffer the caller
 * provides; AppendDecimalComma lends it one on the stack and appends what was filled.
 */
#include "csvtext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

QString CsvField(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"'))) return text;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled too:
    // a;"b" becomes "a;""b""".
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
    // The last field has no semicolon behind it, so it is added here; an empty line gives one
    // empty field.
    fields << field;
    return fields;
}

void AppendDecimalComma(QByteArray& out, float value, int decimals) {
    char text[kMaxDecimalChars];
    out.append(text, PutDecimalComma(text, value, decimals) - text);
}

char* PutDecimalComma(char* p, float value, int decimals) {
    if (std::isnan(value)) return std::copy_n("nan", 3, p);
    if (std::isinf(value)) return value < 0 ? std::copy_n("-inf", 4, p) : std::copy_n("inf", 3, p);
    decimals = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
    // One decimal, as the tables have it.
    if (decimals == 1 && std::fabs(static_cast<double>(value) * 10.0) < 9.0e18)
        return PutTenthsComma(p, value);
    static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const uint64_t divisor = kPowers[decimals];
    // A float times a power of ten up to 1e6 is exact in a double, so ties round as written.
    const double scaled = std::round(static_cast<double>(value) * static_cast<double>(divisor));
    // The limit lies below 2^63, about 9.22e18, so the cast to int64_t further down stays in
    // range.
    if (std::fabs(scaled) >= 9.0e18) {
        // At most 39 digits before the separator for a float.
        const QByteArray text =
            QByteArray::number(static_cast<double>(value), 'f', decimals).replace('.', ',');
        return std::copy_n(text.constData(), std::min<qsizetype>(text.size(), kMaxDecimalChars), p);
    }
    const auto units = static_cast<int64_t>(scaled);
    const uint64_t magnitude = units < 0 ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    // The sign comes from the rounded number: -0.004 with two decimals rounds to 0 and is written
    // "0,00".
    if (units < 0) *p++ = '-';
    char digits[24];
    int n = 0;
    uint64_t whole = magnitude / divisor;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n) *p++ = digits[--n];
    if (decimals == 0) return p;
    *p++ = ',';
    uint64_t fraction = magnitude % divisor;
    // Filled from the right so that leading zeros stay: 12.05 with two decimals is 1205 units,
    // giving 12 and 5, written "12,05".
    for (int i = decimals - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return p + decimals;
}
