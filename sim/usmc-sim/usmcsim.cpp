// The simulated controller driver: the USMC_* entry points over a small model of three stepper
// axes and the hardness tester on the X controller's synchronisation lines. Time is computed
// lazily on every call from a monotonic clock, so nothing runs in the background.

#include "usmcsim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "usmcrecords.h"

#if defined(USMC_SIM_OMIT_SOME)
// A partial driver for tests: USMC_GetState, USMC_GetLastErr, USMC_SaveParametersToFlash and
// USMC_GetEncoderState are left out.
#define USMC_SIM_PARTIAL 1
#else
#define USMC_SIM_PARTIAL 0
#endif

// C linkage keeps the names unmangled, so they can be looked up by name, and default visibility
// keeps them exported even when the library is built with hidden symbols.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kSimulated = 3;
// Links the two units in use: speeds arrive in full steps per second, while counters, destinations
// and travel are in microsteps.
constexpr double kMicrostepsPerStep = 8.0;
// A finite end time that the clock never reaches, so the test for a running load needs no special
// case for one that does not end.
constexpr double kNever = std::numeric_limits<double>::max();
constexpr size_t kLogLimit = 20000;

struct Axis {
    double counter = 0;  // the position counter, microsteps (fractional while moving)
    // Renumbering the counter changes this by the opposite amount, so the stage stays where it is.
    // An axis at counter 104000 with offset 0 that is set to 0 gets offset 104000.
    double offset = 0;   // physical = counter + offset
    double travel = 0;   // microsteps between the switches
    // Stays true for a stalled motor, which is how a stall looks from outside: running, with a
    // position that does not change.
    bool running = false;
    // In counter units, so it loses its meaning when the counter is renumbered;
    // USMC_SetCurrentPosition therefore ends a move.
    double destination = 0;
    double microstepsPerMs = 0;
    // Simulated time up to which the counter is accounted for. Advance moves the axis by the time
    // since then.
    double lastMs = 0;
    UsmcMode mode{};
    bool failStateReads = false;  // USMC_GetState fails
    bool failStarts = false;      // USMC_Start refuses every move
    bool stalled = false;         // the motor runs but does not turn
    float temperature = 35.0f;
    float voltage = 24.0f;
    // Holds the call counts and the values of the last start. The position, power and switch
    // fields are worked out in Fill when a report is asked for.
    UsmcSimAxisReport report{};

    double Physical() const { return counter + offset; }
    bool Powered() const { return mode.PowerOff == 0; }
    // A switch reads active when touched; with its level word false the reading is inverted.
    bool Limit1Reads() const { return (Physical() <= 0) == (mode.Limit1Level != 0); }
    bool Limit2Reads() const { return (Physical() >= travel) == (mode.Limit2Level != 0); }
};

struct Pulse {
    double startMs;
    // -1 while the pulse is still open, that is, until the output returns to its idle level.
    double endMs;
    double positionUm[kSimulated];  // the axes when it began
    double loadFromMs;              // negative: the tester did not answer it
};

// All state sits behind the one mutex. The methods here take no lock themselves: the exported
// functions hold it around their calls, and as it is not recursive, a method must not call back
// into an exported function.
struct Simulation {
    std::mutex mutex;
    double speedUp = 1.0;
    // The speed-up given in the environment is for trying the program: it hurries the motors, not
    // the tester, whose load cycle keeps its real length so that the module's real-time waits
    // (the pulse, the wait for the tester to start) still find it busy.
    double testerTimeScale = 1.0;
    // Forms a pair with simBase: this real moment corresponds to that simulated one. Both have to
    // move together when the factor changes.
    std::chrono::steady_clock::time_point realBase = std::chrono::steady_clock::now();
    double simBase = 0;

    uint32_t deviceCount = kSimulated;
    uint32_t initResult = 0;
    bool initialised = false;
    Axis axes[kSimulated];

