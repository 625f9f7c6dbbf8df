// Stage.ini's [Traverse] keys: whatever they say, one point's focus search stays within its bound.
#include "fuzzinput.h"
#include "stageini.h"
#include "traverse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList refused;
    const TraverseKeys keys =
        ReadTraverseKeys(StageIni::FromBytes(fuzz::Bytes(data, size)), TraverseKeys{}, &refused);
    const size_t coarse = keys.focus.CoarsePositions(1000).size();
    const size_t fine = keys.focus.FinePositions(1000).size();
    if (coarse + fine > size_t(kMaxFocusFrames)) __builtin_trap();
    if (keys.settleMs < 0 || keys.settleMs > kMaxSettleMs || keys.focusSettleMs < 0 ||
        keys.focusSettleMs > kMaxSettleMs)
        __builtin_trap();
    return 0;
}
