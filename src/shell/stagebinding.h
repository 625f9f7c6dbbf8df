#pragma once

#include <QString>
#include <cstdint>

#include "dynamiclibrary.h"

// The stage module, bound at start-up and released at close.
class StageBinding {
  public:
    // Loads the module (AppFolder first) and calls its LoadStanda with the main window's handle.
    // Returns StageReady: false when the library or its LoadStanda is missing, or it said false.
    bool LoadStanda(const QString& appFolder, uint32_t mainWindowHandle);
    // Calls the module's UnloadStanda when it has one, then unloads the library.
    void UnloadStanda();

    bool IsLoaded() const { return StageLibrary.IsLoaded(); }
    bool StageReady = false;
    DynamicLibrary StageLibrary;
};