    int32_t testerMode = kTesterReacts;
    double testerReactMs = 200;
    double testerCycleMs = 3000;
    // The single load interval, with a negative start meaning none. A later load overwrites it,
    // and it stays in place after the load has ended.
    double busyFromMs = -1;
    double busyUntilMs = -1;
    // A load the tester begins by itself while an axis moves: armed, it comes `afterMs` after the
    // next motor start (after the next pulse first, when `afterPulse`), once.
    struct {
        bool armed = false;
        bool afterPulse = false;
        bool pulseSeen = false;
        double afterMs = 0;
        double cycleMs = 0;
    } busyDuringMove;
    bool outputIdle = true;  // the output's level as the polarity word last set it
    std::vector<Pulse> pulses;

    std::deque<std::string> log;
    // Set by failures and not cleared by later successes, so it tells about the last failure that
    // set it, not about the last call.
    std::string lastError;
    // The event log named by USMC_SIM_LOG: moves, pulses and the tester's busy intervals, a line
    // each, written as they happen, in simulated milliseconds.
    std::FILE* events = nullptr;

    ~Simulation() {
        if (events) std::fclose(events);
    }

    Simulation() {
        if (const char* path = std::getenv("USMC_SIM_LOG"); path && *path)
            events = std::fopen(path, "a");
        // Must be read before Reset, which multiplies the tester's times by testerTimeScale.
        if (const char* factor = std::getenv("USMC_SIM_SPEEDUP")) {
            // atof gives 0 for text that is not a number, so such text fails the check below and
            // the factor stays at 1.
            const double value = std::atof(factor);
            // With a factor of 10 the 200 ms reaction becomes 2000 simulated milliseconds, which
            // pass in 200 real ones.
            if (value > 0 && std::isfinite(value)) speedUp = testerTimeScale = value;
        }
        Reset();
    }

    // USMC_SIM_TESTER_REACT_MS and USMC_SIM_TESTER_CYCLE_MS: the tester's reaction to a pulse and
    // its load cycle, real milliseconds. USMC_SIM_BUSY_DURING_MOVE: real milliseconds after the
    // first motor start that follows a pulse, the tester begins a load of its own (once).
    void ReadTesterEnvironment() {
        // Returns true only when a usable value was stored. Otherwise the target keeps the default
        // that Reset has just given it.
        const auto real = [](const char* name, double& target, double scale) {
            const char* text = std::getenv(name);
            if (!text || !*text) return false;
            char* end = nullptr;
            const double value = std::strtod(text, &end);
            // Written as a negated comparison so that NaN is refused along with negative numbers.
            // Zero is accepted.
            if (end == text || !(value >= 0) || !std::isfinite(value)) return false;
            target = value * scale;
            return true;
        };
        real("USMC_SIM_TESTER_REACT_MS", testerReactMs, testerTimeScale);
        real("USMC_SIM_TESTER_CYCLE_MS", testerCycleMs, testerTimeScale);
        if (real("USMC_SIM_BUSY_DURING_MOVE", busyDuringMove.afterMs, testerTimeScale)) {
            busyDuringMove.armed = true;
            busyDuringMove.afterPulse = true;
            busyDuringMove.pulseSeen = false;
            // Takes the cycle read just above, already scaled, so this has to come after it.
            busyDuringMove.cycleMs = testerCycleMs;
        }
    }

    double Now() const {
        const auto real = std::chrono::steady_clock::now() - realBase;
        // With simBase 0 and a factor of 10, 50 real milliseconds after realBase read as 500.
        return simBase + std::chrono::duration<double, std::milli>(real).count() * speedUp;
    }

    void SetSpeedUp(double factor) {
        if (!(factor > 0) || !std::isfinite(factor)) return;
        // Taken with the old base and factor before either changes, so simulated time runs on
        // without a jump. After 1000 real milliseconds at factor 10 the clock stands at 10000 and
        // continues from there at the new rate.
        simBase = Now();
        realBase = std::chrono::steady_clock::now();
        speedUp = factor;
    }

