#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "stageconfig.h"
#include "stagehost.h"
#include "tstandasv.h"
#include "usmcrecords.h"

// The module's layer over the controllers: the driver object, the axis mapping, the hardware
// description read from Stage.ini, unit conversion and the motion primitives. Everything runs on
// the caller's GUI thread.
//
// Controllers are named by number as held in DeviceX, DeviceY and DeviceZ; 255 (read as -1 when
// taken as a signed byte) stands for an absent axis. Every operation on a controller that is
// absent, not found by the driver, or beyond the three the module handles does nothing and answers
// false or 0. Each per-controller table has a spare zeroed slot for the absent axis.
class StageController {
  public:
    static constexpr int kMaxControllers = 3;
    static constexpr uint8_t kAbsent = 255;

    StageController(StageHost& host, const QString& appFolder);
    ~StageController();
    StageController(const StageController&) = delete;
    StageController& operator=(const StageController&) = delete;

    // A controller number held in a byte, as the operations take it: 255 gives -1.
    static int Controller(uint8_t device) { return static_cast<int8_t>(device); }

    // Loads the driver; true when it loaded with every entry point (LoadResult 0).
    bool CreateController(uint32_t ownerWindow);
    // Closes the driver when a controller was found and unloads it. Always true.
    bool ReleaseController();
    // Initialises the driver and reads the axes it found from Stage.ini; false when there is no
    // driver or its initialisation fails (then no axis is configured).
    bool ReadStageConfig();

    // Start a move and return at once: true when it was started. A move is refused (false, with
    // the reason in LastRefusal) while the tester's busy line reads active or cannot be read, or
    // the interlock holds (TesterLoaded); when the controller's state cannot be read; and when the
    // driver does not accept it.
    bool MoveTo(int controller, double um);
    bool MoveBy(int controller, double um);
    bool IsMoving(int controller);
    double PositionUm(int controller);
    // The position, or nothing when the state cannot be read.
    std::optional<double> TryPositionUm(int controller);
    void StopAxis(int controller);
    void StopAll();
    // Takes 300 ms (100 before the mode is read, 200 after it is written).
    void SetPower(int controller, bool on);
    void SetPowerAll(bool on);
    void InitAxisMode(int controller);
    // Drives X and Y to their lower limit switches and makes that point their zero. Ends early,
    // with every motor stopped, when AbortRequested is set. Waits in place, sleeping between
    // looks; a failure (an axis that did not arrive in time) leaves its text in LastRefusal.
    void CalibrateStage();
    // Starts X and Y towards the middle of their ranges and waits until both stand still (true),
    // a stop is requested or an axis does not arrive in time (every motor stopped, false).
    bool CentreAxes();

    // Waiting for axes. The limit of a wait is what the moves of its axes may take: twice their
    // travel at the speed they were started with, plus WaitMarginMs.
    struct AxesWait {
        std::vector<int> axes;
        std::vector<int64_t> limitsMs;  // for each axis, on the host's clock
    };
    enum class WaitResult { Moving, Arrived, Failed };
    AxesWait BeginWait(std::vector<int> controllers);
    // One look at the axes. Failed once an axis is still running or not answering past its limit:
    // every motor is then stopped and `failure` names the axis and the reason.
    WaitResult Poll(const AxesWait& wait, QString* failure);

    // The tester interlock. The tester's busy line is the synchronisation input of the X
    // controller. From the start of a pulse the interlock holds every move until the tester itself
    // lets go: its busy line seen active and then inactive for at least WaitBusy. When the line
    // never comes on, the operator's answer to the handshake's question lets go (OperatorAnswered),
    // or, with nobody left to ask, a line still silent BusyTimeout after the pulse. A busy line
    // that comes on at any other time holds the interlock the same way.
    void StartTesterPulse(int controller);
    // Ends a pulse that is on (early when asked before its time).
    void EndTesterPulse();
    bool PulseOn() const { return pulseOn_; }
    int64_t PulseDueMs() const { return pulseDueMs_; }
    enum class TesterLine { Free, Loaded, Unreadable };
    // Reads the busy line and tells whether a move may start now.
    TesterLine ReadTesterLine();
    // True while the tester may hold the indenter in the specimen, or its line cannot be read.
    bool TesterLoaded() { return ReadTesterLine() != TesterLine::Free; }
    // The operator has answered the question asked when the busy line did not come on: the
    // interlock lets go when the line has still not been seen active (true); a load that began
    // meanwhile keeps it (false).
    bool OperatorAnswered();
    // Whether the interlock holds, and whether the busy line has been seen active since the last
    // pulse, without reading the controller.
    bool LoadPending() const { return loadPending_; }
    bool BusySeen() const { return busySeen_; }
    // Whether a motor may still be running: started, and not since read standing still.
    bool AnyAxisMayRun() const;
    // While a motor may be running, reads the busy line: when it has come on, every motor is
    // stopped at once, the interlock holds until the tester lets go, and the answer is true (with
    // the reason in LastRefusal).
    bool StopIfLoadBegins();

