// Archives (.pvq): the header and the records they carry, shown as the data page shows them.
#include "archive.h"

#include "chartmath.h"
#include "fuzzinput.h"
#include "results.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto contents = DecodeArchive(fuzz::Bytes(data, size));
    if (!contents) return 0;
    if (contents->records.size() % RecordSize(contents->kind) != 0) __builtin_trap();
    const ResultsView view = BuildResults(contents->kind, contents->records, Conversion{});
    BuildHistogram(view.hardness, 10, true);
    ComputeGraph(view.graphValues, GraphControls{});
    return 0;
}
