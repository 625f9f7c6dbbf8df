#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>

// Text for spreadsheets: semicolon-separated fields with decimal commas, as a spreadsheet set up
// for Russian opens them directly.

// The field as written between semicolons: line breaks become spaces; a field holding a semicolon
// or a double quote is quoted, its quotes doubled.
QString CsvField(QString text);

// The fields of one line written with CsvField.
QStringList SplitCsvLine(const QString& line);

// Appends the value rounded to `decimals` (0..6) with a decimal comma, as FormatNumber writes it
// on a Russian system ("-12,5"); NaN and infinities as "nan", "inf" and "-inf".
void AppendDecimalComma(QByteArray& out, float value, int decimals);
// The same written at p, which has room for kMaxDecimalChars; returns the end.
inline constexpr int kMaxDecimalChars = 64;
char* PutDecimalComma(char* p, float value, int decimals);

// PutDecimalComma(p, value, 1), the form of every value of a table, made inline for the rows.
inline char* PutTenthsComma(char* p, float value) {
    // A float times ten is exact in a double.
    const double scaled = static_cast<double>(value) * 10.0;
    if (!(std::fabs(scaled) < 9.0e18)) return PutDecimalComma(p, value, 1);  // also NaN, inf
    // Rounded half away from zero; the part cut off is exact.
    int64_t units = static_cast<int64_t>(scaled);
    const double rest = scaled - static_cast<double>(units);
    units += int64_t(rest >= 0.5) - int64_t(rest <= -0.5);
    const uint64_t magnitude = units < 0 ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    if (units < 0) *p++ = '-';
    uint64_t whole = magnitude / 10;
    int digits = 1;
    for (uint64_t limit = 10; whole >= limit && digits < 19; limit *= 10) ++digits;
    char* q = p + digits;
    q[0] = ',';
    q[1] = static_cast<char>('0' + magnitude % 10);
    do {
        *--q = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    return p + digits + 2;
}