    // The text of the driver's last error (USMC_GetLastErr), or a note that it gave none.
    QString DriverError();
    // "X", "Y" or "Z" for a controller number.
    static QString AxisName(int controller);

    static constexpr int kPollMs = 5;
    // What every wait may take beyond twice its travel time.
    int32_t WaitMarginMs = 10000;

    // True when the controller is one the driver found and the module handles.
    bool Present(int controller) const;
    // Reads the controller's state into its StateBuffer slot; the buffer reads as zeros (not
    // running, no input active) when the driver cannot give the state. nullptr for an absent axis.
    // LastReadFailed tells whether the last read failed.
    const UsmcState* ReadState(int controller);
    bool LastReadFailed = false;
    // Why the last move was refused, or why the last wait failed.
    QString LastRefusal;
    // Reads the mode into ModeBuffer; false when absent or the driver refuses, and then nothing
    // may be written back, so that a mode that was never read cannot overwrite the controller's.
    bool ReadMode(int controller);
    void WriteMode(int controller);

    // Slot of a controller in the tables: 0..2, or the spare slot for an absent one.
    static int Slot(int controller) {
        return controller >= 0 && controller < kMaxControllers ? controller : kMaxControllers;
    }

    StageHost& Host;
    QString AppFolder;

    // Module-wide values.
    uint32_t ModuleOwnerWindow = 0;
    bool AbortRequested = false;
    std::unique_ptr<TStandaSV> Standa;

    // The controllers the driver reported, and how many of them the module uses (at most three).
    uint32_t ReportedDeviceCount = 0;
    uint32_t DeviceCount = 0;
    uint8_t DeviceX = kAbsent;
    uint8_t DeviceY = kAbsent;
    uint8_t DeviceZ = kAbsent;
    bool AxisUsedX = false;
    bool AxisUsedY = false;

    std::array<AxisHardware, kMaxControllers + 1> AxisConfig{};
    std::array<float, kMaxControllers + 1> AxisSpeed{};
    std::array<UsmcState, kMaxControllers + 1> StateBuffer{};
    std::array<UsmcMode, kMaxControllers + 1> ModeBuffer{};
    std::array<UsmcStartParameters, kMaxControllers + 1> StartBuffer{};

    // Working ranges of X and Y in micrometres.
    int32_t TravelMinX = 0;
    int32_t TravelMaxX = 0;
    int32_t TravelMinY = 0;
    int32_t TravelMaxY = 0;

    int32_t PulseDuration = 1000;
    int32_t WaitBusy = 1000;
    int32_t BusyTimeout = 60000;
    bool InvertLimits = true;

  private:
    bool Start(int controller, double um, bool relative);
    void ToggleSyncOutput(int controller);

    // When the last move of each controller should have ended at the latest (host clock).
    std::array<int64_t, kMaxControllers + 1> moveDeadlineMs_{};
    // The controller the tester is wired to: the X controller, or the one the last pulse went to.
    int TesterController() const;
    void HoldForLoad();

    std::array<bool, kMaxControllers + 1> mayRun_{};
    bool loadPending_ = false;
    bool busySeen_ = false;      // the busy line has been seen active since the last pulse
    int64_t quietSinceMs_ = -1;  // since when it has read inactive after that
    bool pulseOn_ = false;
    int pulseController_ = -1;
    int64_t pulseDueMs_ = 0;  // when the running pulse is to end
    int64_t pulseEndedMs_ = 0;
};
