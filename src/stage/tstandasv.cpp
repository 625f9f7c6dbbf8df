/*
 * Looks up the driver's functions by name and keeps them as pointers, with LoadResult telling what
 * is missing. The constructor runs Load and turns an exception into a result code, so creating the
 * object does not throw from there. The destructor goes through Release, which drops the pointers
 * only once the library is unloaded.
 */
#include "tstandasv.h"

#include <exception>

namespace {

template <typename Fn>
void Resolve(const DynamicLibrary& library, const char* name, Fn& entry, int32_t bit,
             int32_t& missing) {
    entry = reinterpret_cast<Fn>(library.Resolve(name));
    // Adding works like OR because each entry point has its own bit and is looked up once per
    // load: lacking USMC_Stop (32) and USMC_Close (8192) gives 8224.
    if (!entry) missing += bit;
}

}  // namespace

TStandaSV::TStandaSV(const QString& folder, const QString& driverName) {
    try {
        Load(folder, driverName);
    } catch (...) {
        // There are no hardware exceptions to catch here as there are on Windows; a failing
        // loader or lookup can only end in an ordinary exception.
        ClearEntryPoints();
        // The exception may come midway through the lookups, so the pointers already filled are
        // cleared first.
        LoadResult = kLoadFailed;
    }
}

TStandaSV::~TStandaSV() { Release(); }

void TStandaSV::Load(const QString& folder, const QString& driverName) {
    if (!LibHandle.Load(driverName, folder)) {
        LoadResult = kDriverMissing;
        return;
    }
    int32_t missing = 0;
    Resolve(LibHandle, "USMC_Init", USMC_Init, kMissingInit, missing);
    Resolve(LibHandle, "USMC_Close", USMC_Close, kMissingClose, missing);
    Resolve(LibHandle, "USMC_GetLastErr", USMC_GetLastErr, kMissingGetLastErr, missing);
    Resolve(LibHandle, "USMC_GetState", USMC_GetState, kMissingGetState, missing);
    Resolve(LibHandle, "USMC_GetStartParameters", USMC_GetStartParameters,
            kMissingGetStartParameters, missing);
    Resolve(LibHandle, "USMC_Start", USMC_Start, kMissingStart, missing);
    Resolve(LibHandle, "USMC_Stop", USMC_Stop, kMissingStop, missing);
    Resolve(LibHandle, "USMC_GetParameters", USMC_GetParameters, kMissingGetParameters, missing);
    Resolve(LibHandle, "USMC_SetParameters", USMC_SetParameters, kMissingSetParameters, missing);
    Resolve(LibHandle, "USMC_GetMode", USMC_GetMode, kMissingGetMode, missing);
    Resolve(LibHandle, "USMC_SetMode", USMC_SetMode, kMissingSetMode, missing);
    Resolve(LibHandle, "USMC_SetCurrentPosition", USMC_SetCurrentPosition,
            kMissingSetCurrentPosition, missing);
    Resolve(LibHandle, "USMC_SaveParametersToFlash", USMC_SaveParametersToFlash,
            kMissingSaveParametersToFlash, missing);
    Resolve(LibHandle, "USMC_GetEncoderState", USMC_GetEncoderState, kMissingGetEncoderState,
            missing);
    // A miss does not end the lookups, so one load reports them all. The bits add up to 16383 at
    // most, below kDriverMissing and kLoadFailed.
    LoadResult = missing;
}

void TStandaSV::Release() {
    // With no library loaded, as on a second call, UnloadResult keeps its last value.
    if (!LibHandle.IsLoaded()) return;
    if (!LibHandle.Unload()) {
        UnloadResult = 1;
        return;
    }
    // The pointers lead into the library's code, which is gone after unloading.
    ClearEntryPoints();
    UnloadResult = 0;
}

void TStandaSV::ClearEntryPoints() {
    USMC_Init = nullptr;
    USMC_Close = nullptr;
    USMC_GetLastErr = nullptr;
    USMC_GetState = nullptr;
    USMC_GetStartParameters = nullptr;
    USMC_Start = nullptr;
    USMC_Stop = nullptr;
    USMC_GetParameters = nullptr;
    USMC_SetParameters = nullptr;
    USMC_GetMode = nullptr;
    USMC_SetMode = nullptr;
    USMC_SetCurrentPosition = nullptr;
    USMC_SaveParametersToFlash = nullptr;
    USMC_GetEncoderState = nullptr;
}