    void Reset() {
        deviceCount = kSimulated;
        initResult = 0;
        initialised = false;
        // The clock is not reset: simulated time and the speed-up carry on, and the axes simply
        // start from the present moment.
        const double now = Now();
        for (int i = 0; i < kSimulated; ++i) {
            Axis& axis = axes[i];
            axis = Axis{};
            // In microsteps: 208000 are 26000 full steps or 32500 um, and 64000 are 8000 full
            // steps or 10000 um.
            axis.travel = i < 2 ? 208000 : 64000;
            axis.counter = axis.travel / 2;
            axis.lastMs = now;
            axis.mode.Limit1Level = kUsmcTrue;
            axis.mode.Limit2Level = kUsmcTrue;
            axis.mode.Limit1Enabled = kUsmcTrue;
            axis.mode.Limit2Enabled = kUsmcTrue;
            axis.mode.SyncOutInverted = kUsmcTrue;
        }
        testerMode = kTesterReacts;
        testerReactMs = 200 * testerTimeScale;
        testerCycleMs = 3000 * testerTimeScale;
        busyFromMs = busyUntilMs = -1;
        busyDuringMove = {};
        // Comes after the defaults and after the armed load is cleared, so the environment
        // overrides both. A load given there is armed anew by each reset.
        ReadTesterEnvironment();
        // Has to agree with the SyncOutInverted value given to the axes above; otherwise writing
        // back an unchanged mode would count as an edge on the output.
        outputIdle = true;
        pulses.clear();
        log.clear();
        lastError.clear();
    }

