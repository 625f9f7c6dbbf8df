#include "stagewizard.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <functional>
#include <optional>

#include "simulatedstage.h"
#include "stagehealth.h"
#include "tempappfolder.h"

namespace {

// The window side: counts what the logic asks of it; posted state messages wait in a queue.
struct FakeView : WizardView {
    // Only counts the message. ShowState() is called later from Pump(), not from inside the wizard
    // call that posted it.
    void PostKeepDoing() override { ++posted; }
    void SetTicking(bool on) override { ticking = on; }
    bool ticking = false;
    void Refresh() override { ++refreshes; }
    void RepaintMatrix() override {
        ++matrixRepaints;
        // Runs inside the wizard's own call, so a hook sees the stage position and PointInProgress
        // exactly as they are at the repaint.
        if (onRepaintMatrix) onRepaintMatrix();
    }
    int posted = 0;
    int refreshes = 0;
    int matrixRepaints = 0;
    std::function<void()> onRepaintMatrix;
};

// A calibrated stage with a quick tester, and an open wizard whose posted messages and timer
// ticks the test delivers with Pump().
struct WizardFixture : SimulatedStage {
    // `ini` is appended after the [Common] keys, so a key given without a section header lands in
    // [Common]. An empty `eventLog` is the default for tests that do not read the log.
    explicit WizardFixture(uint32_t controllers = 3, const QByteArray& ini = QByteArray(),
                           const QString& eventLog = QString())
        : SimulatedStage(QStringLiteral(USMC_SIM), 20, eventLog) {
        host.sleepScale = 0.02;  // the pauses are not under test here
        WriteStageIni("[Common]\nPulseDuration=10\nWaitBusy=10\n" + ini);
        sim.SetDeviceCount(controllers);
        // The simulator runs at 20 times speed, so 2000 ms of simulated load take 2000 / 20 = 100
        // ms of real time.
        sim.SetTester(kTesterReacts, 0, 2000);  // a load of 100 ms
        if (!Open()) ADD_FAILURE() << "the simulated stage did not open";
        stage->CalibrateStage();
        // Centring gives the tests a known start: halfway between 200 and 25200 um is 12700 um.
        stage->CentreAxes();
        wizard = std::make_unique<StageWizard>(*stage, view);
        wizard->Open();
        // Whatever Open() posted is delivered here, so a test body starts with the wizard at rest
        // on its first page.
        Pump();
    }
    // Delivers the posted state messages and the ticks until the wizard has nothing to do, or
    // `untilMs` have passed.
    void Pump(int untilMs = 30000) {
        QElapsedTimer clock;
        clock.start();
        // At rest means no message waiting and the timer off. Either one alone keeps the loop
        // going, since a tick can post a state and a state can start the timer.
        while (view.posted > 0 || view.ticking) {
            if (clock.elapsed() > untilMs) {
                // The default limit doubles as a marker: running out of it is a failure, while a
                // caller that passes a shorter time expects the wizard to be still busy and gets a
                // quiet return.
                if (untilMs == 30000) ADD_FAILURE() << "the wizard never came to rest";
                return;
            }
            // Messages go before ticks and cost no sleep, so `ticks` counts timer deliveries
            // alone.
            if (view.posted > 0) {
                --view.posted;
                wizard->ShowState();
                continue;
            }
            QThread::msleep(1);
            ++ticks;
            // The hook runs before the wizard's own tick, so a fault or click injected here is
            // already in force when that same tick is handled.
            if (onTick) onTick();
            wizard->Tick();
        }
    }
    void Next() {
        wizard->NextClick();
        Pump();
    }
    double X() { return stage->PositionUm(0); }
    double Y() { return stage->PositionUm(1); }

    // Through the parameters (with `edit` applied there) to the indenter prompt.
    void ToIndenterPrompt(const std::function<void()>& edit = {}) {
        Next();
        if (edit) edit();
        while (wizard->WizardState != kStateIndenterPrompt &&
               wizard->WizardState != kStateLimitCheck)
            Next();
    }
    bool TesterBusy() { return sim.TesterBusyUntilMs() > sim.NowMs() && sim.PulseCount() > 0; }
    // The busy line reads active now (read past the module's interlock).
    bool LineActive() {
        const UsmcState* state = stage->ReadState(0);
        return state && state->SyncInput;
    }

    FakeView view;
    std::unique_ptr<StageWizard> wizard;
    std::function<void()> onTick;
    int ticks = 0;
};

}  // namespace

