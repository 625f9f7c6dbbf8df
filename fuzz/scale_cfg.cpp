// Config/Scale.cfg: the scale table, its lines in the selector and the ruler drawn with it.
#include "fuzzinput.h"
#include "hardness.h"
#include "loadtables.h"
#include "ruler.h"

// The results are dropped, so a run can show little but a crash or a sanitizer report. The load
// table starts as its default and is there because SortTables takes both tables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool damaged = false;
    ScaleTable scales = DecodeScaleTable(fuzz::Bytes(data, size), &damaged);
    for (const ScaleEntry& entry : scales.entries) ScaleLineText(entry);
    SelectedScale(scales);
    LoadTable loads;
    SortTables(loads, scales);
    for (int unit = 0; unit < kRulerUnitCount; ++unit) {
        RulerRequest request;
        request.mode = kRulerGrid;
        request.metric = RulerMetricOf(100.0, unit, scales);
        request.image = QSize(64, 48);
        request.label = RulerLabel(100.0, unit);
        DrawRuler(request, {});
    }
    // Deleting comes last, so the encoder gets a changed table.
    DeleteScale(scales, scales.selectedIndex);
    EncodeScaleTable(scales);
    return 0;
}