    // The implicit object pointer counts as argument 1, hence format 2 and variable arguments from
    // 3.
    void Event(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!events) return;
        va_list arguments;
        va_start(arguments, format);
        std::vfprintf(events, format, arguments);
        va_end(arguments);
        std::fputc('\n', events);
        // Flushed line by line, so a reader can follow the file during the run and the lines
        // survive if the process is aborted.
        std::fflush(events);
    }

    static double PositionUm(const Axis& axis) {
        return axis.Physical() / kMicrostepsPerStep * kUsmcSimUmPerStep;
    }

    // Works by address, so the reference must be to an element of `axes`, not to a copy.
    int Index(const Axis& axis) const { return static_cast<int>(&axis - axes); }

    // A motor that was running has stopped at `atMs`.
    void Halted(const Axis& axis, double atMs, const char* why) {
        // Prints the counter as it stands, so callers put it at its final value before calling.
        Event("%.1f halt %d %.0f %s", atMs, Index(axis), axis.counter, why);
    }

    void Log(std::string line) {
        if (log.size() >= kLogLimit) log.pop_front();
        log.push_back(std::move(line));
    }

    Axis* Find(uint32_t device) {
        if (!initialised) {
            lastError = "The driver is not initialised";
            return nullptr;
        }
        // The reported count may be as high as 255, but there are three axes to index. With a
        // count of 255 device 3 is refused, and with a count of 1 device 1 is.
        if (device >= std::min<uint32_t>(deviceCount, kSimulated)) {
            lastError = "No such controller";
            return nullptr;
        }
        return &axes[device];
    }

    // Moves the axis up to the present moment.
    void Advance(Axis& axis) {
        const double now = Now();
        const double elapsed = std::max(0.0, now - axis.lastMs);
        // Updated before the early returns, so time spent idle or stalled is dropped and does not
        // turn into a leap when the axis next moves.
        axis.lastMs = now;
        if (!axis.running || axis.stalled) return;
        if (!axis.Powered()) {
            axis.running = false;
            Halted(axis, now, "power");
            return;
        }
        const double remaining = axis.destination - axis.counter;
        const double direction = remaining < 0 ? -1.0 : 1.0;
        const double startCounter = axis.counter;
        // Limited to what remains, so a long gap between calls cannot overshoot. At 8 microsteps
        // per millisecond, 100 ms give 800 microsteps, or 500 if only 500 are left.
        const double distance = std::min(std::fabs(remaining), axis.microstepsPerMs * elapsed);
        axis.counter += direction * distance;
        const char* why = nullptr;
        // Fractional steps add up with rounding error; a near miss is snapped to the exact
        // destination so that the move ends.
        if (std::fabs(axis.destination - axis.counter) < 1e-9) {
            axis.counter = axis.destination;
            axis.running = false;
            why = "arrived";
        }
        // The switches stop the motor; without them it stalls at the mechanical end, losing steps.
        const double physical = axis.Physical();
        // The direction is part of the test so that a motor standing on a switch can still drive
        // away from it.
        if (physical <= 0 && direction < 0) {
            if (axis.mode.Limit1Enabled) {
                // Puts the physical position at exactly 0. With offset 104000 the counter stops at
                // -104000. A move that ends right on the switch is reported as "switch" rather
                // than "arrived".
                axis.running = false, axis.counter = -axis.offset;
                why = "switch";
            } else {
                // The counter keeps counting while the stage stands still. If it reaches -104100
                // with offset 104000, the offset becomes 104100 and the physical position is 0
                // again, so counter and stage have parted by 100 microsteps.
                axis.offset = -axis.counter;
            }
        } else if (physical >= axis.travel && direction > 0) {
            if (axis.mode.Limit2Enabled) {
                axis.running = false, axis.counter = axis.travel - axis.offset;
                why = "switch";
            } else {
                axis.offset = axis.travel - axis.counter;
            }
        }
        // The stop is noticed only at the next call, so its time is worked back from the distance
        // covered. If 1000 ms have passed but 4000 microsteps at 8 per millisecond were enough,
        // the halt is dated 500 ms into the interval. A line may thus carry an earlier time than
        // the one written before it.
        if (why && axis.microstepsPerMs > 0)
            Halted(axis,
                   now - elapsed + std::fabs(axis.counter - startCounter) / axis.microstepsPerMs,
                   why);
    }

    bool SyncInputActive() const {
        const double now = Now();
        // The start counts as busy and the end does not. During the reaction time busyFromMs still
        // lies ahead, so the input reads inactive.
        return busyFromMs >= 0 && now >= busyFromMs && now < busyUntilMs;
    }

    void OutputLevel(bool level) {
        // Every mode write for the X controller ends up here. Writes that leave the polarity word
        // alone, such as one switching motor power, must not produce a pulse.
        if (level == outputIdle) return;
        const double now = Now();
        if (!level) {
            Pulse pulse{now, -1, {}, -1};
            // All axes are brought up to date first, so the recorded positions belong to the start
            // of the pulse and not to each axis's last call.
            for (int i = 0; i < kSimulated; ++i) {
                Advance(axes[i]);
                pulse.positionUm[i] = PositionUm(axes[i]);
            }
            pulses.push_back(pulse);
            busyDuringMove.pulseSeen = true;
        } else if (!pulses.empty() && pulses.back().endMs < 0) {
            pulses.back().endMs = now;
            Event("%.1f pulse 0 %.1f %.1f", now, pulses.back().startMs, now);
            // A pulse that ends while a load is in progress is kept in the list but starts
            // nothing, and its loadFromMs stays at -1.
            if (testerMode != kTesterNeverReacts && !SyncInputActive()) {
                // Counted from the end of the pulse. With the defaults, a pulse ending at 1000
                // makes the input active from 1200 to 4200.
                busyFromMs = now + testerReactMs;
                busyUntilMs = testerMode == kTesterNeverEnds ? kNever : busyFromMs + testerCycleMs;
                pulses.back().loadFromMs = busyFromMs;
                Event("%.1f busy 0 %.1f %.1f", now, busyFromMs, busyUntilMs);
            }
        }
        outputIdle = level;
    }

    // A motor has started: the armed load of the tester's own begins its time after.
    void LoadDuringMove() {
        auto& load = busyDuringMove;
        // Returning here leaves the load armed, so it waits for a later motor start that meets the
        // conditions.
        if (!load.armed || (load.afterPulse && !load.pulseSeen) || SyncInputActive()) return;
        load.armed = false;
        const double now = Now();
        busyFromMs = now + load.afterMs;
        busyUntilMs = busyFromMs + load.cycleMs;
        Event("%.1f busy 0 %.1f %.1f", now, busyFromMs, busyUntilMs);
    }

    void Fill(uint32_t device, Axis& axis, UsmcSimAxisReport& report) {
        Advance(axis);
        // Brings in the stored counts and last start values; the lines below then overwrite the
        // fields that depend on the present moment.
        report = axis.report;
        report.Position = static_cast<int32_t>(std::lround(axis.counter));
        report.Physical = static_cast<int32_t>(std::lround(axis.Physical()));
        report.Running = axis.running;
        report.Powered = axis.Powered();
        report.Limit1 = axis.Physical() <= 0;
        report.Limit2 = axis.Physical() >= axis.travel;
        (void)device;
    }
};

