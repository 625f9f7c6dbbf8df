#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
