// The automatic traverse on the simulated bench: the wizard makes a series across a carburized
// case and, with no click after "Старт >", visits each indentation, focuses, has the program
// measure it from the simulated camera's frame and store it, and the series becomes a hardness
// profile with its case hardening depth.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cmath>
#include <functional>

#include "appfolder.h"
#include "database.h"
#include "grouprecord.h"
#include "journal.h"
#include "records.h"
#include "simulatedcamera.h"
#include "simulatedstage.h"
#include "stagewizard.h"
#include "traversemeasurer.h"

namespace {

// 720 HV at the surface, 550 HV at 0.80 mm, a core of 380 HV.
const double kProfile[][2] = {{0, 720},    {200, 712},  {400, 690},  {600, 630},  {800, 550},
                              {1000, 480}, {1200, 430}, {1400, 400}, {1700, 384}, {2000, 380}};

QByteArray Specimen(const QByteArray& extra) {
    QByteArray text =
        "load_kgf = 0.5\num_per_pixel = 0.25\nedge_x_um = 8000\n" + extra + "profile\n";
    for (const auto& p : kProfile)
        text += QByteArray::number(p[0]) + ' ' + QByteArray::number(p[1]) + '\n';
    return text;
}

double ProfileHv(double um) {
    for (size_t i = 0; i + 1 < std::size(kProfile); ++i)
        if (um >= kProfile[i][0] && um <= kProfile[i + 1][0])
            return kProfile[i][1] + (kProfile[i + 1][1] - kProfile[i][1]) * (um - kProfile[i][0]) /
                                        (kProfile[i + 1][0] - kProfile[i][0]);
    return 380;
}

struct SpecimenFile {
    explicit SpecimenFile(const QByteArray& text) {
        folder.Write("образец.txt", text);
        qputenv(SimulatedCamera::kSpecimenVariable, QFile::encodeName(folder.File("образец.txt")));
    }
    ~SpecimenFile() { qunsetenv(SimulatedCamera::kSpecimenVariable); }
    TempAppFolder folder;
};

struct QuietView : WizardView {
    void PostKeepDoing() override { ++posted; }
    void Refresh() override {}
    void RepaintMatrix() override {}
    void SetTicking(bool on) override { ticking = on; }
    int posted = 0;
    bool ticking = false;
};

// The simulated camera as the traverse asks for frames: the next frame after the request.
struct BenchCamera : TraverseCamera {
    explicit BenchCamera(SimulatedCamera& camera) : camera(camera) {}
    void RequestFrame() override { ++requests; }
    Poll PollFrame(QImage& frame) override {
        return camera.NextFrame(frame, 1000) == VideoDevice::FrameResult::Frame ? Poll::Frame
                                                                                : Poll::Failed;
    }
    SimulatedCamera& camera;
    int requests = 0;
};

// A calibrated simulated stage with a quick tester and the simulated camera, the wizard over them,
// and the program's folder with a 0.5 kgf load and the 0.25 um/pixel scale selected.
struct TraverseBench : SimulatedStage {
    TraverseBench() : SimulatedStage(QStringLiteral(USMC_SIM), 20) {
        host.sleepScale = 0.02;
        WriteStageIni("[Common]\nPulseDuration=10\nWaitBusy=10\n[axisZ]\nSpeed=2000\n");
        sim.SetDeviceCount(3);
        sim.SetTester(kTesterReacts, 0, 2000);
        if (!Open()) ADD_FAILURE() << "the simulated stage did not open";
        camera.SetSteady(false);
        if (!camera.Open(nullptr) || !camera.StartStreaming({1280, 960}, nullptr))
            ADD_FAILURE() << "the simulated camera did not start";
        stage->CalibrateStage();
        stage->CentreAxes();
        settings.appFolder = program.Path();
        QDir().mkpath(program.File("Data"));
        settings.loads.count = 1;
        settings.loads.loads[0] = 0.5f;
        settings.scales.count = 1;
        settings.scales.entries[0] = {QStringLiteral("Объектив 40x"), 0.25f};
        settings.groupName = QStringLiteral("Цементация");
        owned = std::make_unique<StageWizard>(*stage, view);
    }
    void MoveTo(int controller, double um) {
        ASSERT_TRUE(stage->MoveTo(controller, um));
        const auto wait = stage->BeginWait({controller});
        QString failure;
        while (stage->Poll(wait, &failure) == StageController::WaitResult::Moving)
            QThread::msleep(2);
    }
    void Pump() {
        QElapsedTimer clock;
        clock.start();
        // A guard against a wizard that never ends, not a time limit: under the sanitizers, with
        // other tests beside it, a traverse takes minutes.
        while ((view.posted > 0 || view.ticking) && clock.elapsed() < 900000) {
            if (view.posted > 0) {
                --view.posted;
                wizard().ShowState();
                continue;
            }
            QThread::msleep(1);
            wizard().Tick();
        }
    }
    void Next() {
        wizard().NextClick();
        Pump();
    }
    // The series laid out and indented: the stage over the first indentation, the objective
    // notice shown.
    void Indent(int points, double stepUm) {
        MoveTo(0, 8050);
        wizard().Open();
        Pump();
        ASSERT_EQ(wizard().WizardState, kStateStartPosition);
        Next();
        wizard().SetAxisChecked(true, true);
        wizard().SetAxisChecked(false, false);
        wizard().OffsetEdited(true, 0);
        wizard().StepEdited(true, stepUm);
        wizard().CountEdited(true, points);
        Next();
        ASSERT_EQ(wizard().WizardState, kStateMatrixPreview);
        Next();
        Next();  // "Старт >"
        ASSERT_EQ(wizard().WizardState, kStateObjectivePrompt);
        ASSERT_EQ(sim.PulseCount(), points);
    }
    SimulatedCamera camera{200.0};
    QuietView view;
    std::unique_ptr<StageWizard> owned;
    StageWizard& wizard() { return *owned; }
    TempAppFolder program;
    TraverseSettings settings;
    MeasurementRecorder recorder{program.Path()};
};

std::vector<float> StoredHardness(const QString& appFolder) {
    QFile file(AppFile(appFolder, DatabaseName(IndenterKind::Quadratic)));
    std::vector<float> hv;
    if (!file.open(QIODevice::ReadOnly)) return hv;
    const QByteArray bytes = file.readAll();
    for (qsizetype at = 0; at + QuadraticRecord::kSize <= bytes.size();
         at += QuadraticRecord::kSize)
        hv.push_back(DecodeQuadratic(bytes.constData() + at).hardness);
    return hv;
}

}  // namespace

