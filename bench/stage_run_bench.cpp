// A 5 x 3 matrix run of the indentation wizard on the simulated stage (speed-up 20, "--runs N"
// runs): the wall time of the run against the least the schedule allows: every wait for the
// axes at least its fixed 400 ms pause or the move it waits for, every point its start pulse and
// then the longer of WaitBusy and the tester's reaction and load cycle. Prints medians and the
// ratio; never fails on timing.

#include <dlfcn.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <memory>

#include "benchutil.h"
#include "dynamiclibrary.h"
#include "stagecontroller.h"
#include "stagewizard.h"

namespace {

constexpr double kSpeedUp = 20;
constexpr int kPulseMs = 50;
constexpr int kWaitBusyMs = 50;
constexpr double kTesterReactSimMs = 200;
constexpr double kTesterCycleSimMs = 2000;
constexpr int kColumns = 5, kRows = 3;
constexpr double kStepUm = 100;

class QuietHost : public QtStageHost {
  public:
    Prompter::Button ShowMessage(uint32_t, const QString& caption, const QString& text,
                                 Prompter::Icon, Prompter::Buttons) override {
        std::fprintf(stderr, "[message box] %s: %s\n", qPrintable(caption), qPrintable(text));
        return Prompter::No;
    }
};

struct QueueView : WizardView {
    void PostKeepDoing() override { ++posted; }
    void Refresh() override {}
    void RepaintMatrix() override {}
    void SetTicking(bool on) override { ticking = on; }
    int posted = 0;
    bool ticking = false;
};

template <typename Fn>
Fn Symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 3);

    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QString driver = folder + PlatformLibraryFileName("USMCDLL.dll");
    if (!QFile::copy(QStringLiteral(USMC_SIM), driver)) {
        std::fprintf(stderr, "cannot copy the simulated driver\n");
        return 1;
    }
    void* sim = dlopen(QFile::encodeName(driver).constData(), RTLD_NOW);
    if (!sim) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    Symbol<void (*)(double)>(sim, "UsmcSim_SetSpeedUp")(kSpeedUp);
    Symbol<void (*)(int32_t, double, double)>(sim, "UsmcSim_SetTester")(0, kTesterReactSimMs,
                                                                        kTesterCycleSimMs);
    QFile ini(folder + "Stage.ini");
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write(QStringLiteral("[Common]\nPulseDuration=%1\nWaitBusy=%2\n")
                  .arg(kPulseMs)
                  .arg(kWaitBusyMs)
                  .toLatin1());
    ini.close();

    QuietHost host;
    StageController stage(host, folder);
    if (!stage.CreateController(0) || !stage.ReadStageConfig()) {
        std::fprintf(stderr, "the simulated stage does not open\n");
        return 1;
    }
    stage.CalibrateStage();
    stage.CentreAxes();

    // The least the schedule allows, in real milliseconds.
    const double fullSpeedUmPerMs = 5000 * 1.25 / 1000.0 * kSpeedUp;
    const auto wait = [&](double longestMoveUm) {
        return std::max(400.0, longestMoveUm / fullSpeedUmPerMs);
    };
    double floorMs = wait(0);  // the offsets (0)
    for (int r = 1; r <= kRows; ++r) {
        floorMs += (kColumns - 1) * wait(kStepUm);
        floorMs += wait((kColumns - 1) * kStepUm);  // back to the first column, next row
    }
    floorMs += wait((kRows - 1) * kStepUm);  // back to the first indentation
    const double point =
        kPulseMs +
        std::max<double>(kWaitBusyMs, (kTesterReactSimMs + kTesterCycleSimMs) / kSpeedUp);
    floorMs += kColumns * kRows * point;

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QueueView view;
        StageWizard wizard(stage, view);
        wizard.Open();
        // The posted state messages, and the window's timer while an action is under way.
        const auto pump = [&] {
            while (view.posted > 0 || view.ticking) {
                if (view.posted > 0) {
                    --view.posted;
                    wizard.ShowState();
                    continue;
                }
                QThread::msleep(StageController::kPollMs);
                wizard.Tick();
            }
        };
        pump();
        wizard.NextClick();  // parameters
        wizard.SetAxisChecked(true, true);
        wizard.SetAxisChecked(false, true);
        wizard.CountEdited(true, kColumns);
        wizard.CountEdited(false, kRows);
        wizard.StepEdited(true, kStepUm);
        wizard.StepEdited(false, kStepUm);
        wizard.OffsetEdited(true, 0);
        wizard.OffsetEdited(false, 0);
        for (int i = 0; i < 2; ++i) {  // the check and the preview, then the indenter prompt
            wizard.NextClick();
            pump();
        }
        if (wizard.WizardState != kStateIndenterPrompt) {
            std::fprintf(stderr, "the wizard stopped in state %d\n", wizard.WizardState);
            return 1;
        }
        times.push_back(bench::TimeMs([&] {
            wizard.NextClick();
            pump();
        }));
        if (wizard.WizardState != kStateObjectivePrompt) {
            std::fprintf(stderr, "the run ended in state %d\n", wizard.WizardState);
            return 1;
        }
    }
    const double median = bench::Median(times);
    std::printf("5 x 3 matrix run on the simulated stage (speed-up %.0f), %d runs\n", kSpeedUp,
                runs);
    std::printf("  run (median)          %9.1f ms  (min %.1f, max %.1f)\n", median,
                bench::Min(times), bench::Max(times));
    std::printf("  schedule floor        %9.1f ms\n", floorMs);
    std::printf("  ratio                 %9.3f x  (goal: at most 1.1 x)\n", median / floorMs);
    stage.ReleaseController();
    dlclose(sim);
    return 0;
}