Simulation& Sim() {
    // Built on the first call into the library, which is when USMC_SIM_LOG and USMC_SIM_SPEEDUP
    // are read. Initialisation of a local static is thread safe.
    static Simulation simulation;
    return simulation;
}

std::string Format(const char* pattern, long a, long b = 0) {
    char text[96];
    // A pattern with one placeholder simply ignores `b`. Text longer than the buffer would be cut,
    // not overrun it.
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

// The driver's entry points.

SIM_EXPORT uint32_t USMC_Init(UsmcDeviceList* list) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.Log("Init");
    // Leaves before the list or `initialised` is touched.
    if (sim.initResult != 0) {
        sim.lastError = "Initialisation failed";
        return sim.initResult;
    }
    if (!list) return 1;
    // The count as configured, which may be larger than the number of axes that Find will hand
    // out.
    list->DeviceCount = sim.deviceCount;
    list->SerialsRef = 0;
    list->VersionsRef = 0;
    sim.initialised = true;
    return 0;
}

SIM_EXPORT uint32_t USMC_Close() {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.Log("Close");
    // Only closes the gate in Find. Axes keep their position, mode and any move in progress, and
    // the next USMC_Init finds them further along.
    sim.initialised = false;
    return 0;
}

namespace {

// Kept apart from the export so that it is compiled in the partial build too, where nothing calls
// it; the attribute silences the warning for that case.
[[maybe_unused]] uint32_t GetState(uint32_t device, UsmcState* state) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    Axis* axis = sim.Find(device);
    if (!axis || !state) return 1;
    sim.Advance(*axis);
    // Counted before the simulated fault is checked, so failed reads show up in the report as
    // well.
    ++axis->report.StateReads;
    if (axis->failStateReads) {
        sim.lastError = "State read failed: no answer from the controller";
        return 1;
    }
    std::memset(state, 0, sizeof *state);
    state->CurrentPosition = static_cast<int32_t>(std::lround(axis->counter));
    state->Temperature = axis->temperature;
    state->Running = UsmcBool(axis->running);
    state->SyncInput = UsmcBool(device == 0 && sim.SyncInputActive());
    state->Limit1 = UsmcBool(axis->Limit1Reads());
    state->Limit2 = UsmcBool(axis->Limit2Reads());
    state->Voltage = axis->voltage;
    return 0;
}

}  // namespace

