#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripted.h"
#include "stagecontroller.h"
#include "stagehost.h"
#include "tempappfolder.h"
#include "usmcsim.h"

// The program's own host (real pauses, real message processing), with the boxes recorded and
// answered instead of shown. Pauses can be shortened for tests that are not about their length.
class TestStageHost : public QtStageHost {
  public:
    void SleepMs(int ms) override;
    Prompter::Button ShowMessage(uint32_t ownerWindow, const QString& caption, const QString& text,
                                 Prompter::Icon icon, Prompter::Buttons buttons) override;

    ScriptedPrompter prompter;
    std::vector<uint32_t> owners;     // the owner of each box
    std::vector<int> sleeps;          // every pause asked for, in ms
    double sleepScale = 1.0;          // the share of each pause actually waited
    std::function<void()> onSleep;    // runs after each pause
    std::function<void()> onMessage;  // runs after each box has been answered
};

// The simulated driver's control exports, resolved from the copy the module loads.
struct SimControl {
    void (*Reset)();
    void (*SetDeviceCount)(uint32_t);
    void (*SetInitResult)(uint32_t);
    void (*SetSpeedUp)(double);
    double (*NowMs)();
    void (*SetTravel)(uint32_t, int32_t, int32_t);
    void (*FailStateReads)(uint32_t, int32_t);
    void (*SetStalled)(uint32_t, int32_t);
    void (*FailStarts)(uint32_t, int32_t);
    void (*RaiseBusyDuringMove)(double, double);
    void (*SetTemperature)(uint32_t, float);
    void (*SetVoltage)(uint32_t, float);
    void (*SetTester)(int32_t, double, double);
    int32_t (*GetReport)(uint32_t, UsmcSimAxisReport*);
    int32_t (*PulseCount)();
    int32_t (*GetPulse)(int32_t, double*, double*);
    double (*TesterBusyUntilMs)();
    int32_t (*GetLog)(char*, int32_t);
    void (*ClearLog)();
    UsmcGetModeFn GetMode;

    UsmcSimAxisReport Report(uint32_t device) const;
    std::string Log() const;
};

// The simulated driver's event log, read back: what moved when, the pulses and the tester's loads.
struct SimEvents {
    struct Move {
        double ms;
        int controller;
    };
    struct Interval {
        double fromMs, untilMs;
        int controller;
        bool pulsed = true;  // from a pulse's start; otherwise a load the tester began by itself
    };
    std::vector<Move> moves;        // every motor start
    std::vector<Interval> running;  // each motor's runs, start to halt (open ones end at +inf)
    // From each pulse's start to the end of its load cycle, and each load the tester began by
    // itself while a motor ran.
    std::vector<Interval> loads;
    static SimEvents Read(const QString& path);
    // What broke the rule that nothing moves while the tester is loaded: one line per motor start
    // inside a load, per run that overlaps a pulse's start, and per run still going `stopWithinMs`
    // after the start of a load the tester began by itself. Empty when the rule held.
    std::vector<std::string> MovesDuringLoads(double stopWithinMs = 0) const;
};

// A fresh AppFolder holding the simulated driver under the vendor's file name, opened by the test
// first so that it can be set up before the module loads the same copy.
class SimulatedStage {
  public:
    // `driver`: the library copied in as the vendor's driver (the full simulated driver by
    // default); an empty path leaves the folder without a driver.
    // `eventLog`: a file for the driver's event log (USMC_SIM_LOG), or none.
    explicit SimulatedStage(const QString& driver = QStringLiteral(USMC_SIM), double speedUp = 20,
                            const QString& eventLog = QString());
    ~SimulatedStage();

    void WriteStageIni(const QByteArray& text) const;
    // CreateController and ReadStageConfig; false when either fails.
    bool Open();

    TempAppFolder folder;
    TestStageHost host;
    SimControl sim{};
    std::unique_ptr<StageController> stage;

  private:
    void* handle_ = nullptr;
};
