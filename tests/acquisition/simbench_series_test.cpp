// The simulated bench end to end: the simulated stage driver and the simulated camera in one
// process, the stage module's logic driving the stage, the detector measuring saved frames.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cmath>

#include "imagefiles.h"
#include "indentdetector.h"
#include "simulatedcamera.h"
#include "simulatedstage.h"
#include "stagehealth.h"
#include "stagewizard.h"

namespace {

// A carburized case: 720 HV at the surface, 550 HV at 0.80 mm, a core of 380 HV.
const QByteArray kCarburized =
    "# carburized and hardened, looked at with the 40x objective\n"
    "load_kgf = 0.5\n"
    "um_per_pixel = 0.25\n"
    "edge_x_um = 8000\n"
    "profile\n"
    "# mm from the edge -> HV\n"
    "0     720\n"
    "200   712\n"
    "400   690\n"
    "600   630\n"
    "800   550\n"
    "1000  480\n"
    "1200  430\n"
    "1400  400\n"
    "1700  384\n"
    "2000  380\n";

// HARDNESS_SIM_SPECIMEN naming a file written for the life of the object.
struct SpecimenFile {
    explicit SpecimenFile(const QByteArray& text) {
        folder.Write("образец.txt", text);
        qputenv(SimulatedCamera::kSpecimenVariable, QFile::encodeName(folder.File("образец.txt")));
    }
    ~SpecimenFile() { qunsetenv(SimulatedCamera::kSpecimenVariable); }
    TempAppFolder folder;
};

QImage Frame(SimulatedCamera& camera) {
    QImage frame;
    EXPECT_EQ(camera.NextFrame(frame, 1000), VideoDevice::FrameResult::Frame);
    return frame;
}

double ColumnMean(const QImage& frame, int x) {
    double sum = 0;
    for (int y = 0; y < frame.height(); ++y) sum += qGray(frame.pixel(x, y));
    return sum / frame.height();
}

// The window side of the wizard: posted state messages and the timer, delivered by Pump.
struct QuietView : WizardView {
    void PostKeepDoing() override { ++posted; }
    void Refresh() override {}
    void RepaintMatrix() override {}
    void SetTicking(bool on) override { ticking = on; }
    int posted = 0;
    bool ticking = false;
};

// A calibrated simulated stage with a quick tester (a load of 100 ms) and the simulated camera,
// opened at 1280 x 960 on the specimen file of the caller.
struct Bench : SimulatedStage {
    explicit Bench(uint32_t controllers = 3) : SimulatedStage(QStringLiteral(USMC_SIM), 20) {
        host.sleepScale = 0.02;
        WriteStageIni("[Common]\nPulseDuration=10\nWaitBusy=10\n[axisZ]\nSpeed=2000\n");
        sim.SetDeviceCount(controllers);
        sim.SetTester(kTesterReacts, 0, 2000);
        if (!Open()) ADD_FAILURE() << "the simulated stage did not open";
        camera.SetSteady(true);
    }
    void Calibrate() {
        stage->CalibrateStage();
        stage->CentreAxes();
    }
    bool StartCamera(QString* error = nullptr) {
        return camera.Open(error) && camera.StartStreaming({1280, 960}, error);
    }
    // A move as the wizard's arrows make it, waited for.
    void MoveTo(int controller, double um) {
        ASSERT_TRUE(stage->MoveTo(controller, um)) << stage->LastRefusal.toStdString();
        const auto wait = stage->BeginWait({controller});
        QString failure;
        StageController::WaitResult result;
        while ((result = stage->Poll(wait, &failure)) == StageController::WaitResult::Moving)
            QThread::msleep(2);
        ASSERT_EQ(result, StageController::WaitResult::Arrived) << failure.toStdString();
    }
    // One indentation where the stage stands, as the wizard's run makes it.
    void Indent() {
        ASSERT_TRUE(TriggerIndentation(*stage, 0));
        QElapsedTimer clock;
        clock.start();
        while (stage->TesterLoaded() && clock.elapsed() < 5000) QThread::msleep(2);
    }
    SimulatedCamera camera{200.0};
};

// Where the frame's indentation is, around the centre, and its diagonal in micrometres.
struct Reading {
    bool found = false;
    QPointF centre;
    double diagonalUm = 0;
};

Reading Read(const QImage& frame, QPointF near, double umPerPixel) {
    const IndentDetection d =
        DetectIndentation(frame, near + QPointF(6, 4), IndentShape::SquarePyramid);
    Reading r;
    if (!d.found || d.points.size() != 4) return r;
    r.found = true;
    for (const QPointF& p : d.points) r.centre += p / 4;
    const double d1 =
        std::hypot(d.points[0].x() - d.points[2].x(), d.points[0].y() - d.points[2].y());
    const double d2 =
        std::hypot(d.points[1].x() - d.points[3].x(), d.points[1].y() - d.points[3].y());
    r.diagonalUm = (d1 + d2) / 2 * umPerPixel;
    return r;
}

double Hardness(double loadKgf, double diagonalUm) {
    return 1.8544 * loadKgf / std::pow(diagonalUm / 1000, 2);
}

}  // namespace

