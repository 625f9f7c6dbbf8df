#pragma once

// The exports of the stage module, as the program calls them. C linkage, looked up by name.
// The window handle is the program's main window id, passed as 32 bits; Boolean results are one
// byte, nonzero meaning true.

#include <cstdint>

extern "C" {
using LoadStandaFn = uint8_t (*)(uint32_t mainWindowHandle);
using UnloadStandaFn = void (*)();
using StartWizardFn = void (*)();
using StopWizardFn = void (*)();
}

inline constexpr const char* kStageLibraryName = "Pelorix.DLL";
