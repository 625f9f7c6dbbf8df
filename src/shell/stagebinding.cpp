/*
 * Loads the stage library, calls its entry points by name and keeps whether the stage is ready. A
 * false result can leave the library loaded, so unloading goes by IsLoaded.
 */
#include "stagebinding.h"

#include "pelorixexports.h"

bool StageBinding::LoadStanda(const QString& appFolder, uint32_t mainWindowHandle) {
    StageReady = false;
    if (!StageLibrary.Load(QString::fromLatin1(kStageLibraryName), appFolder)) return false;
    if (auto load = reinterpret_cast<LoadStandaFn>(StageLibrary.Resolve("LoadStanda")))
        StageReady = load(mainWindowHandle) != 0;
    return StageReady;
}

void StageBinding::UnloadStanda() {
    if (!StageLibrary.IsLoaded()) return;
    // Must run before Unload, which invalidates the resolved pointer.
    if (auto unload = reinterpret_cast<UnloadStandaFn>(StageLibrary.Resolve("UnloadStanda")))
        unload();
    StageLibrary.Unload();
    StageReady = false;
}
