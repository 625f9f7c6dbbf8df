/*
 * Converts an HV number to a second value by linear interpolation between table rows, and moves
 * such tables between memory, a fixed-size binary image and CSV text. Decoding takes the stored
 * row count as it is, so the lookup bounds it through UsableRows. The CSV route instead checks
 * each row while reading and yields a table only when the whole text passes.
 */
#include "conversiontable.h"

#include <QList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "binaryio.h"
#include "cp1251.h"

int ConversionTable::UsableRows() const { return std::clamp<int32_t>(rows, 0, kMaxRows); }

float ConversionTable::Convert(float x, bool& inTable) const {
    const int c = UsableRows();
    for (int i = 0; i + 1 < c; ++i) {
        // Half-open, so a key shared by two intervals belongs to the later one and the last key
        // itself is outside the table. A match implies hv[i] < hv[i + 1], which keeps the divisor
        // below from being zero.
        if (hv[i] <= x && x < hv[i + 1]) {
            const double slope =
                (double(value[i + 1]) - double(value[i])) / (double(hv[i + 1]) - double(hv[i]));
            inTable = true;
            // With rows 100 -> 10 and 200 -> 30, x = 150 has slope 0.2 and gives 20.
            return static_cast<float>(double(value[i]) + (double(x) - double(hv[i])) * slope);
        }
    }
    // Also reached with fewer than two usable rows or a NaN x. Since 0 can be a genuine result,
    // callers must test inTable.
    inTable = false;
    return 0.0f;
}

// p must point to a complete table image, because no length is passed.
ConversionTable DecodeConversionTable(const char* p) {
    ConversionTable t;
    t.name = ReadCp1251Field(p + ConversionTable::kNameOffset, ConversionTable::kNameSize);
    for (int i = 0; i < ConversionTable::kMaxRows; ++i) {
        t.hv[i] = binio::GetF32(p + ConversionTable::kHvOffset + 4 * i);
        t.value[i] = binio::GetF32(p + ConversionTable::kValueOffset + 4 * i);
    }
    t.rows = binio::GetI32(p + ConversionTable::kRowsOffset);
    return t;
}

QByteArray EncodeConversionTable(const ConversionTable& t) {
    QByteArray bytes(ConversionTable::kFileSize, '\0');
    char* p = bytes.data();
    WriteCp1251Field(p + ConversionTable::kNameOffset, ConversionTable::kNameSize, t.name);
    for (int i = 0; i < ConversionTable::kMaxRows; ++i) {
        binio::PutF32(p + ConversionTable::kHvOffset + 4 * i, t.hv[i]);
        binio::PutF32(p + ConversionTable::kValueOffset + 4 * i, t.value[i]);
    }
    binio::PutI32(p + ConversionTable::kRowsOffset, t.rows);
    return bytes;
}

namespace {

std::optional<float> ParseField(QByteArray field) {
    field = field.trimmed();
    float v = 0;
    const char* end = field.constData() + field.size();
    const auto [ptr, ec] = std::from_chars(field.constData(), end, v);
    // from_chars stops at the first character it cannot use, so the end check rejects "12x"; it
    // also parses "inf" and "nan", hence isfinite.
    if (field.isEmpty() || ec != std::errc() || ptr != end || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<ConversionTable> ParseConversionCsv(const QByteArray& text, QString* error) {
    const auto fail = [&](int line, const QString& why) -> std::optional<ConversionTable> {
        if (error) *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return std::nullopt;
    };
    ConversionTable t;
    bool header = false;
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the CR of CRLF line ends. Blank lines are skipped but still
        // counted in error line numbers.
        const QByteArray line = lines[n].trimmed();
        const int lineNumber = n + 1;
        if (line.isEmpty()) continue;
        if (!header) {
            if (line != "HV,value")
                return fail(lineNumber, QStringLiteral("expected the header HV,value"));
            header = true;
            continue;
        }
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() != 2) return fail(lineNumber, QStringLiteral("expected two fields"));
        const std::optional<float> hv = ParseField(fields[0]);
        const std::optional<float> value = ParseField(fields[1]);
        if (!hv || !value) return fail(lineNumber, QStringLiteral("not a number"));
        if (t.rows == ConversionTable::kMaxRows)
            return fail(lineNumber,
                        QStringLiteral("more than %1 rows").arg(ConversionTable::kMaxRows));
        // Equal keys are refused too, as they would form an empty interval in Convert.
        if (t.rows > 0 && !(*hv > t.hv[t.rows - 1]))
            return fail(lineNumber, QStringLiteral("HV not ascending"));
        t.hv[t.rows] = *hv;
        t.value[t.rows] = *value;
        ++t.rows;
    }
    if (!header) return fail(1, QStringLiteral("expected the header HV,value"));
    if (t.rows < 2)
        return fail(static_cast<int>(lines.size()), QStringLiteral("fewer than two rows"));
    return t;
}