// With one controller only X is present, which is why the Y checkbox, the Y arrows and the focus
// controls are all expected to be disabled.
TEST(Wizard, OpensOnTheStartPositionPageWithThePresentAxes) {
    WizardFixture f(1);
    const WizardScreen& screen = f.wizard->Screen;
    EXPECT_EQ(f.wizard->WizardState, kStateStartPosition);
    EXPECT_EQ(screen.Page, 2);
    EXPECT_EQ(screen.PrevCaption, QStringLiteral("< Сброс"));
    EXPECT_EQ(screen.NextCaption, QStringLiteral("Дальше >"));
    EXPECT_TRUE(screen.XCheckEnabled);
    EXPECT_FALSE(screen.YCheckEnabled);
    EXPECT_TRUE(screen.ArrowsXEnabled);
    EXPECT_FALSE(screen.ArrowsYEnabled);
    EXPECT_FALSE(screen.FocusEnabled);  // no focus axis
    EXPECT_EQ(screen.LabelTopCursors, QStringLiteral("Установите начальную позицию на шлифе"));
    // Centred at 12700 um, 12500 from the origin of the working range.
    EXPECT_EQ(screen.LabelStepX, QStringLiteral("X=12500мкм"));
    // Opening the wizard leaves the motor of the present axis powered; closing it is what switches
    // the power off.
    EXPECT_EQ(f.sim.Report(0).Powered, 1);
}

TEST(Wizard, TraverseKeysOutsideTheirBoundsAreToldInOneBoxWhenItOpens) {
    WizardFixture f(3, "[Traverse]\nFocusCoarseStep=0.001\nFocusSettle=100000\n");
    ASSERT_EQ(f.host.prompter.boxes.size(), 1);
    EXPECT_EQ(f.host.prompter.boxes[0].caption, QStringLiteral("Внимание !"));
    EXPECT_EQ(
        f.host.prompter.boxes[0].text,
        QStringLiteral("Stage.ini: [Traverse] FocusSettle=100000: допустимо от 0 до 10000 мс, "
                       "взято 100\n[Traverse] FocusCoarseStep=0.001: допустимо от 0,1 до "
                       "500 мкм, взято 10"));
    EXPECT_EQ(f.wizard->TraverseConfig.focus.coarseStepUm, 10);
    EXPECT_EQ(f.wizard->TraverseConfig.focusSettleMs, 100);
}

// The first argument of SetAxisChecked() selects X when true and Y when false. Y starts unchecked
// because the fixture's file has no [axisY] section, so clearing X alone leaves no axis in use.
TEST(Wizard, UncheckingBothAxesDisablesNext) {
    WizardFixture f;
    f.Next();
    ASSERT_EQ(f.wizard->WizardState, kStateParameters);
    EXPECT_TRUE(f.wizard->Screen.NextEnabled);
    f.wizard->SetAxisChecked(true, false);
    EXPECT_FALSE(f.wizard->Screen.NextEnabled);
    EXPECT_FALSE(f.stage->AxisUsedX);
    f.wizard->SetAxisChecked(false, true);
    EXPECT_TRUE(f.wizard->Screen.NextEnabled);
    EXPECT_TRUE(f.stage->AxisUsedY);
}

// The offset puts the last of the ten default points at 12700 + 20000 + 9 * 100 = 33600 um, past
// the far end at 25200 um.
TEST(Wizard, AnImpossibleMatrixShowsTheNoticeAndBackReturnsToTheParameters) {
    WizardFixture f;
    f.Next();
    f.wizard->OffsetEdited(true, 20000);
    f.Next();
    EXPECT_EQ(f.wizard->WizardState, kStateLimitCheck);
    EXPECT_EQ(f.wizard->Screen.Page, 5);
    EXPECT_TRUE(f.wizard->Screen.LabelOut.startsWith(QStringLiteral("  Ось X = ")));
    // An empty caption means that this page offers no way forward; the operator can only go back
    // and change the programme.
    EXPECT_TRUE(f.wizard->Screen.NextCaption.isEmpty());
    f.wizard->PrevClick();
    EXPECT_EQ(f.wizard->WizardState, kStateParameters);
    f.wizard->OffsetEdited(true, 0);
    f.Next();
    EXPECT_EQ(f.wizard->WizardState, kStateMatrixPreview);
    EXPECT_EQ(f.wizard->Screen.Page, 6);
    f.wizard->PrevClick();
    EXPECT_EQ(f.wizard->WizardState, kStateParameters);  // the check is skipped going back
}