SIM_EXPORT uint32_t USMC_Start(uint32_t device, int32_t destination, float* speed,
                               UsmcStartParameters* parameters) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    // Logged before any check, so refused starts appear in the log too.
    sim.Log(Format("Start %ld %ld", long(device), long(destination)));
    Axis* axis = sim.Find(device);
    if (!axis || !speed || !parameters) return 1;
    // The time up to now belongs to the previous move and must be spent before its destination and
    // speed are replaced.
    sim.Advance(*axis);
    UsmcSimAxisReport& report = axis->report;
    ++report.Starts;
    report.LastDestination = destination;
    report.LastSpeed = *speed;
    report.LastDivider = parameters->Divider;
    report.LastSlowStartStop = parameters->SlowStartStop != 0;
    if (axis->failStarts) {
        sim.lastError = "Move refused: the controller reports an error";
        return 1;
    }
    // The negated comparison refuses NaN as well as zero and negative speeds.
    if (!(*speed > 0) || !std::isfinite(*speed)) {
        sim.lastError = "Speed out of range";
        return 1;
    }
    if (!axis->Powered()) {
        sim.lastError = "Motor power is off";
        return 1;
    }
    const bool down = destination < axis->counter;
    // Driving into an active switch is accepted but does nothing: the call succeeds and the motor
    // stands. The test uses the switch reading, so with an inverted level word an axis in
    // mid-travel is held as well.
    if ((down && axis->mode.Limit1Enabled && axis->Limit1Reads()) ||
        (!down && axis->mode.Limit2Enabled && axis->Limit2Reads())) {
        axis->running = false;
        return 0;
    }
    axis->destination = destination;
    // 1000 full steps per second become 8 microsteps per millisecond.
    axis->microstepsPerMs = *speed * kMicrostepsPerStep / 1000.0;
    axis->running = destination != axis->counter;
    if (axis->running) {
        sim.Event("%.1f move %u %.0f %ld", sim.Now(), device, axis->counter, long(destination));
        sim.LoadDuringMove();
    }
    return 0;
}

SIM_EXPORT uint32_t USMC_Stop(uint32_t device) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.Log(Format("Stop %ld", long(device)));
    Axis* axis = sim.Find(device);
    if (!axis) return 1;
    sim.Advance(*axis);
    ++axis->report.Stops;
    // Advance may already have ended the move and written its halt line; the check prevents a
    // second one.
    if (axis->running) sim.Halted(*axis, sim.Now(), "stopped");
    axis->running = false;
    // A stop in mid-move leaves a fraction, which is rounded to a whole microstep: 1234.6 becomes
    // 1235.
    axis->counter = std::round(axis->counter);
    return 0;
}

SIM_EXPORT uint32_t USMC_GetMode(uint32_t device, UsmcMode* mode) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.Log(Format("GetMode %ld", long(device)));
    Axis* axis = sim.Find(device);
    if (!axis || !mode) return 1;
    ++axis->report.ModeReads;
    *mode = axis->mode;
    return 0;
}

SIM_EXPORT uint32_t USMC_SetMode(uint32_t device, UsmcMode* mode) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.Log(Format("SetMode %ld", long(device)));
    Axis* axis = sim.Find(device);
    if (!axis || !mode) return 1;
    // Motion up to now has to be worked out under the old power and switch settings before they
    // are replaced.
    sim.Advance(*axis);
    ++axis->report.ModeWrites;
    axis->mode = *mode;
    if (!axis->Powered() && axis->running) {
        sim.Halted(*axis, sim.Now(), "power");
        axis->running = false;
    }
    if (device == 0) sim.OutputLevel(mode->SyncOutInverted != 0);
    return 0;
}

SIM_EXPORT uint32_t USMC_SetCurrentPosition(uint32_t device, int32_t position) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.Log(Format("SetCurrentPosition %ld %ld", long(device), long(position)));
    Axis* axis = sim.Find(device);
    if (!axis) return 1;
    sim.Advance(*axis);
    ++axis->report.Zeroings;
    // Taken before the counter changes, so the new offset can keep the stage in place. With the
    // stage at 104000, setting the counter to 0 gives offset 104000.
    const double physical = axis->Physical();
    axis->counter = position;
    axis->offset = physical - position;
    if (axis->running) {
        sim.Halted(*axis, sim.Now(), "zeroed");
        axis->running = false;
    }
    return 0;
}

