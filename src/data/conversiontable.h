#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// One hardness conversion table: HV values paired with the values of a target scale, as kept in
// an 852-byte ".cvh" file under HardBase/ (little-endian):
//   0  20   not interpreted (written as zeros)
//  20  20   scale name, Windows-1251, zero-terminated inside the field
//  40 400   100 HV values, 32-bit floats, ascending in the rows in use
// 440 400   100 target values, 32-bit floats, value i belongs to HV value i
// 840   8   not interpreted (written as zeros)
// 848   4   rows in use, 32-bit signed
struct ConversionTable {
    static constexpr int kFileSize = 852;
    static constexpr int kMaxRows = 100;
    static constexpr int kNameOffset = 20;
    static constexpr int kNameSize = 20;
    static constexpr int kHvOffset = 40;
    static constexpr int kValueOffset = 440;
    static constexpr int kRowsOffset = 848;

    QString name;
    std::array<float, kMaxRows> hv{};
    std::array<float, kMaxRows> value{};
    int32_t rows = 0;  // as stored; see UsableRows

    // The stored row count, never trusted below 0 nor beyond the 100 rows of the file.
    int UsableRows() const;

    // Linear interpolation between the neighbouring rows i, i + 1 with hv[i] <= x < hv[i + 1]
    // (the first such row). Outside the rows, or with fewer than two rows, the result is 0 and
    // inTable is false.
    float Convert(float x, bool& inTable) const;
};

// The pointer must hold kFileSize bytes.
ConversionTable DecodeConversionTable(const char* p);
QByteArray EncodeConversionTable(const ConversionTable& table);

// A table written as text: a header line "HV,value", then one "hv,value" line per row with a
// point as decimal separator; blank lines are skipped. At most 100 rows, HV strictly ascending.
// On failure nullopt, and `error` (when given) names the line and the fault.
std::optional<ConversionTable> ParseConversionCsv(const QByteArray& text, QString* error = nullptr);
