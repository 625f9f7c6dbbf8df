/*
 * Runs the stage controller against the simulated driver, from loading the library through axis
 * mapping and limits to moves, power switching and calibration. A test builds a SimulatedStage,
 * prepares the driver and Stage.ini, then opens the stage, since the controller count and the
 * settings are taken up while opening. It acts through the stage and checks the other end: the
 * driver's command log and its report for each axis. Several tests compare the log as exact text,
 * so they clear it just before the action, and the order of the commands is part of what they
 * check.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "simulatedstage.h"
#include "stagehealth.h"

namespace {

// Counts the lines of the driver's command log that start with `prefix`.
int Commands(const SimulatedStage& s, const std::string& prefix) {
    const std::string log = s.sim.Log();
    int count = 0;
    size_t at = 0;
    // The prefix is compared only at the start of a line. In "Stop 1\nGetMode 1\n" the prefix
    // "Stop" counts once. A last line without a newline is still counted, after which the loop
    // ends.
    while (at < log.size()) {
        const size_t end = log.find('\n', at);
        if (log.compare(at, prefix.size(), prefix) == 0) ++count;
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return count;
}

}  // namespace

TEST(DriverLoading, LoadResultNamesWhatIsMissing) {
    {
        SimulatedStage s(QString{});
        EXPECT_FALSE(s.stage->CreateController(1));
        EXPECT_EQ(s.stage->Standa->LoadResult, 32768);
        EXPECT_FALSE(s.stage->ReadStageConfig());
    }
    {
        SimulatedStage s(QString{});
        // A file with the driver's name that is no library gives the same LoadResult as no file at
        // all.
        s.folder.Write("libUSMCDLL.so", QByteArray("not a library at all\n"));
        EXPECT_FALSE(s.stage->CreateController(1));
        EXPECT_EQ(s.stage->Standa->LoadResult, 32768);
    }
    {
        SimulatedStage s;
        EXPECT_TRUE(s.stage->CreateController(1));
        EXPECT_EQ(s.stage->Standa->LoadResult, 0);
        EXPECT_EQ(s.stage->ModuleOwnerWindow, 1u);
    }
}

// Each missing entry point adds its own bit to LoadResult, and 4 + 2 + 1024 + 4096 = 5126.
// Creation reports failure, yet the loaded part stays in place, so the later calls must cope with
// the gaps.
TEST(DriverLoading, AnIncompleteDriverIsNeverCalledThroughAMissingEntryPoint) {
    SimulatedStage s(QStringLiteral(USMC_SIM_PARTIAL));
    EXPECT_FALSE(s.stage->CreateController(1));
    // USMC_GetState 4 + USMC_GetLastErr 2 + USMC_SaveParametersToFlash 1024 + USMC_GetEncoderState
    // 4096
    EXPECT_EQ(s.stage->Standa->LoadResult, 5126);
    EXPECT_EQ(s.stage->Standa->USMC_GetState, nullptr);
    // Whatever a caller does with it afterwards, nothing goes through the missing state read.
    ASSERT_TRUE(s.stage->ReadStageConfig());
    s.host.sleepScale = 0;
    EXPECT_TRUE(s.stage->IsMoving(0));  // a state that cannot be read is not "standing still"
    EXPECT_EQ(s.stage->PositionUm(0), 0.0);
    // PositionUm answers 0.0 for an unreadable axis, which looks like a real zero; TryPositionUm
    // is the call that tells the two apart.
    EXPECT_FALSE(s.stage->TryPositionUm(0).has_value());
    EXPECT_FALSE(s.stage->MoveBy(0, 10));  // from an unknown position nothing is started
    EXPECT_EQ(s.stage->LastRefusal,
              QStringLiteral("Контроллер оси X (№ 0) не отвечает: драйвер не сообщил причину"));
    // The axis reads as moving for as long as its state cannot be read, so this call also shows
    // that calibration returns instead of waiting for a standstill.
    s.stage->CalibrateStage();
    s.host.prompter.answers = {Prompter::No};
    EXPECT_FALSE(CheckControllers(*s.stage));  // a controller that cannot be read shows 0 V
    ASSERT_EQ(s.host.prompter.boxes.size(), 1);
    EXPECT_TRUE(
        s.host.prompter.boxes[0].text.startsWith(QStringLiteral("Низкое напряжение 0 Вольт")));
    s.stage->ReleaseController();
    EXPECT_EQ(s.stage->Standa, nullptr);
}

TEST(DriverLoading, AFailingInitialisationConfiguresNoAxis) {
    SimulatedStage s;
    s.sim.SetInitResult(7);
    // Creation still succeeds; the failed initialisation surfaces in ReadStageConfig, which leaves
    // every axis at 255, the mark for no controller.
    ASSERT_TRUE(s.stage->CreateController(1));
    EXPECT_FALSE(s.stage->ReadStageConfig());
    EXPECT_EQ(s.stage->DeviceX, 255);
    EXPECT_EQ(s.stage->DeviceY, 255);
    EXPECT_EQ(s.stage->DeviceZ, 255);
    EXPECT_FALSE(s.stage->AxisUsedX);
    s.stage->MoveTo(0, 100);
    s.stage->StopAll();
    s.stage->ReleaseController();
    EXPECT_EQ(s.sim.Log(), "Init\n");  // not even USMC_Close
}

// Controllers are given to X, Y and Z in that order, and at most three are used: a reported 255 is
// kept in ReportedDeviceCount while DeviceCount becomes 3.
TEST(AxisMapping, FollowsTheNumberOfControllersFound) {
    const struct {
        uint32_t reported;
        uint32_t used;
        uint8_t x, y, z;
    } cases[] = {
        {0, 0, 255, 255, 255}, {1, 1, 0, 255, 255}, {2, 2, 0, 1, 255},
        {3, 3, 0, 1, 2},       {255, 3, 0, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        SimulatedStage s;
        s.sim.SetDeviceCount(c.reported);
        ASSERT_TRUE(s.Open());
        EXPECT_EQ(s.stage->ReportedDeviceCount, c.reported);
        EXPECT_EQ(s.stage->DeviceCount, c.used);
        EXPECT_EQ(s.stage->DeviceX, c.x);
        EXPECT_EQ(s.stage->DeviceY, c.y);
        EXPECT_EQ(s.stage->DeviceZ, c.z);
        EXPECT_EQ(s.stage->AxisUsedX, c.x != 255);
        EXPECT_EQ(s.stage->AxisUsedY, c.y != 255);
        s.sim.ClearLog();
        s.stage->StopAll();
        EXPECT_EQ(Commands(s, "Stop"), static_cast<int>(c.used));
        s.stage->ReleaseController();
        // Close is sent once for the whole driver, not per controller, and not at all when none
        // was reported.
        EXPECT_EQ(Commands(s, "Close"), c.reported > 0 ? 1 : 0);
    }
}

TEST(AxisMapping, AnAbsentAxisDoesNothingAndReadsAsZeros) {
    SimulatedStage s;
    s.sim.SetDeviceCount(1);
    ASSERT_TRUE(s.Open());
    s.sim.ClearLog();
    // The device number 255 becomes controller -1, which the calls below must accept without
    // sending anything to the driver.
    const int y = StageController::Controller(s.stage->DeviceY);
    EXPECT_EQ(y, -1);
    s.stage->MoveTo(y, 100);
    s.stage->MoveBy(y, 100);
    s.stage->StopAxis(y);
    s.stage->SetPower(y, false);
    s.stage->InitAxisMode(y);
    EXPECT_FALSE(s.stage->IsMoving(y));
    EXPECT_EQ(s.stage->PositionUm(y), 0.0);
    EXPECT_FALSE(TriggerIndentation(*s.stage, y));
    EXPECT_EQ(s.sim.Log(), "");
    // Slot turns -1 into an index that can be used with AxisConfig, and the entry found there has
    // speed 0.
    EXPECT_EQ(s.stage->AxisConfig[StageController::Slot(y)].Speed, 0);
    EXPECT_EQ(s.stage->TravelMinY, 0);
    EXPECT_EQ(s.stage->TravelMaxY, 0);
}

TEST(StageConfig, TravelLimitsComeFromStageIni) {
    SimulatedStage s;
    s.WriteStageIni(
        "[axisX]\nTravel=300\nBacklash=150\n[axisY]\nTravel=50\n[Common]\nWaitBusy=250\n");
    const QByteArray before = s.folder.Read("Stage.ini");
    ASSERT_TRUE(s.Open());
    EXPECT_EQ(s.stage->AxisConfig[0].Travel, 44);
    // The range starts at the backlash and ends at the backlash plus the travel times 1000: 150 +
    // 44 * 1000 = 44150 for X, 200 + 50 * 1000 = 50200 for Y.
    EXPECT_EQ(s.stage->TravelMinX, 150);
    EXPECT_EQ(s.stage->TravelMaxX, 44150);
    EXPECT_EQ(s.stage->TravelMinY, 200);
    EXPECT_EQ(s.stage->TravelMaxY, 50200);
    EXPECT_EQ(s.stage->WaitBusy, 250);
    EXPECT_EQ(s.stage->PulseDuration, 1000);
    s.stage->ReleaseController();
    EXPECT_EQ(s.folder.Read("Stage.ini"), before);
}

TEST(StageConfig, WithoutStageIniTheWorkingRangeIsTheDefault) {
    SimulatedStage s;
    ASSERT_TRUE(s.Open());
    EXPECT_EQ(s.stage->TravelMinX, 200);
    EXPECT_EQ(s.stage->TravelMaxX, 25200);
    EXPECT_EQ(s.stage->TravelMinY, 200);
    EXPECT_EQ(s.stage->TravelMaxY, 25200);
    EXPECT_EQ(s.stage->AxisConfig[2].Speed, 0);
    EXPECT_FALSE(QFile::exists(s.folder.File("Stage.ini")));
}

// Destinations count eighths of a step whatever the divider: 1000 / 2.5 * 8 = 3200 on Y, although
// its divider is 4. The divider and the speed travel with each start as separate parameters.
TEST(Motion, MoveToSendsMicrostepsAtTheAxisSpeedAndDivider) {
    SimulatedStage s;
    s.WriteStageIni("[axisY]\nDivider=4\nStep=2,5\nSpeed=2000\n");
    ASSERT_TRUE(s.Open());
    s.stage->InitAxisMode(0);
    s.stage->InitAxisMode(1);
    const struct {
        int controller;
        double um;
        int32_t destination;
    } cases[] = {
        {0, 1000, 6400}, {0, 0.078125, 0}, {0, 0.234375, 2}, {1, 1000, 3200}, {1, -5, -16},
    };
    for (const auto& c : cases) {
        s.stage->MoveTo(c.controller, c.um);
        const UsmcSimAxisReport report = s.sim.Report(c.controller);
        EXPECT_EQ(report.LastDestination, c.destination) << c.um;
        EXPECT_EQ(report.LastDivider, c.controller == 0 ? 8 : 4);
        EXPECT_EQ(report.LastSlowStartStop, 1);
        EXPECT_FLOAT_EQ(report.LastSpeed, c.controller == 0 ? 5000.0f : 2000.0f);
        s.stage->StopAxis(c.controller);
    }
    // The buffer still holds the parameters of the last start on this controller; of the flags
    // checked, only the slow start and stop is set.
    const UsmcStartParameters& start = s.stage->StartBuffer[0];
    EXPECT_EQ(start.BacklashDirection, 0u);
    EXPECT_EQ(start.AutoBacklash, 0u);
    EXPECT_EQ(start.SlowStartStop, kUsmcTrue);
    EXPECT_EQ(start.WaitSyncInput, 0u);
    EXPECT_EQ(start.ResetSyncCounter, 0u);
    EXPECT_EQ(start.ForcedBacklash, 0u);
}

TEST(Motion, MoveByStartsFromThePresentPositionAndZeroSendsNothing) {
    SimulatedStage s;
    ASSERT_TRUE(s.Open());
    s.stage->InitAxisMode(0);
    const UsmcSimAxisReport before = s.sim.Report(0);
    s.stage->MoveBy(0, 0);
    const UsmcSimAxisReport unchanged = s.sim.Report(0);
    // A zero distance returns before the position is even read, so the count of state reads stays
    // the same too.
    EXPECT_EQ(unchanged.StateReads, before.StateReads);
    EXPECT_EQ(unchanged.Starts, before.Starts);

    s.stage->MoveBy(0, -100);
    // -100 / 1.25 * 8 = -640 microsteps, added to the position the axis had before the move.
    EXPECT_EQ(s.sim.Report(0).LastDestination, before.Position - 640);
    // The simulated motor runs on the driver's own clock, so polling alone sees the move end.
    while (s.stage->IsMoving(0)) {
    }
    EXPECT_EQ(s.sim.Report(0).Position, before.Position - 640);
    EXPECT_DOUBLE_EQ(s.stage->PositionUm(0), (before.Position - 640) / 8.0 * 1.25);
}

TEST(Motion, PowerIsSwitchedThroughTheModeAfterAStop) {
    SimulatedStage s;
    ASSERT_TRUE(s.Open());
    s.stage->InitAxisMode(1);
    s.stage->MoveBy(1, 5000);
    ASSERT_TRUE(s.stage->IsMoving(1));
    s.sim.ClearLog();
    s.host.sleeps.clear();
    s.stage->SetPower(1, false);
    // A moving axis is stopped before its mode is read and written back without power.
    EXPECT_EQ(s.sim.Log(), "Stop 1\nGetMode 1\nSetMode 1\n");
    EXPECT_EQ(s.host.sleeps, (std::vector<int>{100, 200}));
    EXPECT_EQ(s.stage->ModeBuffer[1].PowerOff, kUsmcTrue);
    EXPECT_FALSE(s.stage->IsMoving(1));
    EXPECT_EQ(s.sim.Report(1).Powered, 0);
    s.sim.ClearLog();
    s.stage->SetPowerAll(true);
    // Switching on sends no Stop, only a mode read and write for each of the three controllers.
    EXPECT_EQ(s.sim.Log(), "GetMode 0\nSetMode 0\nGetMode 1\nSetMode 1\nGetMode 2\nSetMode 2\n");
    EXPECT_EQ(s.sim.Report(1).Powered, 1);
}

TEST(Motion, InitAxisModeWritesTheModeWordsAndTheSpeed) {
    SimulatedStage s;
    s.WriteStageIni("[Common]\nInvertLimits=0\n[axisX]\nSpeed=1234\n");
    ASSERT_TRUE(s.Open());
    s.stage->InitAxisMode(0);
    UsmcMode mode{};
    // The mode is read back from the driver, so this checks what arrived there and not the
    // controller's own buffer.
    ASSERT_EQ(s.sim.GetMode(0, &mode), 0u);
    // Viewing the structure as 26 words of 32 bits checks each value at its place in the layout; a
    // failure prints the byte offset, such as 68 for word 17.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&mode);
    const uint32_t expected[26] = {kUsmcTrue, kUsmcTrue, 0, 0, 0, 0, 0, 0, kUsmcTrue,
                                   kUsmcTrue, 0,         0, 0, 0, 0, 0, 0, kUsmcTrue,
                                   0,         kUsmcTrue, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 26; ++i) EXPECT_EQ(words[i], expected[i]) << "offset " << i * 4;
    EXPECT_FLOAT_EQ(s.stage->AxisSpeed[0], 1234.0f);
}

TEST(Calibration, DrivesXAndYToTheirSwitchesAndZeroesThemTwice) {
    SimulatedStage s;
    s.host.sleepScale = 0.1;
    ASSERT_TRUE(s.Open());
    const UsmcSimAxisReport zBefore = s.sim.Report(2);
    s.stage->CalibrateStage();
    EXPECT_FALSE(s.stage->AbortRequested);
    for (int c : {0, 1}) {
        SCOPED_TRACE(c);
        const UsmcSimAxisReport report = s.sim.Report(c);
        // Physical is the place on the axis and Position the counter that zeroing resets, so both
        // are needed to show that the zero lies at the switch.
        EXPECT_EQ(report.Physical, 0);  // on the lower switch
        EXPECT_EQ(report.Limit1, 1);
        EXPECT_EQ(report.Position, 0);
        EXPECT_EQ(report.Zeroings, 2);
        EXPECT_EQ(report.Powered, 1);
        EXPECT_EQ(report.Running, 0);
        EXPECT_EQ(s.stage->PositionUm(c), 0.0);
    }
    // The focus axis is set up but neither moved nor zeroed.
    const UsmcSimAxisReport z = s.sim.Report(2);
    EXPECT_EQ(z.Starts, 0);
    EXPECT_EQ(z.Zeroings, 0);
    EXPECT_EQ(z.Position, zBefore.Position);
    EXPECT_EQ(z.ModeWrites, 1);
}

TEST(Calibration, WithOneControllerOnlyXMoves) {
    SimulatedStage s;
    s.host.sleepScale = 0.1;
    s.sim.SetDeviceCount(1);
    ASSERT_TRUE(s.Open());
    s.stage->CalibrateStage();
    EXPECT_EQ(s.sim.Report(0).Physical, 0);
    EXPECT_EQ(s.sim.Report(0).Zeroings, 2);
    EXPECT_EQ(s.sim.Report(1).Starts, 0);
    // The absent Y controller is not even asked for its state.
    EXPECT_EQ(s.sim.Report(1).StateReads, 0);
}

TEST(Calibration, AStopRequestStopsEveryMotorAndZeroesNothing) {
    SimulatedStage s;
    s.host.sleepScale = 0.1;
    s.sim.SetSpeedUp(1);  // slow enough for the axes still to be on their way
    ASSERT_TRUE(s.Open());
    // The request is raised after the first pause inside CalibrateStage, when the call is already
    // under way.
    s.host.onSleep = [&] { s.stage->AbortRequested = true; };
    s.stage->CalibrateStage();
    EXPECT_TRUE(s.stage->AbortRequested);
    for (int c : {0, 1}) {
        const UsmcSimAxisReport report = s.sim.Report(c);
        EXPECT_EQ(report.Running, 0);
        // Still above 0, so the axis was halted before it reached the lower switch.
        EXPECT_GT(report.Physical, 0);
        EXPECT_EQ(report.Zeroings, 0);
        EXPECT_GE(report.Stops, 1);
    }
}

TEST(Calibration, WithNoControllerThereIsNothingToDo) {
    SimulatedStage s;
    s.sim.SetDeviceCount(0);
    ASSERT_TRUE(s.Open());
    s.sim.ClearLog();
    s.stage->CalibrateStage();
    // With no controller to read, the health check passes.
    EXPECT_TRUE(CheckControllers(*s.stage));
    EXPECT_EQ(s.sim.Log(), "");
    EXPECT_TRUE(s.host.sleeps.empty());
}
