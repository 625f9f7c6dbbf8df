// The automatic traverse of a 15 x 1 series on the simulated bench (speed-up 20, no Z axis,
// "--runs N" runs): the wall time from "Дальше >" on the objective notice to the end, against its
// floor: per point the move at the set speed, the settle wait and one frame period of the camera,
// and the move back to the start point. Everything the program does on top (detection, the frame
// kept as JPEG, the record and its journal line, the profile) counts against the goal of 1.2 x.
// Prints medians and the ratio; never fails on timing.

#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>

#include "benchutil.h"
#include "dynamiclibrary.h"
#include "simulatedcamera.h"
#include "stagecontroller.h"
#include "stagewizard.h"
#include "traversemeasurer.h"

namespace {

// Goes to the simulated driver and into the floor's move time alike, so the two stay in step. The
// settle wait and the frame period are not divided by it.
constexpr double kSpeedUp = 20;
constexpr double kFps = 30;
constexpr int kPoints = 15;
constexpr double kStepUm = 100;
constexpr int kSettleMs = 300;

// Sends each message to stderr and answers No at once, so a run never waits for a person.
class QuietHost : public QtStageHost {
  public:
    Prompter::Button ShowMessage(uint32_t, const QString& caption, const QString& text,
                                 Prompter::Icon, Prompter::Buttons) override {
        std::fprintf(stderr, "[message box] %s: %s\n", qPrintable(caption), qPrintable(text));
        return Prompter::No;
    }
};

// Counts the wizard's requests to continue instead of queueing events, and notes whether it wants
// ticks. The pump in main reads both fields and does the work of an event loop and its timer.
struct QueueView : WizardView {
    void PostKeepDoing() override { ++posted; }
    void Refresh() override {}
    void RepaintMatrix() override {}
    void SetTicking(bool on) override { ticking = on; }
    int posted = 0;
    bool ticking = false;
};

// Fetches the frame inside PollFrame itself, so RequestFrame has nothing to do. Each result other
// than a frame is reported as Failed; the measurer is never told to poll again.
struct Camera : TraverseCamera {
    explicit Camera(SimulatedCamera& camera) : camera(camera) {}
    void RequestFrame() override {}
    Poll PollFrame(QImage& frame) override {
        return camera.NextFrame(frame, 1000) == VideoDevice::FrameResult::Frame ? Poll::Frame
                                                                                : Poll::Failed;
    }
    // Not owned: the simulated camera has to outlive this adapter.
    SimulatedCamera& camera;
};

// dlsym yields an untyped address, so the caller spells out the function's type. The compiler
// cannot check it against the library.
template <typename Fn>
Fn Symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before QApplication, which picks its platform plug-in while being constructed.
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
    // Opening the same file again in one process gives the same loaded library, so what is set
    // through this handle also holds for other users of this copy.
    void* sim = dlopen(QFile::encodeName(driver).constData(), RTLD_NOW);
    if (!sim) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    Symbol<void (*)(double)>(sim, "UsmcSim_SetSpeedUp")(kSpeedUp);
    Symbol<void (*)(uint32_t)>(sim, "UsmcSim_SetDeviceCount")(2);
    Symbol<void (*)(int32_t, double, double)>(sim, "UsmcSim_SetTester")(0, 0, 2000);
    QFile ini(folder + "Stage.ini");
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write("[Common]\nPulseDuration=10\nWaitBusy=10\n");
    // Closing flushes the text to disk before ReadStageConfig is called below.
    ini.close();
    QFile specimen(folder + "specimen.txt");
    if (!specimen.open(QIODevice::WriteOnly)) return 1;
    // The load of 0.5 and the scale of 0.25 um per pixel are repeated in each run's
    // TraverseSettings; change them together.
    specimen.write(
        "load_kgf = 0.5\num_per_pixel = 0.25\nedge_x_um = 8000\nprofile\n0 720\n"
        "400 690\n800 550\n1200 430\n2000 380\n");
    specimen.close();
    qputenv(SimulatedCamera::kSpecimenVariable, QFile::encodeName(specimen.fileName()));

    QuietHost host;
    StageController stage(host, folder);
    if (!stage.CreateController(0) || !stage.ReadStageConfig()) {
        std::fprintf(stderr, "the simulated stage does not open\n");
        return 1;
    }
    stage.CalibrateStage();
    stage.CentreAxes();
    SimulatedCamera simCamera(kFps);
    if (!simCamera.Open(nullptr) || !simCamera.StartStreaming({1280, 960}, nullptr)) {
        std::fprintf(stderr, "the simulated camera does not start\n");
        return 1;
    }
    Camera camera(simCamera);