// Follows a whole programme of 3 columns by 2 rows, from the edits through the run and the
// inspection to the finish. Typed steps are rounded to multiples of 5 um, so 102 becomes 100 and
// -52 becomes -50.
TEST(Wizard, RunsTheMatrixRowByRowAndInspectsEveryPoint) {
    WizardFixture f;
    f.Next();  // parameters
    f.wizard->SetAxisChecked(false, true);
    f.wizard->CountEdited(true, 3);
    f.wizard->CountEdited(false, 2);
    f.wizard->StepEdited(true, 102);   // 100
    f.wizard->StepEdited(false, -52);  // -50
    f.wizard->OffsetEdited(true, 200);
    // Taken before the run, because both the expected points and the final return are measured
    // from where the operator left the stage.
    const double startX = f.X(), startY = f.Y();
    f.Next();  // check, then the preview
    ASSERT_EQ(f.wizard->WizardState, kStateMatrixPreview);
    f.Next();
    EXPECT_EQ(f.wizard->Screen.NextCaption, QStringLiteral("Старт >"));

    std::vector<std::pair<double, double>> points;
    f.view.onRepaintMatrix = [&] {
        // Repaints also happen between points, so only those with a point in progress are
        // recorded. The list is compared whole, which means that exactly one such repaint per
        // point is expected.
        if (f.wizard->PointInProgress) points.emplace_back(f.X(), f.Y());
    };
    f.Next();  // the run
    EXPECT_EQ(f.wizard->WizardState, kStateObjectivePrompt);
    EXPECT_EQ(f.sim.PulseCount(), 6);
    const std::vector<std::pair<double, double>> expected = {
        {startX + 200, startY},      {startX + 300, startY},      {startX + 400, startY},
        {startX + 200, startY - 50}, {startX + 300, startY - 50}, {startX + 400, startY - 50}};
    // The comparison is exact and ordered: a row is finished before Y moves, and X goes back to
    // its first column for the second row.
    EXPECT_EQ(points, expected);
    EXPECT_EQ(f.X(), startX + 200);  // over the first indentation
    EXPECT_EQ(f.Y(), startY);
    EXPECT_EQ(f.wizard->Screen.Progress, QStringLiteral("6 из 6"));

    // Inspection: every point once, then back to the operator's start point.
    std::vector<std::pair<int, int>> visited;
    f.Next();
    while (f.wizard->WizardState == kStateInspect) {
        visited.emplace_back(f.wizard->CurrentColumn, f.wizard->CurrentRow);
        EXPECT_EQ(f.wizard->Screen.LabelStepX,
                  QStringLiteral("Шаг X = %1").arg(f.wizard->CurrentColumn));
        EXPECT_EQ(f.stage->AxisSpeed[0], 0.0f);  // LowSpeed 2 of 5000 is 0 %
        f.Next();
    }
    // Inspection walks the points in the same order as the run, with columns and rows counted from
    // 1.
    EXPECT_EQ(visited,
              (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
    EXPECT_EQ(f.wizard->WizardState, kStateFinished);
    EXPECT_EQ(f.wizard->Screen.Page, 10);
    EXPECT_EQ(f.X(), startX);
    EXPECT_EQ(f.Y(), startY);
}

// Going home in the middle of a run must abandon the rest of the ten default points and leave no
// motor turning.
TEST(Wizard, HomeDuringTheRunStopsTheMotorsAndShowsTheStartPage) {
    WizardFixture f;
    // Three steps lead from the start position through the parameters and the preview to the
    // indenter prompt.
    for (int i = 0; i < 3; ++i) f.Next();
    ASSERT_EQ(f.wizard->WizardState, kStateIndenterPrompt);
    f.onTick = [&] {
        // `ticks` counts from the fixture's construction and is not reset, so this relies on the
        // earlier pages needing no ticks.
        if (f.ticks == 3) f.wizard->PrevClick();  // "< Начало" while the run waits
    };
    f.Next();
    EXPECT_EQ(f.wizard->WizardState, kStateStartPosition);
    EXPECT_EQ(f.wizard->Screen.Page, 2);
    EXPECT_LT(f.sim.PulseCount(), 5);
    for (int c : {0, 1, 2}) EXPECT_EQ(f.sim.Report(c).Running, 0);
}

// Unlike going home, a stop leaves the wizard in kStateRunning with nothing posted, because no
// further page is to be shown. CanClose() must be true by then, so that the window can go.
TEST(Wizard, AStopRequestEndsTheRunAndNoStateFollows) {
    WizardFixture f;
    for (int i = 0; i < 3; ++i) f.Next();
    f.onTick = [&] { f.stage->AbortRequested = true; };
    f.Next();
    EXPECT_EQ(f.wizard->WizardState, kStateRunning);
    EXPECT_EQ(f.view.posted, 0);
    EXPECT_EQ(f.sim.PulseCount(), 0);  // stopped while moving to the first point
    for (int c : {0, 1}) EXPECT_EQ(f.sim.Report(c).Running, 0);
    EXPECT_TRUE(f.wizard->CanClose());
}

// The offset of 300 um separates the first point from the start point, so finding X back at
// `startX` proves that a return move was made.
TEST(Wizard, ARefusedIndentationReturnsToTheStartPoint) {
    WizardFixture f;
    f.Next();
    f.wizard->OffsetEdited(true, 300);
    for (int i = 0; i < 2; ++i) f.Next();
    ASSERT_EQ(f.wizard->WizardState, kStateIndenterPrompt);
    const double startX = f.X();
    // The tester is made unresponsive only after the prompt is reached, so the run gets to its
    // first point and fails there, with a single question to the operator.
    f.sim.SetTester(kTesterNeverReacts, 0, 0);
    f.host.prompter.answers = {Prompter::Yes};
    f.Next();
    EXPECT_EQ(f.wizard->WizardState, kStateIndenterPrompt);
    ASSERT_EQ(f.host.prompter.boxes.size(), 1);
    EXPECT_EQ(f.X(), startX);
}

TEST(Wizard, ClosingPowersOffAndSavesTheProgramme) {
    WizardFixture f;
    f.Next();
    f.wizard->CountEdited(true, 4);
    // Even with the stop flag already raised, Close() has to save the programme, power off every
    // controller and report success.
    f.stage->AbortRequested = true;
    EXPECT_TRUE(f.wizard->Close());
    for (int c : {0, 1, 2}) EXPECT_EQ(f.sim.Report(c).Powered, 0);
    const StageIni ini = StageIni::Load(f.folder.File("Stage.ini"));
    EXPECT_EQ(ini.ReadInteger("axisX", "Steps", 0), 4);
    EXPECT_FALSE(ini.Value("axisX", "Used").has_value());  // unchanged: not written
    // Saving goes into the existing file, so keys that the wizard did not change must survive.
    EXPECT_EQ(ini.ReadInteger("Common", "PulseDuration", 0), 10);
}

// The move starts once and heads for the far end of the range; repeated key events must not start
// it again, and the release ends it wherever the axis is.
TEST(WizardJog, HoldingRightMovesOnceAndTheKeyUpStops) {
    WizardFixture f;
    const int startsBefore = f.sim.Report(0).Starts;
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Right, false));
    EXPECT_TRUE(f.wizard->Screen.TimerOn);
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Right, false));  // auto-repeat: X is moving
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Right, false));
    EXPECT_EQ(f.sim.Report(0).Starts, startsBefore + 1);
    // A micrometre is 8 * 4 / 5 = 6.4 microsteps, so the far end is 25200 * 6.4 = 161280.
    // Multiplying before dividing keeps the integer arithmetic exact.
    EXPECT_EQ(f.sim.Report(0).LastDestination, 25200 * 8 * 4 / 5);  // FarEndX in microsteps
    EXPECT_TRUE(f.wizard->KeyUp(WizardKey::Right, false));
    // There is no Pump() between the release and this check, so KeyUp() itself has to stop the
    // axis.
    EXPECT_FALSE(f.stage->IsMoving(0));
    EXPECT_FALSE(f.wizard->Screen.TimerOn);
    const double x = f.stage->PositionUm(0);
    // The label counts from the near end of the working range, not from the stage's own zero.
    EXPECT_EQ(f.wizard->Screen.LabelStepX,
              QStringLiteral("X=%1мкм").arg(RoundEven(x - f.stage->TravelMinX)));
}

