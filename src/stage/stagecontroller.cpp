#include "stagecontroller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "appfolder.h"
#include "stagelog.h"
#include "stageunits.h"

// Warnings are logged by default; the debug and info messages below appear once the category is
// enabled for them.
Q_LOGGING_CATEGORY(lcStage, "hardness.stage", QtWarningMsg)

namespace {

// The device list is handed over inside a larger zeroed buffer, so that a driver built with
// pointer-sized references cannot write past it.
struct DeviceListBuffer {
    alignas(8) UsmcDeviceList list;
    char spare[32];
};

// A target beyond the 32-bit range stops at its end instead of wrapping round to the opposite
// direction.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

StageController::StageController(StageHost& host, const QString& appFolder)
    : Host(host), AppFolder(NormalizeAppFolder(appFolder)) {}

StageController::~StageController() { ReleaseController(); }

// Standa stays set even when loading failed, which is why each entry point is tested before it is
// called.
bool StageController::CreateController(uint32_t ownerWindow) {
    ReleaseController();
    ModuleOwnerWindow = ownerWindow;
    Standa = std::make_unique<TStandaSV>(AppFolder);
    return Standa && Standa->LoadResult == 0;
}

bool StageController::ReleaseController() {
    if (Standa) {
        // Tests the reported count, and must run before the counts are cleared below. A second
        // release finds no driver and just resets the fields.
        if (ReportedDeviceCount > 0 && Standa->USMC_Close) Standa->USMC_Close();
        Standa.reset();
    }
    ReportedDeviceCount = 0;
    DeviceCount = 0;
    DeviceX = DeviceY = DeviceZ = kAbsent;
    return true;
}

bool StageController::ReadStageConfig() {
    // Everything is reset before the driver is asked, so that a failed initialisation leaves no
    // axis of an earlier run in use.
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
    // With five controllers reported, three are used; the full count is kept apart.
    DeviceCount = std::min<uint32_t>(ReportedDeviceCount, kMaxControllers);

    const StageHardware hardware =
        ReadStageHardware(StageIni::Load(AppFile(AppFolder, kStageIniName)));
    // Axes are given out in the driver's order: one controller is X alone, two are X and Y, and a
    // third is Z, which gets no working range.
    if (DeviceCount >= 1) {
        DeviceX = 0;
        AxisUsedX = true;
        AxisConfig[0] = hardware.Axes[0];
        TravelMinX = hardware.BacklashX;
        // The range is shifted by the backlash, not shortened: Travel 25 and backlash 200 give 200
        // to 25200 micrometres.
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
    // Also true when the driver found no controller; DeviceCount is then 0 and every operation on
    // an axis does nothing.
    return true;
}

// DeviceCount never exceeds three, so a controller that passes has a slot of its own and not the
// spare one.
bool StageController::Present(int controller) const {
    return controller >= 0 && static_cast<uint32_t>(controller) < DeviceCount && Standa;
}

const UsmcState* StageController::ReadState(int controller) {
    if (!Present(controller)) return nullptr;
    UsmcState& state = StateBuffer[Slot(controller)];
    std::memset(&state, 0, sizeof state);
    LastReadFailed = !Standa->USMC_GetState || Standa->USMC_GetState(controller, &state) != 0;
    if (LastReadFailed)
        std::memset(&state, 0, sizeof state);
    else if (state.Running == 0)
        mayRun_[Slot(controller)] = false;
    return &state;
}

bool StageController::ReadMode(int controller) {
    if (!Present(controller) || !Standa->USMC_GetMode) return false;
    return Standa->USMC_GetMode(controller, &ModeBuffer[Slot(controller)]) == 0;
}

// Sends the whole record, so a successful ReadMode of the same controller has to come first;
// otherwise stale fields go out with the changed one.
void StageController::WriteMode(int controller) {
    if (!Present(controller) || !Standa->USMC_SetMode) return;
    Standa->USMC_SetMode(controller, &ModeBuffer[Slot(controller)]);
}

bool StageController::Start(int controller, double um, bool relative) {
    if (!Present(controller)) return false;
    // The tester's busy line is read just before every start, whoever asks for the move.
    switch (ReadTesterLine()) {
        case TesterLine::Free:
            break;
        case TesterLine::Loaded:
            LastRefusal = QStringLiteral("Стол не двигается, пока идёт нагружение.");
            qCInfo(lcStage) << "move of axis" << AxisName(controller)
                            << "refused: the tester is loaded";
            return false;
        case TesterLine::Unreadable:
            LastRefusal = QStringLiteral("Контроллер оси %1 (№ %2) не отвечает: %3")
                              .arg(AxisName(TesterController()))
                              .arg(TesterController())
                              .arg(DriverError());
            qCWarning(lcStage) << "move of axis" << AxisName(controller)
                               << "refused: the tester's busy line cannot be read";
            return false;
    }
    // The present position: the start of a relative move, and what the move's time limit is
    // measured from. A controller that cannot tell it is not sent anywhere. The tester's own
    // controller was read just now for its busy line.
    const UsmcState* state =
        controller == TesterController() ? &StateBuffer[Slot(controller)] : ReadState(controller);
    if (LastReadFailed) {
        LastRefusal = QStringLiteral("Контроллер оси %1 (№ %2) не отвечает: %3")
                          .arg(AxisName(controller))
                          .arg(controller)
                          .arg(DriverError());
        qCWarning(lcStage) << "move of axis" << AxisName(controller) << "refused:" << LastRefusal;
        return false;
    }
    const int slot = Slot(controller);
    const int32_t from = state->CurrentPosition;
    const int64_t steps = MicrostepsFromUm(um, AxisConfig[slot].Step);
    const int32_t destination = Clamp32(relative ? steps + from : steps);
    UsmcStartParameters& start = StartBuffer[slot];
    start.Divider = AxisConfig[slot].Divider;
    start.AutoBacklash = kUsmcFalse;
    start.SlowStartStop = kUsmcTrue;
    start.WaitSyncInput = kUsmcFalse;
    start.ResetSyncCounter = kUsmcFalse;
    start.ForcedBacklash = kUsmcFalse;
    qCDebug(lcStage) << "axis" << AxisName(controller) << "from" << from << "to" << destination
                     << "microsteps at" << AxisSpeed[slot];
    // A move the driver does not accept has not started: nothing waits for it.
    if (!Standa->USMC_Start ||
        Standa->USMC_Start(controller, destination, &AxisSpeed[slot], &start) != 0) {
        LastRefusal = QStringLiteral("Контроллер оси %1 (№ %2) не принял движение: %3")
                          .arg(AxisName(controller))
                          .arg(controller)
                          .arg(DriverError());
        qCWarning(lcStage) << "move of axis" << AxisName(controller)
                           << "refused by the driver:" << LastRefusal;
        return false;
    }
    mayRun_[slot] = true;
    // Speed in full steps a second, eight microsteps each.
    const double distance = std::fabs(double(destination) - double(from));
    const double microstepsPerMs = double(AxisSpeed[slot]) * 8 / 1000;
    const double travelMs = microstepsPerMs > 0 && std::isfinite(microstepsPerMs)
                                ? std::min(distance / microstepsPerMs, 1e9)
                                : 0;
    moveDeadlineMs_[slot] = Host.ElapsedMs() + static_cast<int64_t>(2 * travelMs) + WaitMarginMs;
    return true;
}

bool StageController::MoveTo(int controller, double um) { return Start(controller, um, false); }

// A zero distance counts as done without a driver call, and the axis keeps its earlier deadline.
bool StageController::MoveBy(int controller, double um) {
    if (um == 0) return true;
    return Start(controller, um, true);
}

// An unreadable axis counts as moving, so that a silent controller is not taken for one that has
// arrived. An absent axis counts as standing still.
bool StageController::IsMoving(int controller) {
    const UsmcState* state = ReadState(controller);
    return state && (LastReadFailed || state->Running != 0);
}

// Gives 0 for a failed read too; use TryPositionUm where that must be told from a real zero.
double StageController::PositionUm(int controller) { return TryPositionUm(controller).value_or(0); }

std::optional<double> StageController::TryPositionUm(int controller) {
    const UsmcState* state = ReadState(controller);
    if (!state) return 0.0;
    if (LastReadFailed) return std::nullopt;
    return UmFromMicrosteps(state->CurrentPosition, AxisConfig[Slot(controller)].Step);
}

// Absent axes are dropped, so a wait on nothing else has arrived at the first Poll.
StageController::AxesWait StageController::BeginWait(std::vector<int> controllers) {
    AxesWait wait;
    // Each axis: at least the margin from now, longer while its last move may still be on its way.
    const int64_t now = Host.ElapsedMs();
    for (int c : controllers) {
        if (!Present(c)) continue;
        wait.axes.push_back(c);
        // With now at 50000 and a margin of 10000, a deadline of 70000 is kept, while one of
        // 30000, already past, becomes 60000.
        wait.limitsMs.push_back(std::max(now + WaitMarginMs, moveDeadlineMs_[Slot(c)]));
    }
    return wait;
}

// Does not sleep; the caller repeats it until the result is no longer Moving. An unreadable axis
// is tolerated as moving until its limit, and one that stands still counts as arrived even after
// it.
StageController::WaitResult StageController::Poll(const AxesWait& wait, QString* failure) {
    int late = -1;
    bool unread = false, moving = false;
    const int64_t now = Host.ElapsedMs();
    for (size_t i = 0; i < wait.axes.size(); ++i) {
        const int c = wait.axes[i];
        const UsmcState* state = ReadState(c);
        if (!state || !(LastReadFailed || state->Running)) continue;  // standing still
        moving = true;
        // The first late axis settles the result; the others need no look, because every motor is
        // stopped below.
        if (i < wait.limitsMs.size() && now >= wait.limitsMs[i]) {
            late = c;
            unread = LastReadFailed;
            break;
        }
    }
    if (late < 0) return moving ? WaitResult::Moving : WaitResult::Arrived;
    // Fetched before StopAll, whose driver calls could replace the text of the last error.
    const QString driverError = unread ? DriverError() : QString();
    StopAll();
    LastRefusal =
        unread ? QStringLiteral("Контроллер оси %1 (№ %2) не отвечает: %3\nДвигатели остановлены.")
                     .arg(AxisName(late))
                     .arg(late)
                     .arg(driverError)
               : QStringLiteral(
                     "Ось %1 не пришла на место за отведённое время.\nДвигатели остановлены.")
                     .arg(AxisName(late));
    qCWarning(lcStage) << "wait failed:" << LastRefusal;
    if (failure) *failure = LastRefusal;
    return WaitResult::Failed;
}

int StageController::TesterController() const {
    return pulseController_ >= 0 ? pulseController_ : Controller(DeviceX);
}

void StageController::HoldForLoad() {
    if (!loadPending_ || !busySeen_)
        qCDebug(lcStage) << "the tester's busy line is on: no move starts";
    loadPending_ = true;
    busySeen_ = true;
    quietSinceMs_ = -1;
}

void StageController::StartTesterPulse(int controller) {
    if (!Present(controller)) return;
    loadPending_ = true;
    busySeen_ = false;
    quietSinceMs_ = -1;
    pulseOn_ = true;
    pulseController_ = controller;
    pulseDueMs_ = Host.ElapsedMs() + PulseDuration;
    qCDebug(lcStage) << "tester pulse on controller" << controller;
    ToggleSyncOutput(controller);
}

void StageController::EndTesterPulse() {
    // A second call must not reach the toggle, which would switch the output back to its pulse
    // level.
    if (!pulseOn_) return;
    pulseOn_ = false;
    pulseEndedMs_ = Host.ElapsedMs();
    qCDebug(lcStage) << "tester pulse ends";
    ToggleSyncOutput(pulseController_);
}

StageController::TesterLine StageController::ReadTesterLine() {
    const int tester = TesterController();
    if (!Present(tester)) {
        // No tester controller, no tester: nothing to hold.
        loadPending_ = pulseOn_ = false;
        return TesterLine::Free;
    }
    if (pulseOn_) return TesterLine::Loaded;
    const UsmcState* state = ReadState(tester);
    // A line that cannot be read may be a load in progress: nothing moves, and nothing of the
    // interlock changes, until it can be read again.
    if (LastReadFailed) return TesterLine::Unreadable;
    if (state->SyncInput) {
        HoldForLoad();
        return TesterLine::Loaded;
    }
    if (!loadPending_) return TesterLine::Free;
    const int64_t now = Host.ElapsedMs();
    if (busySeen_) {
        // The tester has let go once its line has stayed inactive for WaitBusy.
        if (quietSinceMs_ < 0) quietSinceMs_ = now;
        if (now - quietSinceMs_ < std::max<int32_t>(WaitBusy, 0)) return TesterLine::Loaded;
        qCDebug(lcStage) << "the tester has let go: moves allowed again";
    } else {
        // The line has not come on: the operator's answer lets go (OperatorAnswered); without
        // one, a tester that has not begun within BusyTimeout of its pulse is taken as not
        // answering it.
        if (now - pulseEndedMs_ < std::max<int64_t>({WaitBusy, BusyTimeout, 0}))
            return TesterLine::Loaded;
        qCDebug(lcStage) << "the tester never answered its pulse: moves allowed again";
    }
    loadPending_ = false;
    return TesterLine::Free;
}

bool StageController::OperatorAnswered() {
    // The line is read again: a load that has begun while the question was open holds on.
    const TesterLine line = ReadTesterLine();
    if (line == TesterLine::Loaded && !busySeen_ && !pulseOn_) {
        loadPending_ = false;
        qCDebug(lcStage) << "the operator answered for a tester that did not load: moves allowed";
        return true;
    }
    return line == TesterLine::Free;
}

bool StageController::AnyAxisMayRun() const {
    for (uint32_t c = 0; c < DeviceCount; ++c)
        if (mayRun_[Slot(static_cast<int>(c))]) return true;
    return false;
}

bool StageController::StopIfLoadBegins() {
    // The flags of the axes that may run are brought up to date first.
    for (uint32_t c = 0; c < DeviceCount; ++c)
        if (mayRun_[Slot(static_cast<int>(c))]) ReadState(static_cast<int>(c));
    if (!AnyAxisMayRun()) return false;
    const int tester = Controller(DeviceX);
    if (!Present(tester)) return false;
    const UsmcState* state = ReadState(tester);
    if (LastReadFailed || !state->SyncInput) return false;
    StopAll();
    HoldForLoad();
    LastRefusal = QStringLiteral("Тестер начал нагружение: стол остановлен.");
    qCWarning(lcStage) << "the tester began a load while the stage moved: every motor stopped";
    return true;
}

// Flips the polarity the controller holds at present. A pulse is therefore two toggles, and they
// have to stay paired.
void StageController::ToggleSyncOutput(int controller) {
    // A mode that cannot be read is not written.
    if (!ReadMode(controller)) return;
    UsmcMode& mode = ModeBuffer[Slot(controller)];
    mode.SyncOutInverted = UsmcBool(mode.SyncOutInverted == 0);
    WriteMode(controller);
}

QString StageController::DriverError() {
    char text[256] = {};
    // The last byte is held back and set to zero below, so the text is terminated even if the
    // driver fills all it was offered.
    if (Standa && Standa->USMC_GetLastErr) Standa->USMC_GetLastErr(text, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    const QString error = QString::fromLocal8Bit(text).trimmed();
    return error.isEmpty() ? QStringLiteral("драйвер не сообщил причину") : error;
}

// The letters follow the fixed order in which ReadStageConfig assigns controllers.
QString StageController::AxisName(int controller) {
    switch (controller) {
        case 0:
            return QStringLiteral("X");
        case 1:
            return QStringLiteral("Y");
        case 2:
            return QStringLiteral("Z");
        default:
            return QString::number(controller);
    }
}

void StageController::StopAxis(int controller) {
    if (!Present(controller)) return;
    qCDebug(lcStage) << "stop axis" << AxisName(controller);
    // A motor the driver has been told to stop is no longer watched as running.
    if (Standa->USMC_Stop && Standa->USMC_Stop(controller) == 0) mayRun_[Slot(controller)] = false;
}

void StageController::StopAll() {
    for (uint32_t c = 0; c < DeviceCount; ++c) StopAxis(static_cast<int>(c));
}

// Blocks the caller's thread while it sleeps. The motor is stopped before its power goes off, and
// an absent controller returns without any wait.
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

// One controller after another, so three take about 900 ms.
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
        // One setting serves both switches, so they must share the same active level.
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
        // The resting polarity: a pulse turns it to false, and its end turns it back to true.
        mode.SyncOutInverted = kUsmcTrue;
        for (uint32_t& word : mode.Encoder) word = kUsmcFalse;
        WriteMode(controller);
    }
    // Outside the block above, so the axis gets its speed even when its mode could not be read.
    AxisSpeed[slot] = static_cast<float>(AxisConfig[slot].Speed);
}
