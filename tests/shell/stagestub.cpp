// A stand-in stage module: logs each call to the file named by STAGESTUB_LOG and answers
// LoadStanda with STAGESTUB_READY ("1" for true); StartWizard answers STAGESTUB_WIZARD.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Log(const char* line, uint32_t value) {
    const char* path = std::getenv("STAGESTUB_LOG");
    if (!path) return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, line, value);
        std::fclose(file);
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint8_t LoadStanda(uint32_t mainWindowHandle) {
    Log("load %u\n", mainWindowHandle);
    const char* ready = std::getenv("STAGESTUB_READY");
    return ready && ready[0] == '1' ? 1 : 0;
}

__attribute__((visibility("default"))) uint8_t UnloadStanda() {
    Log("unload\n", 0);
    return 1;
}
}

// The wizard: StartWizard answers STAGESTUB_WIZARD ("1": started), StopWizard is logged.
extern "C" {

__attribute__((visibility("default"))) int32_t StartWizard() {
    Log("start\n", 0);
    const char* started = std::getenv("STAGESTUB_WIZARD");
    return started && started[0] == '1' ? 1 : 0;
}

__attribute__((visibility("default"))) void StopWizard() { Log("stop\n", 0); }
}
