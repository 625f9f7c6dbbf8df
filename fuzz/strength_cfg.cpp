// Config/Strength.cfg: the load table, and what the measuring window does with it.
#include "fuzzinput.h"
#include "hardness.h"
#include "loadtables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool damaged = false;
    LoadTable loads = DecodeLoadTable(fuzz::Bytes(data, size), &damaged);
    for (float load : loads.loads) LoadItemText(load);
    SelectedLoad(loads);
    ScaleTable scales;
    SortTables(loads, scales);
    AddLoad(loads, 1.0f);
    DeleteLoad(loads, loads.selectedIndex);
    EncodeLoadTable(loads);
    return 0;
}
