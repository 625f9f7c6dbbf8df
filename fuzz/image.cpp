// Pictures opened by the operator: BMP and JPEG by name, and anything else by content.
#include "fuzzinput.h"
#include "imagefiles.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QStringList paths = {fuzz::ScratchPath(QStringLiteral(".bmp")),
                                      fuzz::ScratchPath(QStringLiteral(".jpg")),
                                      fuzz::ScratchPath(QStringLiteral(".pic"))};
    const uint8_t choice = fuzz::TakeByte(data, size);
    const QString& path = paths[choice % 3];
    if (!fuzz::WriteScratch(path, fuzz::Bytes(data, size))) return 0;
    QImage image;
    LoadImageFileInto(path, image);
    return 0;
}
