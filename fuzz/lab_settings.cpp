// Config/Laboratory.txt: the connection and the station's name, and the connection as it may be
// shown (never with a password).
#include "fuzzinput.h"
#include "labsettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString folder = [] {
        const QString path = fuzz::ScratchPath(QStringLiteral("-lab/"));
        QDir().mkpath(path + QStringLiteral("Config"));
        return path;
    }();
    if (!fuzz::WriteScratch(folder + LabSettingsName(), fuzz::Bytes(data, size))) return 0;
    FileStatus status;
    const LabSettings settings = ReadLabSettings(folder, &status);
    StationName(settings);
    const QString shown = WithoutPassword(settings.connection);
    if (WithoutPassword(shown) != shown) __builtin_trap();
    return 0;
}