// The return value tells whether the key was consumed. The second argument stands for Alt, which
// turns the arrows from moving the stage to setting its speed.
TEST(WizardJog, KeysActOnlyOnThePositioningPages) {
    WizardFixture f;
    f.Next();  // parameters
    EXPECT_FALSE(f.wizard->KeyDown(WizardKey::Left, false));
    EXPECT_FALSE(f.stage->IsMoving(0));
    f.wizard->PrevClick();
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Other, false));  // consumed, does nothing
    EXPECT_FALSE(f.wizard->KeyDown(WizardKey::Other, true));
    // Alt+Up steps the slider by 5 up to 100 and sets the speeds as a percentage.
    f.wizard->SliderXYChanged(90);
    // From 90 the three presses give 95, 100 and 100 again, as the slider stops at its end. One
    // step down is then 95 % of 5000, which is 4750.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Up, true));
    EXPECT_EQ(f.wizard->Screen.SliderXY, 100);
    EXPECT_EQ(f.wizard->Settings.HighSpeed, 5000);
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Down, true));
    EXPECT_EQ(f.stage->AxisSpeed[0], 4750.0f);
    EXPECT_EQ(f.wizard->Settings.HighSpeed, 4750.0f);
    // Alt+Up and Alt+Down must not be taken for a plain arrow and move Y.
    EXPECT_FALSE(f.stage->IsMoving(1));
}

TEST(WizardJog, AJogStopsWhenItsPageGoesOrItsWindowLetsGo) {
    WizardFixture f(3, "[axisZ]\nSpeed=10000\n");
    // The page changes under a held key: no release will come from it.
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Right, false));
    ASSERT_TRUE(f.stage->IsMoving(0));
    f.wizard->NextClick();
    EXPECT_FALSE(f.stage->IsMoving(0));
    EXPECT_FALSE(f.wizard->Screen.TimerOn);
    f.wizard->PrevClick();
    // The window has lost the keyboard or the mouse while X and Z were held.
    f.wizard->JogPress(JogButton::Left);
    f.wizard->JogPress(JogButton::FocusUp);
    ASSERT_TRUE(f.wizard->Jogging());
    f.wizard->StopJogs();
    EXPECT_FALSE(f.wizard->Jogging());
    for (int axis : {0, 2}) EXPECT_FALSE(f.stage->IsMoving(axis));
}

