#include "simulatedstage.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <cmath>

#include "dynamiclibrary.h"

void TestStageHost::SleepMs(int ms) {
    sleeps.push_back(ms);
    QtStageHost::SleepMs(static_cast<int>(std::lround(ms * sleepScale)));
    if (onSleep) onSleep();
}

void TestStageHost::ProcessEvents() {
    ++processEventsCalls;
    QtStageHost::ProcessEvents();
    if (onProcessEvents) onProcessEvents();
}

Prompter::Button TestStageHost::ShowMessage(uint32_t ownerWindow, const QString& caption,
                                            const QString& text, Prompter::Icon icon,
                                            Prompter::Buttons buttons) {
    owners.push_back(ownerWindow);
    const Prompter::Button answer = prompter.Show(caption, text, icon, buttons);
    if (onMessage) onMessage();
    return answer;
}

UsmcSimAxisReport SimControl::Report(uint32_t device) const {
    UsmcSimAxisReport report{};
    GetReport(device, &report);
    return report;
}

std::string SimControl::Log() const {
    std::string text(static_cast<size_t>(GetLog(nullptr, 0)) + 1, '\0');
    GetLog(text.data(), static_cast<int32_t>(text.size()));
    text.pop_back();
    return text;
}

namespace {

template <typename Fn>
void Bind(void* handle, const char* name, Fn& target) {
    target = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!target) ADD_FAILURE() << "the simulated driver lacks " << name;
}

}  // namespace

SimulatedStage::SimulatedStage(const QString& driver, double speedUp) {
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
    if (sim.Reset) sim.Reset();
    if (sim.SetSpeedUp) sim.SetSpeedUp(speedUp);
}

SimulatedStage::~SimulatedStage() {
    stage.reset();
    if (handle_) dlclose(handle_);
}

void SimulatedStage::WriteStageIni(const QByteArray& text) const { folder.Write("Stage.ini", text); }

bool SimulatedStage::Open() {
    return stage->CreateController(0x1234) && stage->ReadStageConfig();
}
