#include "simulatedstage.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "dynamiclibrary.h"

void TestStageHost::SleepMs(int ms) {
    // The requested time is recorded unscaled, so tests compare real durations while waiting less.
    // The scaled time is rounded to whole milliseconds: 5 at a scale of 0.5 sleeps 3, and anything
    // under half a millisecond sleeps 0.
    sleeps.push_back(ms);
    QtStageHost::SleepMs(static_cast<int>(std::lround(ms * sleepScale)));
    if (onSleep) onSleep();
}

Prompter::Button TestStageHost::ShowMessage(uint32_t ownerWindow, const QString& caption,
                                            const QString& text, Prompter::Icon icon,
                                            Prompter::Buttons buttons) {
    // Kept here because the prompter is not given the owner. The hook below runs after the answer
    // is settled and cannot change it.
    owners.push_back(ownerWindow);
    const Prompter::Button answer = prompter.Show(caption, text, icon, buttons);
    if (onMessage) onMessage();
    return answer;
}

UsmcSimAxisReport SimControl::Report(uint32_t device) const {
    // Zeroed first, so fields the driver does not fill in read as 0.
    UsmcSimAxisReport report{};
    GetReport(device, &report);
    return report;
}

std::string SimControl::Log() const {
    // The first call asks for the length alone; one more character makes room for the terminating
    // zero, which pop_back then drops. "Init\n" takes a buffer of six and returns five characters.
    std::string text(static_cast<size_t>(GetLog(nullptr, 0)) + 1, '\0');
    GetLog(text.data(), static_cast<int32_t>(text.size()));
    text.pop_back();
    return text;
}

namespace {

// A name that cannot be found fails the test but leaves a null pointer and carries on, which is
// why the constructor tests a pointer before calling it.
template <typename Fn>
void Bind(void* handle, const char* name, Fn& target) {
    target = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!target) ADD_FAILURE() << "the simulated driver lacks " << name;
}

}  // namespace

SimEvents SimEvents::Read(const QString& path) {
    SimEvents events;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return events;
    std::map<int, double> runningSince;
    struct Busy {
        double atMs, fromMs, untilMs;
    };
    std::vector<Busy> busy;
    std::vector<std::pair<double, double>> pulses;  // start, end
    struct Line {
        double ms;
        std::string kind;
        int controller;
        double a, b;
    };
    std::vector<Line> lines;
    while (!file.atEnd()) {
        const QList<QByteArray> words = file.readLine().trimmed().split(' ');
        if (words.size() < 3) continue;
        Line line{words[0].toDouble(), words[1].toStdString(), words[2].toInt(),
                  words.size() > 3 ? words[3].toDouble() : 0,
                  words.size() > 4 ? words[4].toDouble() : 0};
        lines.push_back(line);
    }
    // Halts are written when the driver notices them, with the time they happened: sort.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.ms < b.ms; });
    for (const Line& line : lines) {
        if (line.kind == "move") {
            events.moves.push_back({line.ms, line.controller});
            if (runningSince.count(line.controller))
                events.running.push_back({runningSince[line.controller], line.ms, line.controller});
            runningSince[line.controller] = line.ms;
        } else if (line.kind == "halt") {
            if (runningSince.count(line.controller)) {
                events.running.push_back({runningSince[line.controller], line.ms, line.controller});
                runningSince.erase(line.controller);
            }
        } else if (line.kind == "pulse") {
            pulses.emplace_back(line.a, line.b);
        } else if (line.kind == "busy") {
            busy.push_back({line.ms, line.a, line.b});
        }
    }
    for (const auto& [controller, since] : runningSince)
        events.running.push_back({since, std::numeric_limits<double>::infinity(), controller});
    // A pulse's load is written at the pulse's end; any other began while a motor ran.
    std::vector<bool> ofPulse(busy.size(), false);
    for (const auto& [start, end] : pulses) {
        double until = end;
        for (size_t i = 0; i < busy.size(); ++i)
            if (busy[i].atMs == end) {
                until = std::max(end, busy[i].untilMs);
                ofPulse[i] = true;
            }
        events.loads.push_back({start, until, 0, true});
    }
    for (size_t i = 0; i < busy.size(); ++i)
        if (!ofPulse[i]) events.loads.push_back({busy[i].fromMs, busy[i].untilMs, 0, false});
    return events;
}