// The slider is a percentage of the axis's own speed: 2500 of 10000 shows as 25, and setting 50
// gives 5000.
TEST(WizardJog, TheFocusButtonsDriveZ) {
    WizardFixture f(3, "[axisZ]\nSpeed=10000\n[Common]\nFocusSpeed=2500\n");
    EXPECT_TRUE(f.wizard->Screen.FocusEnabled);
    EXPECT_EQ(f.wizard->Screen.SliderZ, 25);
    f.wizard->SliderZChanged(50);
    EXPECT_EQ(f.stage->AxisSpeed[2], 5000.0f);
    f.wizard->JogPress(JogButton::FocusUp);
    EXPECT_TRUE(f.stage->IsMoving(2));
    EXPECT_EQ(f.sim.Report(2).LastDestination, -6400000);
    f.wizard->JogRelease(JogButton::FocusUp);
    EXPECT_FALSE(f.stage->IsMoving(2));
}

namespace {

// A wizard whose simulated driver writes its event log, so that a test can check from outside
// that nothing moved while the tester was loaded. The load cycle lasts a second.
struct LoggedWizard {
    explicit LoggedWizard(const QByteArray& ini = QByteArray()) : f{3, ini, log} {
        f.sim.SetTester(kTesterReacts, 0, 20000);
    }
    std::vector<std::string> MovesDuringLoads(double stopWithinMs = 0) const {
        return SimEvents::Read(log).MovesDuringLoads(stopWithinMs);
    }
    TempAppFolder logFolder;
    QString log = logFolder.File("events.log");
    WizardFixture f;
};

const QString kNoLoad =
    QStringLiteral("Приложение нагрузки не происходит!\nВернуться в исходное состояние ?");
const QString kLoadBegan = QStringLiteral("Тестер начал нагружение: стол остановлен.");

}  // namespace

// A click during a load may be accepted at once but must not move the stage until the tester lets
// go. Three points are programmed, so a pulse count of 1 shows that the run went no further.
TEST(WizardLoad, HomeDuringALoadWaitsForTheTesterThenShowsTheStartPage) {
    LoggedWizard w;
    WizardFixture& f = w.f;
    f.ToIndenterPrompt([&] { f.wizard->CountEdited(true, 3); });
    ASSERT_EQ(f.wizard->WizardState, kStateIndenterPrompt);
    bool clicked = false;
    f.onTick = [&] {
        // The hook is called on every tick, so the flag limits it to one click, made on the first
        // tick that finds the tester busy.
        if (clicked || !f.TesterBusy()) return;
        clicked = true;
        EXPECT_TRUE(f.wizard->Screen.Loaded);  // "< Начало" and the arrows are disabled
        EXPECT_EQ(f.wizard->Screen.Status, QStringLiteral("Идёт нагружение…"));
        f.wizard->PrevClick();
    };
    f.Next();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(f.wizard->WizardState, kStateStartPosition);
    EXPECT_EQ(f.wizard->Screen.Page, 2);
    EXPECT_FALSE(f.wizard->Screen.Loaded);
    EXPECT_EQ(f.sim.PulseCount(), 1);
    EXPECT_GE(f.sim.NowMs(), f.sim.TesterBusyUntilMs());  // the start page came after the load
    const std::vector<std::string> faults = w.MovesDuringLoads();
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// The busy limit of 200 expires well inside the load of 1500 ms, and the answer No ends the run
// while the tester is still pressing. From then on every way of moving the stage has to stay
// blocked until the load is over.
TEST(WizardLoad, NoToWaitingLongerLeavesTheStageOverTheIndentationUntilTheLoadEnds) {
    LoggedWizard w;
    WizardFixture& f = w.f;
    f.sim.SetTester(kTesterReacts, 0, 30000);  // a load of a second and a half
    f.stage->BusyTimeout = 200;
    f.host.prompter.answers = {Prompter::No};
    f.ToIndenterPrompt();
    const double x = f.X(), y = f.Y();
    f.wizard->NextClick();
    // After 700 ms the load is still on and the wizard still ticking; the explicit limit makes
    // Pump() return without a failure.
    f.Pump(700);
    // The run ended where it stood, and the question said so.
    EXPECT_EQ(f.wizard->WizardState, kStateIndenterPrompt);
    ASSERT_EQ(f.host.prompter.boxes.size(), 1);
    EXPECT_EQ(f.host.prompter.boxes[0].text, BusyTimeoutQuestion(200));
    EXPECT_EQ(f.X(), x);
    EXPECT_EQ(f.Y(), y);
    ASSERT_TRUE(f.TesterBusy());
    EXPECT_TRUE(f.wizard->Screen.Loaded);
    // Back on the start page the arrow keys do nothing, and the window says why.
    while (f.wizard->WizardState != kStateStartPosition) f.wizard->PrevClick();
    // The key counts as handled although nothing moves.
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Right, false));
    EXPECT_FALSE(f.stage->IsMoving(0));
    EXPECT_EQ(f.wizard->Screen.Status, QStringLiteral("Стол не двигается, пока идёт нагружение."));
    EXPECT_TRUE(f.wizard->KeyUp(WizardKey::Right, false));
    // Once the tester has let go they work again.
    f.Pump();
    EXPECT_FALSE(f.wizard->Screen.Loaded);
    EXPECT_TRUE(f.wizard->Screen.Status.isEmpty());
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Right, false));
    EXPECT_TRUE(f.stage->IsMoving(0));
    EXPECT_TRUE(f.wizard->KeyUp(WizardKey::Right, false));
    const std::vector<std::string> faults = w.MovesDuringLoads();
    EXPECT_TRUE(faults.empty()) << faults.front();
    // An empty list of faults proves something only if the log did record moves.
    EXPECT_FALSE(SimEvents::Read(w.log).moves.empty());
}