// The camera follows the simulated stage: the edge where the file puts it, an indentation where
// the stage stood at its pulse, none for a missed pulse, the focus with Z.
TEST(SimulatedBenchStage, TheCameraShowsWhatLiesUnderTheStage) {
    SpecimenFile file(kCarburized + "missed_pulses = 2\n");
    Bench bench;
    ASSERT_TRUE(bench.StartCamera());
    bench.Calibrate();

    // The edge 60 um left of the view's centre: 240 pixels.
    bench.MoveTo(0, 8060);
    bench.MoveTo(1, 9000);
    QImage frame = Frame(bench.camera);
    EXPECT_LT(ColumnMean(frame, 640 - 240 - 3), 70);
    EXPECT_GT(ColumnMean(frame, 640 - 240 + 12), 120);
    EXPECT_FALSE(Read(frame, {640, 480}, 0.25).found);

    bench.Indent();  // pulse 1: 60 um from the edge, 712 - 720 HV
    frame = Frame(bench.camera);
    Reading r = Read(frame, {640, 480}, 0.25);
    ASSERT_TRUE(r.found);
    EXPECT_LT(std::hypot(r.centre.x() - 640, r.centre.y() - 480), 1.0);
    const double expected = 720 + (712 - 720) * 60.0 / 200;
    EXPECT_NEAR(Hardness(0.5, r.diagonalUm), expected, expected * 0.015);

    // 20 um further in X and 10 um further in Y: the indentation 80 pixels left, 40 down.
    bench.MoveTo(0, 8080);
    bench.MoveTo(1, 9010);
    r = Read(Frame(bench.camera), {560, 520}, 0.25);
    ASSERT_TRUE(r.found);
    EXPECT_LT(std::hypot(r.centre.x() - 560, r.centre.y() - 520), 1.0);

    bench.Indent();  // pulse 2 is missed: the tester loads, the surface keeps no mark
    EXPECT_EQ(bench.sim.PulseCount(), 2);
    EXPECT_FALSE(Read(Frame(bench.camera), {640, 480}, 0.25).found);

    // Z away from focus blurs the picture.
    const QImage inFocus = Frame(bench.camera);
    bench.MoveTo(2, 5008);
    const QImage blurred = Frame(bench.camera);
    auto contrast = [](const QImage& image) {
        double sum = 0;
        for (int x = 1; x < image.width() - 1; ++x)
            sum += std::abs(qGray(image.pixel(x + 1, 300)) - qGray(image.pixel(x - 1, 300)));
        return sum;
    };
    EXPECT_LT(contrast(blurred), contrast(inFocus) * 0.5);
}

// The carburized case measured as the operator would: the edge brought into view, a 5 x 1 series
// across the case made by the wizard, each indentation looked at in turn and its frame saved; the
// detector's diagonals give the profile's hardness at each distance within 1.5 %.
TEST(SimulatedBenchStage, ASeriesAcrossTheCaseMeasuresTheProfile) {
    SpecimenFile file(kCarburized);
    Bench bench;
    bench.camera.SetSteady(false);  // with the sensor's noise
    ASSERT_TRUE(bench.StartCamera());
    bench.Calibrate();

    // The start point: 100 um into the specimen, the edge 400 pixels left of the centre.
    bench.MoveTo(0, 8100);
    const QImage start = Frame(bench.camera);
    EXPECT_LT(ColumnMean(start, 640 - 400 - 3), 70);
    EXPECT_GT(ColumnMean(start, 640 - 400 + 12), 120);

    QuietView view;
    StageWizard wizard(*bench.stage, view);
    auto pump = [&] {
        QElapsedTimer clock;
        clock.start();
        while ((view.posted > 0 || view.ticking) && clock.elapsed() < 60000) {
            if (view.posted > 0) {
                --view.posted;
                wizard.ShowState();
                continue;
            }
            QThread::msleep(1);
            wizard.Tick();
        }
    };
    auto next = [&] {
        wizard.NextClick();
        pump();
    };
    wizard.Open();
    pump();
    ASSERT_EQ(wizard.WizardState, kStateStartPosition);
    next();
    ASSERT_EQ(wizard.WizardState, kStateParameters);
    wizard.SetAxisChecked(true, true);
    wizard.SetAxisChecked(false, false);
    wizard.OffsetEdited(true, 0);
    wizard.StepEdited(true, 400);
    wizard.CountEdited(true, 5);
    next();
    ASSERT_EQ(wizard.WizardState, kStateMatrixPreview);
    next();
    ASSERT_EQ(wizard.WizardState, kStateIndenterPrompt);
    next();  // the run
    ASSERT_EQ(wizard.WizardState, kStateObjectivePrompt);
    EXPECT_EQ(bench.sim.PulseCount(), 5);

    TempAppFolder saved;
    std::vector<double> distances;
    next();
    while (wizard.WizardState == kStateInspect) {
        const double distance = bench.stage->PositionUm(0) - 8000;
        distances.push_back(distance);
        SCOPED_TRACE(testing::Message() << distance << " um from the edge");
        const QString path = saved.File(QStringLiteral("Кадр%1.jpg").arg(distances.size() - 1));
        ASSERT_TRUE(SaveImageFile(Frame(bench.camera), path));
        const Reading r = Read(LoadImageFile(path), {640, 480}, 0.25);
        ASSERT_TRUE(r.found);
        double profile = 380;
        const double table[][2] = {{0, 720},    {200, 712},  {400, 690},  {600, 630},  {800, 550},
                                   {1000, 480}, {1200, 430}, {1400, 400}, {1700, 384}, {2000, 380}};
        for (int i = 0; i + 1 < 10; ++i)
            if (distance >= table[i][0] && distance <= table[i + 1][0])
                profile = table[i][1] + (table[i + 1][1] - table[i][1]) * (distance - table[i][0]) /
                                            (table[i + 1][0] - table[i][0]);
        EXPECT_NEAR(Hardness(0.5, r.diagonalUm), profile, profile * 0.015);
        next();
    }
    EXPECT_EQ(distances, (std::vector<double>{100, 500, 900, 1300, 1700}));
    EXPECT_EQ(wizard.WizardState, kStateFinished);
}