SIM_EXPORT uint32_t USMC_GetStartParameters(uint32_t device, UsmcStartParameters* parameters) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    Axis* axis = sim.Find(device);
    if (!axis || !parameters) return 1;
    // The reply is fixed and does not reflect what earlier starts were given.
    std::memset(parameters, 0, sizeof *parameters);
    parameters->Divider = 8;
    parameters->SlowStartStop = kUsmcTrue;
    return 0;
}

// The buffer is neither read nor written; the result only tells whether Find accepts the
// controller.
SIM_EXPORT uint32_t USMC_GetParameters(uint32_t device, void*) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    return sim.Find(device) ? 0 : 1;
}

SIM_EXPORT uint32_t USMC_SetParameters(uint32_t device, void*) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    return sim.Find(device) ? 0 : 1;
}

#if !USMC_SIM_PARTIAL
SIM_EXPORT uint32_t USMC_GetState(uint32_t device, UsmcState* state) {
    return GetState(device, state);
}

SIM_EXPORT void USMC_GetLastErr(char* text, size_t length) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (!text || length == 0) return;
    // Cuts the text to the caller's buffer and always terminates it.
    std::snprintf(text, length, "%s", sim.lastError.c_str());
}

SIM_EXPORT uint32_t USMC_SaveParametersToFlash(uint32_t device) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    return sim.Find(device) ? 0 : 1;
}

SIM_EXPORT uint32_t USMC_GetEncoderState(uint32_t device, void*) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    return sim.Find(device) ? 0 : 1;
}
#endif

// The control interface.

SIM_EXPORT void UsmcSim_Reset() {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    // Also clears `initialised`, so USMC_Init has to be called again before the controllers
    // answer.
    sim.Reset();
}

SIM_EXPORT void UsmcSim_SetDeviceCount(uint32_t count) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    // Find compares against this at once, so the change takes effect without another USMC_Init.
    sim.deviceCount = std::min<uint32_t>(count, 255);
}

SIM_EXPORT void UsmcSim_SetInitResult(uint32_t result) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    sim.initResult = result;
}

SIM_EXPORT void UsmcSim_SetSpeedUp(double factor) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    for (Axis& axis : sim.axes) sim.Advance(axis);
    // Unlike the factor from the environment, this one leaves the tester's times as they are in
    // simulated milliseconds, so the tester is hurried along with the motors.
    sim.SetSpeedUp(factor);
    for (Axis& axis : sim.axes) axis.lastMs = sim.Now();
}

SIM_EXPORT double UsmcSim_NowMs() {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    return sim.Now();
}

SIM_EXPORT void UsmcSim_SetTravel(uint32_t device, int32_t travel, int32_t physical) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (device >= kSimulated || travel <= 0) return;
    Axis& axis = sim.axes[device];
    sim.Advance(axis);
    axis.running = false;
    axis.travel = travel;
    // The counter is kept and the offset takes up the difference: counter 104000 with a requested
    // distance of 0 gives offset -104000. Distances outside the travel are clamped to its ends.
    axis.offset = std::clamp<double>(physical, 0, travel) - axis.counter;
}

SIM_EXPORT void UsmcSim_FailStateReads(uint32_t device, int32_t on) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (device < kSimulated) sim.axes[device].failStateReads = on != 0;
}

SIM_EXPORT void UsmcSim_FailStarts(uint32_t device, int32_t on) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (device < kSimulated) sim.axes[device].failStarts = on != 0;
}

