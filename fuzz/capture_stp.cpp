// Config/Capture.stp: the mirror switches, read from a file of any length.
#include "capsave.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = fuzz::ScratchPath(QStringLiteral(".stp"));
    if (!fuzz::WriteScratch(path, fuzz::Bytes(data, size))) return 0;
    CapSave save(path);
    save.Read();
    if (save.Record().size() != CapSave::kFileSize) __builtin_trap();
    save.FlipVert();
    save.FlipHor();
    return 0;
}