// 15 points at 0.1 mm from 0.05 mm, the second point's load missed by the tester: the traverse runs
// to its end on its own, every point but the missed one measured within 2 % of the profile and
// stored with its cell and position, the missed one refused and offered for inspection, and the
// depth read from the rest within 0.02 mm of 0.80 mm.
TEST(AutomaticTraverse, MeasuresTheCaseAndReadsItsDepthFromThePointsItFound) {
    SpecimenFile file(Specimen("missed_pulses = 2\n"));
    TraverseBench bench;
    bench.Indent(15, 100);
    // The objective 3 um out of focus: the search brings it back.
    bench.MoveTo(2, bench.stage->PositionUm(2) + 3);

    BenchCamera camera(bench.camera);
    TraverseMeasurer measurer(camera, bench.settings, bench.recorder);
    bench.wizard().SetMeasurer(&measurer);
    bench.wizard().AutoMeasure = true;
    bench.wizard().FirstDistanceUm = 50;
    bench.wizard().TraverseConfig.settleMs = 20;
    bench.wizard().TraverseConfig.focus = {6, 3, 1};
    bench.Next();

    // The refused point is shown for inspection; the traverse's result is complete.
    EXPECT_EQ(bench.wizard().WizardState, kStateInspect);
    EXPECT_EQ(bench.wizard().CurrentColumn, 2);
    EXPECT_EQ(bench.wizard().Tally.Progress(), QStringLiteral("Измерено 14 из 15"));
    EXPECT_EQ(bench.wizard().Tally.Refused(), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_NEAR(bench.stage->PositionUm(0), 8150, 1);

    const TraverseMeasurer::SeriesResult& result = measurer.Result();
    ASSERT_EQ(result.points.size(), 15u);
    std::vector<float> expected;
    for (const auto& p : result.points) {
        const double distance = 50 + (p.point.column - 1) * 100;
        SCOPED_TRACE(testing::Message() << distance << " um from the edge");
        EXPECT_EQ(p.point.distanceUm, distance);
        EXPECT_EQ(p.measured, p.point.column != 2) << p.reason.toStdString();
        if (!p.measured) continue;
        EXPECT_NEAR(p.hardnessHv, ProfileHv(distance), ProfileHv(distance) * 0.02);
        EXPECT_TRUE(QFile::exists(p.frameFile));
        EXPECT_EQ(QFileInfo(p.frameFile).fileName(),
                  QStringLiteral("Цементация X%1 Y1.jpg").arg(p.point.column));
        expected.push_back(float(p.hardnessHv));
    }
    EXPECT_EQ(StoredHardness(bench.program.Path()), expected);

    // Each stored measurement's journal line names its cell and where the stage stood.
    const auto journal = ReadJournal(bench.program.Path(), IndenterKind::Quadratic,
                                     bench.program.Read("Data/Quadratic.dat"));
    ASSERT_EQ(journal.size(), 14u);
    ASSERT_TRUE(journal[1]);
    const std::optional<JournalPlace> place = ParseJournalPlace(journal[1]->last());
    ASSERT_TRUE(place);
    EXPECT_EQ(place->column, 3);
    EXPECT_EQ(place->row, 1);
    EXPECT_NEAR(place->xUm, 8250, 1);
    EXPECT_EQ(journal[1]->at(5), QStringLiteral("автоконтур"));

    // The profile: a group of the 14 points, its depth where the profile crosses 550 HV.
    ASSERT_FALSE(result.groupFile.isEmpty()) << result.groupError.toStdString();
    EXPECT_EQ(QFileInfo(result.groupFile).fileName(), QStringLiteral("Цементация.phg"));
    const auto group = DecodeGroupFile(bench.program.Read("Groop/Data/Цементация.phg"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->group.PointCount(), 14);
    EXPECT_EQ(group->group.Points[1].PositionX, 250.0f);
    ASSERT_EQ(result.depth.status, DepthResult::Status::Reached);
    EXPECT_NEAR(result.depth.depthUm, 800, 20);

    // Inspecting the refused point and going on ends the wizard.
    bench.Next();
    EXPECT_EQ(bench.wizard().WizardState, kStateFinished);
}

// Stops during the traverse, asked while the second point is under way. "< Начало" lets that point
// end and shows the start page; the stage's stop (its button, the module released) ends it at
// once and no state follows; the window closed with the traverse under way ends it too. Whatever
// was measured stays stored and makes the profile.
TEST(AutomaticTraverse, AStopKeepsWhatWasMeasuredAndMakesItAProfile) {
    enum class Stop { Home, Module, Close };
    const struct {
        const char* what;
        Stop stop;
        uint8_t state;
    } cases[] = {{"< Начало", Stop::Home, kStateStartPosition},
                 {"the stage's stop", Stop::Module, kStateTraverse},
                 {"the window closed", Stop::Close, kStateTraverse}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpecimenFile file(Specimen(""));
        TraverseBench bench;
        bench.Indent(5, 100);

        struct StopAtSecond : TraverseMeasurer {
            using TraverseMeasurer::TraverseMeasurer;
            void BeginPoint(const TraversePoint& point) override {
                TraverseMeasurer::BeginPoint(point);
                if (point.column == 2) stop();
            }
            std::function<void()> stop;
        };
        BenchCamera camera(bench.camera);
        StopAtSecond measurer(camera, bench.settings, bench.recorder);
        StageWizard& wizard = bench.wizard();
        measurer.stop = [&] {
            if (c.stop == Stop::Home) wizard.PrevClick();
            if (c.stop == Stop::Module) wizard.RequestStop();
        };
        wizard.SetMeasurer(&measurer);
        wizard.AutoMeasure = true;
        wizard.TraverseConfig.focusOn = false;
        wizard.TraverseConfig.settleMs = 20;
        if (c.stop == Stop::Close) {
            wizard.NextClick();
            QElapsedTimer clock;
            clock.start();
            while (measurer.Result().points.empty() && clock.elapsed() < 120000) {
                QThread::msleep(1);
                wizard.Tick();
            }
            EXPECT_TRUE(wizard.Close());
        } else {
            bench.Next();
        }

        EXPECT_EQ(wizard.WizardState, c.state);
        const TraverseMeasurer::SeriesResult& result = measurer.Result();
        EXPECT_TRUE(result.stopped);
        const size_t measured = c.stop == Stop::Close ? 1u : 2u;
        ASSERT_EQ(result.points.size(), measured);
        EXPECT_EQ(StoredHardness(bench.program.Path()).size(), measured);
        const auto group = DecodeGroupFile(bench.program.Read("Groop/Data/Цементация.phg"));
        ASSERT_TRUE(group);
        EXPECT_EQ(group->group.PointCount(), int(measured));
        EXPECT_EQ(result.depth.status, measured == 1u ? DepthResult::Status::TooFewPoints
                                                      : DepthResult::Status::NotReached);
        for (int axis : {0, 1}) EXPECT_EQ(bench.sim.Report(axis).Running, 0);
    }
}