SIM_EXPORT void UsmcSim_RaiseBusyDuringMove(double afterMs, double cycleMs) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    // Replaces a load that is still waiting, including one set through the environment. Times here
    // are simulated milliseconds and are not scaled.
    sim.busyDuringMove.armed = true;
    sim.busyDuringMove.afterPulse = false;
    sim.busyDuringMove.afterMs = std::max(0.0, afterMs);
    sim.busyDuringMove.cycleMs = std::max(0.0, cycleMs);
}

SIM_EXPORT void UsmcSim_SetStalled(uint32_t device, int32_t on) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (device >= kSimulated) return;
    // Settles the motion so far before the flag changes. When a stall is lifted, this also drops
    // the stalled time, so the motor resumes from where it stood.
    sim.Advance(sim.axes[device]);
    sim.axes[device].stalled = on != 0;
}

SIM_EXPORT void UsmcSim_SetTemperature(uint32_t device, float celsius) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (device < kSimulated) sim.axes[device].temperature = celsius;
}

SIM_EXPORT void UsmcSim_SetVoltage(uint32_t device, float volts) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (device < kSimulated) sim.axes[device].voltage = volts;
}

SIM_EXPORT void UsmcSim_SetTester(int32_t mode, double reactMs, double cycleMs) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    // Applies to pulses that end from now on; a load already scheduled keeps its interval.
    sim.testerMode = mode;
    sim.testerReactMs = std::max(0.0, reactMs);
    sim.testerCycleMs = std::max(0.0, cycleMs);
}

SIM_EXPORT int32_t UsmcSim_GetReport(uint32_t device, UsmcSimAxisReport* report) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (device >= kSimulated || !report) return 0;
    sim.Fill(device, sim.axes[device], *report);
    return 1;
}

SIM_EXPORT int32_t UsmcSim_PulseCount() {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    return static_cast<int32_t>(sim.pulses.size());
}

SIM_EXPORT int32_t UsmcSim_GetPulse(int32_t index, double* startMs, double* endMs) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (index < 0 || index >= static_cast<int32_t>(sim.pulses.size())) return 0;
    if (startMs) *startMs = sim.pulses[index].startMs;
    // Gives -1 for a pulse that has not ended yet.
    if (endMs) *endMs = sim.pulses[index].endMs;
    return 1;
}

SIM_EXPORT int32_t UsmcSim_AxisCount() {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    return static_cast<int32_t>(std::min<uint32_t>(sim.deviceCount, kSimulated));
}

SIM_EXPORT int32_t UsmcSim_PositionUm(uint32_t device, double* um) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (device >= kSimulated || !um) return 0;
    sim.Advance(sim.axes[device]);
    *um = sim.PositionUm(sim.axes[device]);
    return 1;
}

SIM_EXPORT int32_t UsmcSim_GetPulseStage(int32_t index, double* positionUm, double* loadFromMs) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (index < 0 || index >= static_cast<int32_t>(sim.pulses.size())) return 0;
    const Pulse& pulse = sim.pulses[index];
    // Writes three values whatever the controller count, so the caller's array must hold three.
    if (positionUm) std::copy_n(pulse.positionUm, kSimulated, positionUm);
    if (loadFromMs) *loadFromMs = pulse.loadFromMs;
    return 1;
}

SIM_EXPORT double UsmcSim_TesterBusyUntilMs() {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    return sim.busyUntilMs;
}

SIM_EXPORT int32_t UsmcSim_GetLog(char* buffer, int32_t size) {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    std::string text;
    for (const std::string& line : sim.log) text += line + '\n';
    // With a null buffer the call only measures. A log of "Init" and its newline is 5 bytes long;
    // a buffer of 4 receives "Ini" and the result is still 5.
    if (buffer && size > 0) {
        const size_t copied = std::min<size_t>(text.size(), size_t(size) - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

SIM_EXPORT void UsmcSim_ClearLog() {
    Simulation& sim = Sim();
    std::lock_guard lock(sim.mutex);
    // Affects only the command log; recorded pulses, call counts and the event file stay.
    sim.log.clear();
}