// The stop is requested again on each tick of the load, so repeated requests must be harmless. The
// run still waits for the tester before it ends.
TEST(WizardLoad, AStopDuringALoadEndsTheRunWithoutAReturnMove) {
    LoggedWizard w;
    WizardFixture& f = w.f;
    f.ToIndenterPrompt([&] { f.wizard->OffsetEdited(true, 500); });
    f.onTick = [&] {
        if (f.TesterBusy()) f.wizard->RequestStop();
    };
    f.Next();
    EXPECT_EQ(f.wizard->WizardState, kStateRunning);
    EXPECT_EQ(f.view.posted, 0);  // no state follows a stop
    EXPECT_EQ(f.sim.PulseCount(), 1);
    EXPECT_GE(f.sim.NowMs(), f.sim.TesterBusyUntilMs());
    for (int c : {0, 1}) EXPECT_EQ(f.sim.Report(c).Running, 0);
    const std::vector<std::string> faults = w.MovesDuringLoads();
    EXPECT_TRUE(faults.empty()) << faults.front();
    // The offset move was the last one: the stage stays over the indentation.
    const SimEvents events = SimEvents::Read(w.log);
    ASSERT_FALSE(events.moves.empty());
    // The last logged move started before the first load did, so neither a return nor a next point
    // followed it.
    EXPECT_LT(events.moves.back().ms, events.loads.front().fromMs);
}