    // The floor, in real milliseconds: the moves at the high speed, the settle waits, one frame
    // period per point.
    double floorMs = 0;
    double movesMs = 0;

    std::vector<double> times;
    int measured = 0;
    for (int run = 0; run < runs; ++run) {
        // A new folder for each run, deleted at the end of the iteration, so no run meets the
        // records of the one before.
        QTemporaryDir program;
        QDir().mkpath(program.path() + "/Data");
        TraverseSettings settings;
        settings.appFolder = program.path() + "/";
        settings.loads.count = 1;
        settings.loads.loads[0] = 0.5f;
        settings.scales.count = 1;
        settings.scales.entries[0] = {QStringLiteral("40x"), 0.25f};
        MeasurementRecorder recorder(settings.appFolder);
        TraverseMeasurer measurer(camera, settings, recorder);

        // Each run sets out from the same position, 50 beyond the specimen's edge_x_um of 8000.
        stage.MoveTo(0, 8050);
        while (stage.IsMoving(0)) QThread::msleep(2);
        QueueView view;
        StageWizard wizard(stage, view);
        // Returns once nothing is posted and ticking is off. Posted steps go first; a tick comes
        // only after a sleep of kPollMs, and in the timed part those sleeps count.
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
        wizard.Open();
        pump();
        wizard.NextClick();  // parameters
        wizard.SetAxisChecked(true, true);
        wizard.SetAxisChecked(false, false);
        wizard.CountEdited(true, kPoints);
        wizard.StepEdited(true, kStepUm);
        wizard.OffsetEdited(true, 0);
        for (int i = 0; i < 3; ++i) {  // the check and the preview, the indenter prompt, the run
            wizard.NextClick();
            pump();
        }
        // The timed click must start from this prompt, or it would measure some other step.
        if (wizard.WizardState != kStateObjectivePrompt) {
            std::fprintf(stderr, "the run ended in state %d\n", wizard.WizardState);
            return 1;
        }
        wizard.SetMeasurer(&measurer);
        wizard.AutoMeasure = true;
        wizard.TraverseConfig.settleMs = kSettleMs;
        // With a HighSpeed of 800 this is 800 * 1.25 / 1000 * 20 = 20 um per ms. The 14 steps of
        // 100 um then take 70 ms each way, movesMs is 140, and the floor is 140 + 15 * (300 +
        // 33.3) = 5140 ms. Speeding up and slowing down are not counted.
        const double fullSpeedUmPerMs = wizard.Settings.HighSpeed * 1.25 / 1000.0 * kSpeedUp;
        movesMs = (kPoints - 1) * kStepUm / fullSpeedUmPerMs +
                  (kPoints - 1) * kStepUm / fullSpeedUmPerMs;  // there and back
        floorMs = movesMs + kPoints * (kSettleMs + 1000.0 / kFps);
        times.push_back(bench::TimeMs([&] {
            wizard.NextClick();
            pump();
        }));
        // A traverse that stopped early would give a flattering time, so it ends the benchmark
        // instead of entering the median.
        if (wizard.WizardState != kStateFinished) {
            std::fprintf(stderr, "the traverse ended in state %d\n", wizard.WizardState);
            return 1;
        }
        // Overwritten by each run, so the report shows the last run's count.
        measured = wizard.Tally.Measured();
        wizard.Close();
    }
    const double median = bench::Median(times);
    std::printf(
        "15 x 1 automatic traverse on the simulated bench (speed-up %.0f, %.0f fps, settle "
        "%d ms), %d runs, %d of %d points measured\n",
        kSpeedUp, kFps, kSettleMs, runs, measured, kPoints);
    std::printf("  traverse (median)     %9.1f ms  (min %.1f, max %.1f)\n", median,
                bench::Min(times), bench::Max(times));
    std::printf("  floor                 %9.1f ms  (moves %.1f, settle %d, frames %.1f)\n", floorMs,
                movesMs, kPoints * kSettleMs, kPoints * 1000.0 / kFps);
    std::printf("  ratio                 %9.3f x  (goal: at most 1.2 x)\n", median / floorMs);
    // The controller is released while this handle still keeps the driver loaded.
    stage.ReleaseController();
    dlclose(sim);
    return 0;
}
