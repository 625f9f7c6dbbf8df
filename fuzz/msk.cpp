// Group templates (.msk): the distances, from bytes and from a file.
#include "fuzzinput.h"
#include "grouptemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = fuzz::ScratchPath(QStringLiteral(".msk"));
    const QByteArray bytes = fuzz::Bytes(data, size);
    const auto distances = DecodeTemplateFile(bytes, 1000);
    if (distances.size() > 1000) __builtin_trap();
    EncodeTemplateFile(distances);
    if (!fuzz::WriteScratch(path, bytes)) return 0;
    ReadTemplateFile(path, 65535);
    return 0;
}
