// Pictures opened by the operator: BMP and JPEG by name, and anything else by content.
#include <QGuiApplication>
#include <QLoggingCategory>

#include "fuzzinput.h"
#include "imagefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The JPEG plug-in warns about every damaged stream; at thousands of calls a second the
    // warnings would bury a finding's report in the log.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.jpeg=false"));
        return true;
    }();
    (void)quiet;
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