TEST(WizardLoad, ALateTesterKeepsTheStageStillThroughItsLoadWhateverTheAnswer) {
    // The tester starts its load 100 ms after the pulse, long after WaitBusy (10 ms): the
    // question comes, and the operator answers it once the load has begun.
    for (Prompter::Button answer : {Prompter::Yes, Prompter::No}) {
        SCOPED_TRACE(answer == Prompter::Yes ? "Да" : "Нет");
        LoggedWizard w;
        WizardFixture& f = w.f;
        f.sim.SetTester(kTesterReacts, 2000, 4000);
        f.ToIndenterPrompt([&] {
            f.wizard->CountEdited(true, 2);
            f.wizard->OffsetEdited(true, 500);
        });
        const double startX = f.X();
        f.host.prompter.answers = {answer, answer};
        QElapsedTimer clock;
        f.host.onMessage = [&] {
            clock.start();
            while (!f.LineActive() && clock.elapsed() < 5000) QThread::msleep(1);
            EXPECT_TRUE(f.LineActive());
        };
        f.Next();
        const SimEvents events = SimEvents::Read(w.log);
        ASSERT_FALSE(events.loads.empty());
        if (answer == Prompter::Yes) {
            // Back to the start point, but only once the tester had let go.
            EXPECT_EQ(f.wizard->WizardState, kStateIndenterPrompt);
            EXPECT_EQ(f.X(), startX);
            EXPECT_EQ(f.sim.PulseCount(), 1);
            ASSERT_FALSE(events.moves.empty());
            EXPECT_GT(events.moves.back().ms, events.loads.front().untilMs);
        } else {
            EXPECT_EQ(f.wizard->WizardState, kStateObjectivePrompt);
            EXPECT_EQ(f.sim.PulseCount(), 2);
        }
        for (const auto& box : f.host.prompter.boxes) EXPECT_EQ(box.text, kNoLoad);
        const std::vector<std::string> faults = w.MovesDuringLoads();
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

TEST(WizardLoad, ALoadThatBeginsWhileTheStageMovesStopsItWhereItStands) {
    // A tester that does not answer its pulse and then loads while the move that the answer
    // started is under way, and a load of the tester's own during a jog. Real time, so that the
    // moves last: each of 4 mm takes 0,64 s.
    const struct {
        const char* name;
        std::optional<Prompter::Button> answer;  // none: a jog on the start page
    } cases[] = {{"the return after Да", Prompter::Yes},
                 {"the next point after Нет", Prompter::No},
                 {"a jog", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedWizard w;
        WizardFixture& f = w.f;
        f.sim.SetTester(kTesterNeverReacts, 0, 0);
        double stoppedAtX = -1;
        int loads = 0;
        f.onTick = [&] {
            if (f.wizard->Screen.Status == kLoadBegan && f.wizard->Screen.Loaded) ++loads;
        };
        if (c.answer) {
            f.ToIndenterPrompt([&] {
                f.wizard->CountEdited(true, 2);
                if (*c.answer == Prompter::Yes)
                    f.wizard->OffsetEdited(true, 4000);
                else
                    f.wizard->StepEdited(true, 4000);
            });
            f.host.prompter.answers = {*c.answer, Prompter::Ok};
            f.host.onMessage = [&] {
                if (f.host.prompter.boxes.size() == 1)
                    f.sim.RaiseBusyDuringMove(100, 400);  // 0,1 s into the move that follows
                else
                    stoppedAtX = f.X();
            };
            f.sim.SetSpeedUp(1);
            f.Next();
            ASSERT_EQ(f.host.prompter.boxes.size(), 2);
            EXPECT_EQ(f.host.prompter.boxes[0].text, kNoLoad);
            EXPECT_EQ(f.host.prompter.boxes[1].caption, QStringLiteral("Внимание !"));
            EXPECT_EQ(f.host.prompter.boxes[1].text, kLoadBegan);
            // The run has ended where the stage stood; the start page is shown.
            EXPECT_EQ(f.wizard->WizardState, kStateStartPosition);
            EXPECT_EQ(f.sim.PulseCount(), 1);
        } else {
            f.sim.SetSpeedUp(1);
            f.sim.RaiseBusyDuringMove(100, 400);
            EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Right, false));
            f.Pump();
            stoppedAtX = f.X();
            EXPECT_TRUE(f.wizard->KeyUp(WizardKey::Right, false));
        }
        EXPECT_GT(loads, 0);  // said on the status line while the load lasted
        for (int axis : {0, 1, 2}) EXPECT_EQ(f.sim.Report(axis).Running, 0);
        EXPECT_EQ(f.X(), stoppedAtX);
        EXPECT_FALSE(f.wizard->Screen.Loaded);  // the wizard came to rest once the load was over
        // Stopped within a few looks of the load's beginning, and nothing started during it.
        const std::vector<std::string> faults = w.MovesDuringLoads(150);
        EXPECT_TRUE(faults.empty()) << faults.front();
        const SimEvents events = SimEvents::Read(w.log);
        EXPECT_EQ(std::count_if(events.loads.begin(), events.loads.end(),
                                [](const SimEvents::Interval& l) { return !l.pulsed; }),
                  1);
    }
}

TEST(WizardLoad, TheRunWaitsForEveryAxisBeforeItsFirstPulse) {
    LoggedWizard w("[axisZ]\nSpeed=10000\n");
    WizardFixture& f = w.f;
    f.ToIndenterPrompt([&] { f.wizard->CountEdited(true, 1); });
    // The focus axis still on its way to the end of its travel when "Старт >" is pressed.
    ASSERT_TRUE(f.stage->MoveTo(2, 1000000));
    f.Next();
    EXPECT_EQ(f.wizard->WizardState, kStateObjectivePrompt);
    EXPECT_EQ(f.sim.PulseCount(), 1);
    const std::vector<std::string> faults = w.MovesDuringLoads();
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(WizardWaits, AMoveTheDriverRefusesIsNotStartedAndItsReasonIsShown) {
    const QString refused = QStringLiteral(
        "Контроллер оси X (№ 0) не принял движение: Move refused: the controller reports an error");
    WizardFixture f;
    f.ToIndenterPrompt([&] { f.wizard->OffsetEdited(true, 500); });
    f.sim.FailStarts(0, 1);
    f.Next();
    // The run stops before any pulse: the refused move is not waited for as if it had started.
    ASSERT_EQ(f.host.prompter.boxes.size(), 1);
    EXPECT_EQ(f.host.prompter.boxes[0].text, refused);
    EXPECT_EQ(f.wizard->WizardState, kStateStartPosition);
    EXPECT_EQ(f.sim.PulseCount(), 0);
    // A jog the driver refuses says so on the status line.
    EXPECT_TRUE(f.wizard->KeyDown(WizardKey::Right, false));
    EXPECT_EQ(f.wizard->Screen.Status, refused);
    EXPECT_FALSE(f.wizard->Screen.TimerOn);
    EXPECT_TRUE(f.wizard->KeyUp(WizardKey::Right, false));
}

// Both faults have to end in the same way: one box that names the axis, motors stopped, no pulse
// given and the start page shown.
TEST(WizardWaits, AnAxisThatDoesNotArriveOrCannotBeReadEndsTheWaitWithABox) {
    const struct {
        bool stall;  // otherwise its state reads fail
        const char* text;
    } cases[] = {
        {true, "Ось X не пришла на место за отведённое время.\nДвигатели остановлены."},
        {false,
         "Контроллер оси X (№ 0) не отвечает: State read failed: no answer from the controller\n"
         "Двигатели остановлены."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WizardFixture f;
        // A short margin keeps the test quick; it is also the lower bound for the elapsed time
        // checked below.
        f.stage->WaitMarginMs = 300;
        f.ToIndenterPrompt([&] { f.wizard->OffsetEdited(true, 2000); });
        f.onTick = [&] {
            // The fault is set once, on the first tick of the run, when the 2000 um offset move is
            // already under way.
            if (f.ticks != 1) return;
            if (c.stall)
                f.sim.SetStalled(0, 1);
            else
                f.sim.FailStateReads(0, 1);
        };
        QElapsedTimer clock;
        clock.start();
        f.Next();
        // The limit: twice the 2000 um at full speed (320 ms at the simulated 20 times) and the
        // margin, not a limit left over from an earlier move.
        EXPECT_GE(clock.elapsed(), 300);
        EXPECT_LT(clock.elapsed(), 5000);
        ASSERT_EQ(f.host.prompter.boxes.size(), 1);
        EXPECT_EQ(f.host.prompter.boxes[0].caption, QStringLiteral("Внимание !"));
        EXPECT_EQ(f.host.prompter.boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(f.wizard->WizardState, kStateStartPosition);
        EXPECT_EQ(f.sim.PulseCount(), 0);
        EXPECT_GE(f.sim.Report(0).Stops, 1);
        f.sim.SetStalled(0, 0);
        f.sim.FailStateReads(0, 0);
        EXPECT_EQ(f.sim.Report(0).Running, 0);
    }
}

// Without a readable position no destination can be worked out or trusted, so both kinds of move
// are refused and the reason is kept in LastRefusal.
TEST(WizardWaits, AMoveFromAnUnreadablePositionIsNotStarted) {
    WizardFixture f;
    f.sim.FailStateReads(0, 1);
    const int starts = f.sim.Report(0).Starts;
    EXPECT_FALSE(f.stage->MoveBy(0, 100));
    EXPECT_FALSE(f.stage->MoveTo(0, 100));
    // An axis whose state cannot be read counts as moving, which keeps callers waiting instead of
    // acting on a guess.
    EXPECT_TRUE(f.stage->IsMoving(0));
    EXPECT_EQ(f.sim.Report(0).Starts, starts);
    EXPECT_TRUE(f.stage->LastRefusal.startsWith(
        QStringLiteral("Контроллер оси X (№ 0) не отвечает: State read failed")));
}

// ApplyProgramme() takes all the typed fields together and returns nothing when they are accepted,
// or the refused field and its axis.
TEST(WizardEdits, TheProgrammeIsTakenAsShownAllOrNothing) {
    WizardFixture f;
    f.Next();  // parameters
    f.wizard->SetAxisChecked(false, true);
    ProgrammeTexts texts;
    texts.Offset[0] = "200";
    texts.Step[0] = "102";
    texts.Count[0] = "3";
    texts.Offset[1] = "6000";  // beyond the Y offset's range
    texts.Step[1] = "-52";
    texts.Count[1] = "2";
    const WizardSettings before = f.wizard->Settings;
    const std::optional<ProgrammeRefusal> refused = f.wizard->ApplyProgramme(texts);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->Field, ProgrammeField::Offset);
    EXPECT_FALSE(refused->XAxis);
    EXPECT_EQ(f.wizard->Settings.X.Length, before.X.Length);  // nothing taken
    // The X texts are valid by themselves and would have set 3 steps in place of the default 10,
    // so an unchanged count shows that a refusal on Y holds back X as well.
    EXPECT_EQ(f.wizard->Settings.X.Steps, before.X.Steps);

    // From "Старт >" a refused field brings the parameters page back.
    texts.Offset[1] = "-52";
    EXPECT_FALSE(f.wizard->ApplyProgramme(texts).has_value());
    EXPECT_EQ(f.wizard->Settings.X.Length, 100);  // rounded as a typed value is
    EXPECT_EQ(f.wizard->Settings.Y.Offset, -50);
    EXPECT_EQ(f.wizard->Settings.Y.Steps, 2);
    f.ToIndenterPrompt();
    ASSERT_EQ(f.wizard->WizardState, kStateIndenterPrompt);
    texts.Count[0].clear();
    ASSERT_TRUE(f.wizard->ApplyProgramme(texts).has_value());
    // The way back to the parameters page is a posted state, so it shows only after the messages
    // have been delivered.
    f.Pump();
    EXPECT_EQ(f.wizard->WizardState, kStateParameters);
    EXPECT_EQ(f.wizard->Screen.Page, 3);
}
