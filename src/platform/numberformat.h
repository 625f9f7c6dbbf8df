#pragma once

#include <QString>
#include <optional>

// Number text shown to the operator: fixed decimals with the locale's decimal separator
// (QLocale's default, which the program sets to Russian: a comma).

// Codes -1..-6 write the value with exactly 1..6 decimals, rounded half away from zero;
// any other code writes it truncated toward zero as an integer. A value that is not a number or
// is infinite is written "—".
QString FormatNumber(float value, int code);

// The value with exactly `decimals` decimals (0..9), rounded half away from zero, at least one
// digit before the separator: patterns "0.000", "0.0000".
QString FormatFixed(double value, int decimals);

// Reads a number typed with a point or a comma the way a C formatted read of one float does:
// leading blanks skipped, the longest valid prefix taken, the rest ignored. nullopt when no number
// starts the text.
std::optional<float> ParseDecimal(const QString& text);
