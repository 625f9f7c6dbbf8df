#pragma once

#include <QString>
#include <cstdint>

#include "dynamiclibrary.h"
#include "usmcrecords.h"

// The controller driver library, loaded by file name when the object is made and released when it
// is destroyed. Every entry point is null when the driver lacks it; callers check before calling.
class TStandaSV {
  public:
    // LoadResult bits of the missing entry points; the library not loading at all gives
    // kDriverMissing, an exception while loading kLoadFailed.
    enum : int32_t {
        kMissingInit = 1,
        kMissingGetLastErr = 2,
        kMissingGetState = 4,
        kMissingGetStartParameters = 8,
        kMissingStart = 16,
        kMissingStop = 32,
        kMissingGetParameters = 64,
        kMissingSetParameters = 128,
        kMissingGetMode = 256,
        kMissingSetMode = 512,
        kMissingSaveParametersToFlash = 1024,
        kMissingSetCurrentPosition = 2048,
        kMissingGetEncoderState = 4096,
        kMissingClose = 8192,
        kDriverMissing = 32768,
        kLoadFailed = 200000,
    };

    // Loads `driverName` ("USMCDLL.dll", mapped to this platform's file name) from `folder` first,
    // then along the system's search order.
    explicit TStandaSV(const QString& folder,
                       const QString& driverName = QStringLiteral("USMCDLL.dll"));
    ~TStandaSV();
    TStandaSV(const TStandaSV&) = delete;
    TStandaSV& operator=(const TStandaSV&) = delete;

    // Unloads the driver (the destructor does it too): UnloadResult 0 and every entry point
    // cleared when the system let it go, 1 and the entry points kept otherwise.
    void Release();

    DynamicLibrary LibHandle;
    int32_t LoadResult = 0;
    int32_t UnloadResult = 0;

    UsmcInitFn USMC_Init = nullptr;
    UsmcCloseFn USMC_Close = nullptr;
    UsmcGetLastErrFn USMC_GetLastErr = nullptr;
    UsmcGetStateFn USMC_GetState = nullptr;
    UsmcGetStartParametersFn USMC_GetStartParameters = nullptr;
    UsmcStartFn USMC_Start = nullptr;
    UsmcStopFn USMC_Stop = nullptr;
    UsmcGetParametersFn USMC_GetParameters = nullptr;
    UsmcSetParametersFn USMC_SetParameters = nullptr;
    UsmcGetModeFn USMC_GetMode = nullptr;
    UsmcSetModeFn USMC_SetMode = nullptr;
    UsmcSetCurrentPositionFn USMC_SetCurrentPosition = nullptr;
    UsmcSaveParametersToFlashFn USMC_SaveParametersToFlash = nullptr;
    UsmcGetEncoderStateFn USMC_GetEncoderState = nullptr;

  private:
    void Load(const QString& folder, const QString& driverName);
    void ClearEntryPoints();
};
