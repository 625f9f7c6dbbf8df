#include "stagecontroller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "appfolder.h"
#include "stageunits.h"

namespace {

// The device list is handed over inside a larger zeroed buffer, so that a driver built with
// pointer-sized references cannot write past it.
struct DeviceListBuffer {
    alignas(8) UsmcDeviceList list;
    char spare[32];
};

int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

StageController::StageController(StageHost& host, const QString& appFolder)
    : Host(host), AppFolder(NormalizeAppFolder(appFolder)) {}

StageController::~StageController() { ReleaseController(); }

bool StageController::CreateController(uint32_t ownerWindow) {
    ReleaseController();
    ModuleOwnerWindow = ownerWindow;
    Standa = std::make_unique<TStandaSV>(AppFolder);
    return Standa && Standa->LoadResult == 0;
}

bool StageController::ReleaseController() {
    if (Standa) {
        if (ReportedDeviceCount > 0 && Standa->USMC_Close) Standa->USMC_Close();
        Standa.reset();
    }
    ReportedDeviceCount = 0;
    DeviceCount = 0;
    DeviceX = DeviceY = DeviceZ = kAbsent;
    return true;
}

bool StageController::ReadStageConfig() {
    AbortRequested = false;
    DeviceX = DeviceY = DeviceZ = kAbsent;
    AxisUsedX = AxisUsedY = false;
    ReportedDeviceCount = 0;
    DeviceCount = 0;
    AxisConfig = {};
    TravelMinX = TravelMaxX = TravelMinY = TravelMaxY = 0;

    if (!Standa || !Standa->USMC_Init) return false;
    DeviceListBuffer buffer{};
    if (Standa->USMC_Init(&buffer.list) != 0) return false;
    ReportedDeviceCount = buffer.list.DeviceCount;
    DeviceCount = std::min<uint32_t>(ReportedDeviceCount, kMaxControllers);

    const StageHardware hardware = ReadStageHardware(StageIni::Load(AppFile(AppFolder, kStageIniName)));
    if (DeviceCount >= 1) {
        DeviceX = 0;
        AxisUsedX = true;
        AxisConfig[0] = hardware.Axes[0];
        TravelMinX = hardware.BacklashX;
        TravelMaxX = AxisConfig[0].Travel * 1000 + hardware.BacklashX;
    }
    if (DeviceCount >= 2) {
        DeviceY = 1;
        AxisUsedY = true;
        AxisConfig[1] = hardware.Axes[1];
        TravelMinY = hardware.BacklashY;
        TravelMaxY = AxisConfig[1].Travel * 1000 + hardware.BacklashY;
    }
    if (DeviceCount >= 3) {
        DeviceZ = 2;
        AxisConfig[2] = hardware.Axes[2];
    }
    PulseDuration = hardware.PulseDuration;
    WaitBusy = hardware.WaitBusy;
    InvertLimits = hardware.InvertLimits;
    BusyTimeout = hardware.BusyTimeout;
    return true;
}

bool StageController::Present(int controller) const {
    return controller >= 0 && static_cast<uint32_t>(controller) < DeviceCount && Standa;
}

const UsmcState* StageController::ReadState(int controller) {
    if (!Present(controller)) return nullptr;
    UsmcState& state = StateBuffer[Slot(controller)];
    std::memset(&state, 0, sizeof state);
    if (Standa->USMC_GetState && Standa->USMC_GetState(controller, &state) != 0)
        std::memset(&state, 0, sizeof state);
    return &state;
}

bool StageController::ReadMode(int controller) {
    if (!Present(controller) || !Standa->USMC_GetMode) return false;
    return Standa->USMC_GetMode(controller, &ModeBuffer[Slot(controller)]) == 0;
}

void StageController::WriteMode(int controller) {
    if (!Present(controller) || !Standa->USMC_SetMode) return;
    Standa->USMC_SetMode(controller, &ModeBuffer[Slot(controller)]);
}

void StageController::Start(int controller, int32_t destination) {
    const int slot = Slot(controller);
    UsmcStartParameters& start = StartBuffer[slot];
    start.Divider = AxisConfig[slot].Divider;
    start.AutoBacklash = kUsmcFalse;
    start.SlowStartStop = kUsmcTrue;
    start.WaitSyncInput = kUsmcFalse;
    start.ResetSyncCounter = kUsmcFalse;
    start.ForcedBacklash = kUsmcFalse;
    if (Standa->USMC_Start) Standa->USMC_Start(controller, destination, &AxisSpeed[slot], &start);
}

void StageController::MoveTo(int controller, double um) {
    if (!Present(controller)) return;
    Start(controller, MicrostepsFromUm(um, AxisConfig[Slot(controller)].Step));
}

void StageController::MoveBy(int controller, double um) {
    if (um == 0 || !Present(controller)) return;
    const UsmcState* state = ReadState(controller);
    const int64_t destination =
        int64_t(MicrostepsFromUm(um, AxisConfig[Slot(controller)].Step)) + state->CurrentPosition;
    Start(controller, Clamp32(destination));
}

bool StageController::IsMoving(int controller) {
    const UsmcState* state = ReadState(controller);
    return state && state->Running != 0;
}

double StageController::PositionUm(int controller) {
    const UsmcState* state = ReadState(controller);
    if (!state) return 0;
    return UmFromMicrosteps(state->CurrentPosition, AxisConfig[Slot(controller)].Step);
}

void StageController::StopAxis(int controller) {
    if (Present(controller) && Standa->USMC_Stop) Standa->USMC_Stop(controller);
}

void StageController::StopAll() {
    for (uint32_t c = 0; c < DeviceCount; ++c) StopAxis(static_cast<int>(c));
}

void StageController::SetPower(int controller, bool on) {
    if (!Present(controller)) return;
    if (!on) StopAxis(controller);
    Host.SleepMs(100);
    if (ReadMode(controller)) {
        ModeBuffer[Slot(controller)].PowerOff = UsmcBool(!on);
        WriteMode(controller);
    }
    Host.SleepMs(200);
}

void StageController::SetPowerAll(bool on) {
    for (uint32_t c = 0; c < DeviceCount; ++c) SetPower(static_cast<int>(c), on);
}

void StageController::InitAxisMode(int controller) {
    if (!Present(controller)) return;
    const int slot = Slot(controller);
    if (ReadMode(controller)) {
        UsmcMode& mode = ModeBuffer[slot];
        mode.ButtonsDisabled = kUsmcTrue;
        mode.CurrentReduction = kUsmcTrue;
        mode.PowerOff = kUsmcFalse;
        mode.EmergencyOff = kUsmcFalse;
        mode.Limit1Level = UsmcBool(InvertLimits);
        mode.Limit2Level = UsmcBool(InvertLimits);
        mode.TransducerLevel = kUsmcFalse;
        mode.LimitsSwapped = kUsmcFalse;
        mode.Limit1Enabled = kUsmcTrue;
        mode.Limit2Enabled = kUsmcTrue;
        mode.TransducerOn = kUsmcFalse;
        mode.TransducerStopMode = kUsmcFalse;
        mode.Button1Level = kUsmcFalse;
        mode.Button2Level = kUsmcFalse;
        mode.TransducerReset = kUsmcFalse;
        mode.SyncOutEnabled = kUsmcFalse;
        mode.SyncOutCounterReset = kUsmcFalse;
        mode.SyncInMode = kUsmcTrue;
        mode.SyncOutCount = 0;
        mode.SyncOutInverted = kUsmcTrue;
        for (uint32_t& word : mode.Encoder) word = kUsmcFalse;
        WriteMode(controller);
    }
    AxisSpeed[slot] = static_cast<float>(AxisConfig[slot].Speed);
}

void StageController::CalibrateStage() {
    AbortRequested = false;
    int count = static_cast<int>(DeviceCount);
    if (count == 0) return;
    for (int c = 0; c < count; ++c) InitAxisMode(c);
    // The focus axis is not calibrated.
    count = std::min(count, 2);
    // Towards the lower ends, farther than any travel.
    for (int c = 0; c < count; ++c) MoveBy(c, -100000);
    Host.SleepMs(200);
    // A tight poll: window messages are not handled until X and Y stand on their switches.
    do {
        if (AbortRequested) {
            StopAll();
            return;
        }
        for (int c = 0; c < count; ++c) {
            const UsmcState* state = ReadState(c);
            if (state->Limit1 || state->Limit2) StopAxis(c);
        }
    } while (IsMoving(Controller(DeviceX)) || IsMoving(Controller(DeviceY)));
    // The position is zeroed twice: with the motor unpowered, and again once every motor is
    // powered.
    for (int c = 0; c < count; ++c) {
        if (AbortRequested) {
            StopAll();
            return;
        }
        SetPower(c, false);
        Host.SleepMs(100);
        if (Standa->USMC_SetCurrentPosition) Standa->USMC_SetCurrentPosition(c, 0);
        Host.SleepMs(100);
        SetPower(c, true);
        Host.SleepMs(100);
    }
    for (int c = 0; c < count; ++c) {
        if (AbortRequested) {
            StopAll();
            return;
        }
        if (Standa->USMC_SetCurrentPosition) Standa->USMC_SetCurrentPosition(c, 0);
        Host.SleepMs(100);
    }
}

bool StageController::CentreAxes() {
    const int x = Controller(DeviceX);
    const int y = Controller(DeviceY);
    MoveTo(x, std::abs(double(TravelMinX) + double(TravelMaxX)) / 2);
    MoveTo(y, std::abs(double(TravelMinY) + double(TravelMaxY)) / 2);
    Host.SleepMs(300);
    for (;;) {
        Host.ProcessEvents();
        if (AbortRequested) {
            StopAll();
            return false;
        }
        if (!IsMoving(x) && !IsMoving(y)) return true;
    }
}
