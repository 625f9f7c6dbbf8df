#pragma once

// The records and entry points of the stepper-motor controller driver ("USMCDLL.dll"), as this
// module and the simulated driver exchange them. The records are passed by address and filled in
// place; Boolean words hold all bits set for true and 0 for false. Words this module does not use
// are kept as reserved space so that the sizes match the driver's.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kUsmcTrue = 0xFFFFFFFFu;
inline constexpr uint32_t kUsmcFalse = 0;
inline constexpr uint32_t UsmcBool(bool value) { return value ? kUsmcTrue : kUsmcFalse; }

// Filled by USMC_Init. Only DeviceCount is used; the two words after it are the driver's references
// to its serial-number and version texts, unused here.
struct UsmcDeviceList {
    uint32_t DeviceCount;
    uint32_t SerialsRef;
    uint32_t VersionsRef;
};
static_assert(sizeof(UsmcDeviceList) == 12);

// A controller's state (USMC_GetState).
struct UsmcState {
    int32_t CurrentPosition;  // microsteps
    float Temperature;        // degrees Celsius
    uint32_t Reserved8[7];
    uint32_t Running;    // the motor is running
    uint32_t SyncInput;  // level of the synchronisation input
    uint32_t Reserved44[4];
    uint32_t Limit1;  // limit switch 1 active
    uint32_t Limit2;  // limit switch 2 active
    float Voltage;    // supply voltage, volts
    uint32_t Reserved72[2];
};
static_assert(sizeof(UsmcState) == 80);
static_assert(offsetof(UsmcState, Temperature) == 4);
static_assert(offsetof(UsmcState, Running) == 36);
static_assert(offsetof(UsmcState, SyncInput) == 40);
static_assert(offsetof(UsmcState, Limit1) == 60);
static_assert(offsetof(UsmcState, Limit2) == 64);
static_assert(offsetof(UsmcState, Voltage) == 68);

// A controller's mode (USMC_GetMode / USMC_SetMode).
struct UsmcMode {
    uint32_t ButtonsDisabled;     // the controller's own push buttons disabled
    uint32_t CurrentReduction;    // current reduction on
    uint32_t PowerOff;            // true: motor power off
    uint32_t EmergencyOff;        // emergency power-off requested
    uint32_t Limit1Level;         // active level of limit switch 1
    uint32_t Limit2Level;         // active level of limit switch 2
    uint32_t TransducerLevel;     // rotary-transducer level
    uint32_t LimitsSwapped;       // limit switches swapped
    uint32_t Limit1Enabled;       // the controller stops the motor on limit switch 1
    uint32_t Limit2Enabled;       // the controller stops the motor on limit switch 2
    uint32_t TransducerOn;        // rotary transducer used
    uint32_t TransducerStopMode;  // stop on a transducer error
    uint32_t Button1Level;
    uint32_t Button2Level;
    uint32_t TransducerReset;
    uint32_t SyncOutEnabled;  // synchronisation output driven by the step counter
    uint32_t SyncOutCounterReset;
    uint32_t SyncInMode;       // synchronisation input mode
    uint32_t SyncOutCount;     // step count of the synchronisation output
    uint32_t SyncOutInverted;  // polarity of the synchronisation output inverted
    uint32_t Encoder[4];       // encoder settings
    uint32_t Reserved96[2];
};
static_assert(sizeof(UsmcMode) == 104);
static_assert(offsetof(UsmcMode, PowerOff) == 8);
static_assert(offsetof(UsmcMode, Limit1Level) == 16);
static_assert(offsetof(UsmcMode, Limit1Enabled) == 32);
static_assert(offsetof(UsmcMode, TransducerOn) == 40);
static_assert(offsetof(UsmcMode, SyncOutCounterReset) == 64);
static_assert(offsetof(UsmcMode, SyncInMode) == 68);
static_assert(offsetof(UsmcMode, SyncOutCount) == 72);
static_assert(offsetof(UsmcMode, SyncOutInverted) == 76);
static_assert(offsetof(UsmcMode, Encoder) == 80);

// The parameters of one move (USMC_Start).
struct UsmcStartParameters {
    uint8_t Divider;  // microsteps per full step the controller uses for this move
    uint8_t Reserved1[3];
    uint32_t BacklashDirection;
    uint32_t AutoBacklash;      // automatic backlash compensation
    uint32_t SlowStartStop;     // slow start and stop
    uint32_t WaitSyncInput;     // wait for the synchronisation input before starting
    uint32_t ResetSyncCounter;  // reset the synchronisation counter
    uint32_t ForcedBacklash;
    uint32_t Reserved28;
};
static_assert(sizeof(UsmcStartParameters) == 32);
static_assert(offsetof(UsmcStartParameters, BacklashDirection) == 4);
static_assert(offsetof(UsmcStartParameters, AutoBacklash) == 8);
static_assert(offsetof(UsmcStartParameters, SlowStartStop) == 12);
static_assert(offsetof(UsmcStartParameters, WaitSyncInput) == 16);
static_assert(offsetof(UsmcStartParameters, ResetSyncCounter) == 20);
static_assert(offsetof(UsmcStartParameters, ForcedBacklash) == 24);

// Entry points, C calling convention; controller numbers are 32-bit. Results are 0 on success.
// The parameter, encoder and flash entry points are looked up but never called by the module; the
// records they take are opaque to it.
extern "C" {
using UsmcInitFn = uint32_t (*)(UsmcDeviceList* list);
using UsmcCloseFn = uint32_t (*)();
using UsmcGetLastErrFn = void (*)(char* text, size_t length);
using UsmcGetStateFn = uint32_t (*)(uint32_t device, UsmcState* state);
using UsmcGetStartParametersFn = uint32_t (*)(uint32_t device, UsmcStartParameters* parameters);
using UsmcStartFn = uint32_t (*)(uint32_t device, int32_t destination, float* speed,
                                 UsmcStartParameters* parameters);
using UsmcStopFn = uint32_t (*)(uint32_t device);
using UsmcGetParametersFn = uint32_t (*)(uint32_t device, void* parameters);
using UsmcSetParametersFn = uint32_t (*)(uint32_t device, void* parameters);
using UsmcGetModeFn = uint32_t (*)(uint32_t device, UsmcMode* mode);
using UsmcSetModeFn = uint32_t (*)(uint32_t device, UsmcMode* mode);
using UsmcSetCurrentPositionFn = uint32_t (*)(uint32_t device, int32_t position);
using UsmcSaveParametersToFlashFn = uint32_t (*)(uint32_t device);
using UsmcGetEncoderStateFn = uint32_t (*)(uint32_t device, void* encoderState);
}