std::vector<std::string> SimEvents::MovesDuringLoads(double stopWithinMs) const {
    std::vector<std::string> faults;
    for (const Interval& load : loads) {
        const std::string what = load.pulsed ? "the load " : "the tester's own load ";
        const std::string span = std::to_string(load.fromMs) + ".." + std::to_string(load.untilMs);
        for (const Move& move : moves)
            if (move.ms >= load.fromMs && move.ms <= load.untilMs)
                faults.push_back("controller " + std::to_string(move.controller) + " started at " +
                                 std::to_string(move.ms) + " in " + what + span);
        const double allowedMs = load.pulsed ? 0 : stopWithinMs;
        for (const Interval& run : running)
            if (run.fromMs < load.fromMs && run.untilMs > load.fromMs + allowedMs)
                faults.push_back("controller " + std::to_string(run.controller) + " still ran at " +
                                 std::to_string(load.fromMs + allowedMs) + " in " + what + span);
    }
    return faults;
}

SimulatedStage::SimulatedStage(const QString& driver, double speedUp, const QString& eventLog) {
    stage = std::make_unique<StageController>(host, folder.Path());
    if (driver.isEmpty()) return;
    const QString copy = folder.File(PlatformLibraryFileName(QStringLiteral("USMCDLL.dll")));
    if (!QFile::copy(driver, copy)) {
        ADD_FAILURE() << "cannot copy " << driver.toStdString();
        return;
    }
    handle_ = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        ADD_FAILURE() << dlerror();
        return;
    }
    // The driver opens its event log when it is first called.
    if (!eventLog.isEmpty()) qputenv("USMC_SIM_LOG", QFile::encodeName(eventLog));
    Bind(handle_, "UsmcSim_Reset", sim.Reset);
    Bind(handle_, "UsmcSim_SetDeviceCount", sim.SetDeviceCount);
    Bind(handle_, "UsmcSim_SetInitResult", sim.SetInitResult);
    Bind(handle_, "UsmcSim_SetSpeedUp", sim.SetSpeedUp);
    Bind(handle_, "UsmcSim_NowMs", sim.NowMs);
    Bind(handle_, "UsmcSim_SetTravel", sim.SetTravel);
    Bind(handle_, "UsmcSim_SetTemperature", sim.SetTemperature);
    Bind(handle_, "UsmcSim_SetVoltage", sim.SetVoltage);
    Bind(handle_, "UsmcSim_SetTester", sim.SetTester);
    Bind(handle_, "UsmcSim_GetReport", sim.GetReport);
    Bind(handle_, "UsmcSim_PulseCount", sim.PulseCount);
    Bind(handle_, "UsmcSim_GetPulse", sim.GetPulse);
    Bind(handle_, "UsmcSim_TesterBusyUntilMs", sim.TesterBusyUntilMs);
    Bind(handle_, "UsmcSim_GetLog", sim.GetLog);
    Bind(handle_, "UsmcSim_ClearLog", sim.ClearLog);
    Bind(handle_, "USMC_GetMode", sim.GetMode);
    Bind(handle_, "UsmcSim_FailStateReads", sim.FailStateReads);
    Bind(handle_, "UsmcSim_SetStalled", sim.SetStalled);
    Bind(handle_, "UsmcSim_FailStarts", sim.FailStarts);
    Bind(handle_, "UsmcSim_RaiseBusyDuringMove", sim.RaiseBusyDuringMove);
    if (sim.Reset) sim.Reset();
    if (!eventLog.isEmpty()) qunsetenv("USMC_SIM_LOG");
    if (sim.SetSpeedUp) sim.SetSpeedUp(speedUp);
}

SimulatedStage::~SimulatedStage() {
    // The controller goes first because it may still call the driver while closing; the handle is
    // null if the driver was not loaded.
    stage.reset();
    if (handle_) dlclose(handle_);
}

void SimulatedStage::WriteStageIni(const QByteArray& text) const {
    folder.Write("Stage.ini", text);
}

// The settings are read only if the controller could be created.
bool SimulatedStage::Open() { return stage->CreateController(0x1234) && stage->ReadStageConfig(); }
