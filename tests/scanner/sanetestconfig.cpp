/*
 * Points scanner helpers at a private configuration with just SANE's test backend, and wraps the
 * helper API so that tests can watch and steer its calls. The configuration object writes both
 * files first and then sets the environment that helpers started later inherit. The overrides
 * count calls and forward them, and the two hooks run around Start and Read.
 */
#include "sanetestconfig.h"

#include <QFile>
#include <cstring>
#include <vector>

namespace {

// The test backend's settings the tests rely on; a case's own lines follow and win.
const char kDefaults[] =
    "number_of_devices 2\n"
    "mode Gray\n"
    "depth 8\n"
    "resolution 50.0\n"
    "test-picture \"Solid black\"\n"
    "geometry_min 0.0\n"
    "geometry_max 300.0\n"
    "geometry_quant 1.0\n"
    "tl_x 0.0\n"
    "tl_y 0.0\n"
    "br_x 40.0\n"
    "br_y 30.0\n";

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

}  // namespace

QString SaneTestConfig::Path() {
    // One folder serves the whole process, so each new configuration overwrites the files of the
    // one before.
    static QTemporaryDir dir;
    return dir.path();
}

SaneTestConfig::SaneTestConfig(const QByteArray& options) {
    const QString dir = Path();
    WriteFile(dir + "/dll.conf", "test\n");
    WriteFile(dir + "/test.conf", QByteArray(kDefaults) + options + '\n');
    qputenv("SANE_CONFIG_DIR", dir.toLocal8Bit());
    qputenv("HARDNESS_SCAN_HELPER", HARDNESS_OUTPUT_DIR "/hardness-scan");
}

SANE_Status ObservedSaneApi::Init() {
    ++inits;
    return HelperSaneApi::Init();
}

SANE_Status ObservedSaneApi::Start(SANE_Handle handle) {
    ++starts;
    // The count is raised first, so the first start is 1, and options the hook sets are in place
    // before the frame begins.
    if (beforeStart) beforeStart(handle, starts);
    return HelperSaneApi::Start(handle);
}

SANE_Status ObservedSaneApi::Open(const char* name, SANE_Handle* handle) {
    ++opens;
    return HelperSaneApi::Open(name, handle);
}

void ObservedSaneApi::Close(SANE_Handle handle) {
    ++closes;
    HelperSaneApi::Close(handle);
}

void ObservedSaneApi::Cancel(SANE_Handle handle) {
    ++cancels;
    HelperSaneApi::Cancel(handle);
}

SANE_Status ObservedSaneApi::Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                                  SANE_Int* length) {
    const SANE_Status status = HelperSaneApi::Read(handle, data, maxLength, length);
    if (afterRead && status == SANE_STATUS_GOOD && *length > 0) afterRead(starts);
    return status;
}

bool ObservedSaneApi::SetOption(SANE_Handle handle, const char* name, const char* value) {
    // Option 0 holds the number of options in SANE, so the search starts at 1 and ends at the
    // first missing descriptor.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = OptionDescriptor(handle, i);
        if (!d) return false;
        if (!d->name || std::strcmp(d->name, name) != 0) continue;
        // SANE passes a string option in a buffer of the option's full size; the extra bytes make
        // room for a value longer than that.
        std::vector<char> buffer(size_t(d->size) + std::strlen(value) + 1, '\0');
        std::strcpy(buffer.data(), value);
        return ControlOption(handle, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) ==
               SANE_STATUS_GOOD;
    }
}
