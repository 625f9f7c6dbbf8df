// Conversion tables: the 852-byte .cvh file and the text form they are imported from.
#include <cmath>

#include "conversiontable.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    // The decoder gets a bare pointer without a length, so shorter input must not reach it.
    if (size >= ConversionTable::kFileSize) {
        const ConversionTable table = DecodeConversionTable(bytes.constData());
        // Checked before the loop below uses it as the bound for indexing hv.
        const int rows = table.UsableRows();
        if (rows < 0 || rows > ConversionTable::kMaxRows) __builtin_trap();
        bool inTable = false;
        // Results are ignored: NaN, infinities and out-of-range values merely have to convert
        // without crashing.
        for (float x : {0.0f, 100.0f, 1e30f, -1.0f, NAN, INFINITY}) table.Convert(x, inTable);
        for (int i = 0; i < rows; ++i) table.Convert(table.hv[static_cast<size_t>(i)], inTable);
        EncodeConversionTable(table);
    }
    QString error;
    // The same bytes are also read as text, whatever their size.
    if (auto table = ParseConversionCsv(bytes, &error)) {
        const QByteArray encoded = EncodeConversionTable(*table);
        if (encoded.size() != ConversionTable::kFileSize) __builtin_trap();
    }
    return 0;
}
