#pragma once

// The exports of the stage module, as the program calls them. C linkage, looked up by name.
// The window handle is the program's main window id, passed as 32 bits; Boolean results are one
// byte, nonzero meaning true.

#include <cstdint>

class PointMeasurer;  // traverse.h of the stage module

extern "C" {
using LoadStandaFn = uint8_t (*)(uint32_t mainWindowHandle);
using UnloadStandaFn = uint8_t (*)();  // always true
using StartWizardFn = int32_t (*)();   // 1: the wizard window is open, 0: refused
using StopWizardFn = uint8_t (*)();    // always true
// Hands the module the program's measurer of the automatic traverse, while the capture window is
// open with a camera; nullptr takes it back (a traverse under way stops). Always true.
using SetPointMeasurerFn = uint8_t (*)(PointMeasurer* measurer);
}

inline constexpr const char* kStageLibraryName = "Pelorix.DLL";
