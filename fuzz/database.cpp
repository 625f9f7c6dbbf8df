// The five databases: their records through the results table and its statistics, the histogram,
// the graph in each of its modes and the hardness conversion.
//
// Input: one byte of choices (method, conversion, bin count, percent, graph mode), then, when the
// conversion bit is set and enough bytes follow, an 852-byte conversion table, then the database.
#include "chartmath.h"
#include "conversiontable.h"
#include "fuzzinput.h"
#include "results.h"

void RunChartMaths(const ResultsView& view, uint8_t choices) {
    const int bins = 1 + (choices >> 4);
    const bool percent = choices & 0x08;
    HistogramResult histogram = BuildHistogram(view.hardness, bins, percent);
    if (histogram.bins)
        DescribeHistogram(*histogram.bins, view.hardnessCaption, QStringLiteral("n"), percent);
    GraphControls controls;
    controls.approximation = choices & 0x01;
    controls.smooth = choices & 0x02;
    controls.byStep = choices & 0x04;
    controls.columns = (choices & 0x10) ? 200 : 0;
    ComputeGraph(view.graphValues, controls);
    LeastSquaresLine(view.graphValues, 1.0f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choices = fuzz::TakeByte(data, size);
    const auto kind = static_cast<IndenterKind>(1 + choices % 5);
    ConversionTable table;
    Conversion conversion;
    if ((choices & 0x20) && size >= ConversionTable::kFileSize) {
        table = DecodeConversionTable(reinterpret_cast<const char*>(data));
        data += ConversionTable::kFileSize;
        size -= ConversionTable::kFileSize;
        conversion.enabled = true;
        conversion.showSource = choices & 0x40;
        conversion.scaleName = table.name;
        conversion.convert = [&table](float hv, bool& inTable) {
            return table.Convert(hv, inTable);
        };
    }
    const ResultsView view = BuildResults(kind, fuzz::Bytes(data, size), conversion);
    RunChartMaths(view, choices);
    return 0;
}
