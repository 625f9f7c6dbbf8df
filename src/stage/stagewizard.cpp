/*
 * Leads the operator through a run of indentations on a motorised stage: start position,
 * programme, limit check, the run itself, then inspection by hand or an automatic traverse. A
 * click or a finished action picks the next WizardState, ShowState builds its page, and states
 * that move the stage hand a queue of steps to Begin. Tick advances that StageScript a look at a
 * time and passes its end to EndAction, while the last step of a successful action names the
 * following state through GoToState. Settings holds the programme and Screen what the view draws.
 * Run must have recorded RunStartX and RunStartY before anything returns to a point, inspects or
 * traverses, since those targets are computed from them.
 */
#include "stagewizard.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "appfolder.h"
#include "stagecontroller.h"
#include "stagehealth.h"
#include "stagescript.h"

namespace {

// Truncates rather than rounds, and holds the result within 0 to 100: 333 of 1000 gives 33, 1500
// of 1000 gives 100. A full speed of zero gives 0 instead of a division by zero.
int WholePercent(double speed, double full) {
    if (!(full != 0)) return 0;
    const double percent = std::trunc(speed / full * 100);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

}  // namespace

StageWizard::StageWizard(StageController& stage, WizardView& view) : stage_(stage), view_(view) {}

// The order matters: the settings are read before the axis ends, which depend on Codir, and the
// check boxes are enabled before ApplyAxisChecks combines them with the stored choices.
void StageWizard::Open() {
    // GoToState ignores requests while this flag is set, so a stop left standing would keep the
    // first page from being asked for.
    stage_.AbortRequested = false;
    stage_.SetPowerAll(true);
    const StageIni ini = StageIni::Load(AppFile(stage_.AppFolder, kStageIniName));
    Settings = ReadWizardSettings(ini);
    ReadTraverseSettings(ini);
    Screen.XCheckEnabled = stage_.DeviceX != StageController::kAbsent;
    Screen.YCheckEnabled = stage_.DeviceY != StageController::kAbsent;
    EndsX = EndsOf(stage_.TravelMinX, stage_.TravelMaxX, Settings.X.Codir);
    EndsY = EndsOf(stage_.TravelMinY, stage_.TravelMaxY, Settings.Y.Codir);
    ApplyAxisChecks();
    const int32_t zSpeed =
        stage_.AxisConfig[StageController::Slot(StageController::Controller(stage_.DeviceZ))].Speed;
    // The stored focus speed becomes a whole percentage of the axis's configured speed: 500 of
    // 2000 puts the slider at 25. Close does the reverse, and both leave the value alone when the
    // configured speed is zero.
    if (zSpeed != 0)
        Screen.SliderZ = static_cast<int>(
            std::clamp(std::trunc(double(Settings.FocusSpeed) / zSpeed * 100), 0.0, 100.0));
    GoToState(kStateStartPosition);
    UpdateLoad();
}

// Ends whatever is under way without waiting for it, then stores the settings; the result is that
// of the save. From the first line on, GoToState changes nothing and CanClose answers true.
FileStatus StageWizard::Close() {
    stopRequested_ = true;
    script_.reset();
    // Dropping the script bypasses EndAction, so a series opened by BeginSeries has to be closed
    // here.
    if (traverseActive_) {
        // The window goes with the traverse under way: what was measured still makes the profile.
        traverseActive_ = false;
        if (measurer_) measurer_->EndSeries(true);
    }
    // Nothing will advance a pulse once the window has gone: it ends now.
    stage_.EndTesterPulse();
    stage_.SetPowerAll(false);
    const int32_t zSpeed =
        stage_.AxisConfig[StageController::Slot(StageController::Controller(stage_.DeviceZ))].Speed;
    // Without a focus speed the slider means nothing: the stored value is kept.
    if (zSpeed != 0)
        Settings.FocusSpeed =
            static_cast<int32_t>(RoundEven(double(zSpeed) * Screen.SliderZ / 100.0));
    const QString path = AppFile(stage_.AppFolder, kStageIniName);
    // The settings are written over a fresh load of the file, not over the copy read in Open.
    StageIni ini = StageIni::Load(path);
    WriteWizardSettings(ini, Settings);
    return ini.Save(path);
}

bool StageWizard::CanClose() const { return stopRequested_ || stage_.AbortRequested; }

// The wizard's own stop and the stage's abort flag count alike. A wish to go back to the start
// page is deliberately not part of this: it ends an action, but the wizard goes on.
bool StageWizard::StopWanted() const { return stopRequested_ || stage_.AbortRequested; }

// Sets the state and leaves the showing to the view's posted call. Script steps call this while
// their script is still running; showing the state directly could let its Begin replace, and so
// destroy, the script whose step has not yet returned.
void StageWizard::GoToState(uint8_t state) {
    if (StopWanted()) return;
    WizardState = state;
    view_.PostKeepDoing();
}

// Buttons and focus controls come from the state's table row first, then the state's own method
// runs and may override them. A state outside the known range leaves the screen as it is.
void StageWizard::ShowState() {
    if (WizardState < kStateCalibrate || WizardState > kStateTraverse) return;
    const WizardStateRow row = StateRow(WizardState);
    SetNavButtons(row.prev, row.next);
    Screen.FocusEnabled = row.focus && stage_.DeviceZ != StageController::kAbsent;
    switch (WizardState) {
        case kStateCalibrate:
            Calibrate();
            break;
        case kStateStartPosition:
            StartPosition();
            break;
        case kStateParameters:
            Parameters();
            break;
        case kStateLimitCheck:
            LimitCheck();
            break;
        case kStateMatrixPreview:
            MatrixPreview();
            break;
        case kStateIndenterPrompt:
            IndenterPrompt();
            break;
        case kStateRunning:
            Run();
            break;
        case kStateObjectivePrompt:
            ObjectivePrompt();
            break;
        case kStateInspect:
            Inspect();
            break;
        case kStateNextPoint:
            NextPoint();
            break;
        case kStateFinished:
            Finished();
            break;
        case kStateTraverse:
            Traverse();
            break;
        default:
            break;
    }
}

// The objective prompt has two ways onward: the automatic traverse when it is chosen and a
// measurer is there, otherwise the ordinary next state, which leads to inspection by hand.
void StageWizard::NextClick() {
    if (WizardState == kStateObjectivePrompt && AutoMeasure && measurer_) {
        WizardState = kStateTraverse;
        ShowState();
        return;
    }
    WizardState = StateAfterNext(WizardState);
    ShowState();
}

// While a script runs, only a flag is set. The stop condition from Begin sees it at the next look;
// a traverse replaces that condition and reads the flag between points instead. EndAction then
// shows the start page.
void StageWizard::PrevClick() {
    if (script_) {
        // "< Начало" during an action: the action stops at its next step, once the tester (if it
        // is loaded) has let go, and the start page follows.
        homeRequested_ = true;
        return;
    }
    WizardState = StateAfterPrev(WizardState);
    ShowState();
}

// Starts an action: `build` appends the first steps, and steps may append more as they run. A
// script still held is replaced, so callers begin one only when none is under way.
void StageWizard::Begin(const std::function<void(StageScript&)>& build) {
    script_ = std::make_unique<StageScript>(stage_);
    script_->StopWhen([this] { return StopWanted() || homeRequested_; });
    // A request left from an earlier action would stop this one at its first look, so it is
    // cleared before the first Tick.
    homeRequested_ = false;
    build(*script_);
    view_.SetTicking(true);
    // The first look is taken at once, without waiting for the timer. Inside a running Tick this
    // call returns immediately and the timer takes over.
    Tick();
}

// Looks are needed for a script, for a tester load and for a jogged axis. Tick switches the timer
// off once none of these holds, so code that starts a motor outside a script must call SetTicking
// again, as JogPress does.
bool StageWizard::Ticking() const {
    return script_ != nullptr || stage_.LoadPending() || stage_.AnyAxisMayRun();
}

// Brings the load flag and the status line up to date. It runs at each look, so the view is
// refreshed only when one of the two has changed.
void StageWizard::UpdateLoad() {
    const StageController::TesterLine line = stage_.ReadTesterLine();
    // A line that cannot be read counts as loaded, just as a busy one does; only the text differs.
    const bool loaded = line != StageController::TesterLine::Free;
    const QString loading = QStringLiteral("Идёт нагружение…");
    const QString unread = QStringLiteral("Линия тестера не читается: стол не двигается.");
    const QString holding = line == StageController::TesterLine::Unreadable ? unread : loading;
    QString status = Screen.Status;
    // While loaded, an empty status or one of the two texts above is replaced, but another
    // message, such as a refusal, stays. The first look that finds the line free then clears it,
    // whichever text it was.
    if (loaded)
        status = Screen.Status.isEmpty() || Screen.Status == loading || Screen.Status == unread
                     ? holding
                     : Screen.Status;
    else if (Screen.Loaded)
        status.clear();  // the load is over: a refusal because of it no longer holds
    if (loaded != Screen.Loaded || status != Screen.Status) {
        Screen.Loaded = loaded;
        Screen.Status = status;
        view_.Refresh();
    }
}

// One look, driven by the timer. With a script it advances the action; without one it watches for
// a load beginning under a jog.
void StageWizard::Tick() {
    if (inTick_) return;  // a box of a step is open
    inTick_ = true;
    if (script_) {
        const StageScript::Status status = script_->Advance();
        if (status != StageScript::Status::Running) {
            // The script is taken out of script_ first, so EndAction and whatever it shows see no
            // action running. The local owner keeps the failure text alive until EndAction
            // returns.
            const std::unique_ptr<StageScript> ended = std::move(script_);
            EndAction(status, ended->Failure());
        }
    } else if (stage_.StopIfLoadBegins()) {
        // A jog under a load the tester began by itself.
        jogging_ = 0;
        // The jog is forgotten along with its timer, so a later StopJogs finds nothing to release.
        // The reason goes to the status line, where UpdateLoad below leaves it standing during the
        // load unless it is one of its own texts.
        Screen.TimerOn = false;
        Screen.Status = stage_.LastRefusal;
        view_.Refresh();
    }
    UpdateLoad();
    // Asked last, because the action may have ended or the load may have gone during this look.
    view_.SetTicking(Ticking());
    inTick_ = false;
}

// Reached for a finished, a stopped and a failed action alike. A finished one usually needs
// nothing here, since its last step has already called GoToState.
void StageWizard::EndAction(StageScript::Status status, const QString& failure) {
    // EndTraverse clears this flag, so the branch is taken only when the traverse did not get that
    // far. Passing true marks the series as cut short.
    if (traverseActive_) {
        // Stopped before its end: what was measured stays stored and makes the profile.
        traverseActive_ = false;
        PointInProgress = false;
        if (measurer_) measurer_->EndSeries(true);
        view_.RepaintMatrix();
    }
    // No message is shown for a failure once the wizard itself is being stopped. Otherwise, after
    // the operator has closed the box, a failure leads to the start page by the same path as a
    // request to go back.
    if (status == StageScript::Status::Failed && !StopWanted()) {
        // A failure under a load stays on the status line until the tester lets go.
        if (stage_.LoadPending()) Screen.Status = failure;
        ShowModuleMessage(stage_.Host, stage_.ModuleOwnerWindow, QStringLiteral("Внимание !"),
                          failure, Prompter::Ok);
        homeRequested_ = true;
    }
    // Replaces any state the last step may have set just before the request was noticed.
    if (homeRequested_ && !StopWanted()) {
        homeRequested_ = false;
        WizardState = kStateStartPosition;
        ShowState();
    }
    homeRequested_ = false;
}

// An empty caption means that the button has no use in this state, and disables it.
void StageWizard::SetNavButtons(const QString& prev, const QString& next) {
    Screen.PrevCaption = prev;
    Screen.PrevEnabled = !prev.isEmpty();
    Screen.NextCaption = next;
    Screen.NextEnabled = !next.isEmpty();
    view_.Refresh();
}

void StageWizard::ShowPage(int page) {
    // KeyUp ignores keys outside the start and inspect states, so a key released after the page
    // has changed would no longer stop its axis. The jog therefore has to end here.
    if (page != Screen.Page) StopJogs();  // a jog never goes on over another page
    Screen.Page = page;
    view_.Refresh();
}

void StageWizard::SetAxisChecked(bool xAxis, bool checked) {
    (xAxis ? Settings.X : Settings.Y).Used = checked;
    ApplyAxisChecks();
    view_.Refresh();
}

// An axis takes part only if it is present and ticked. The tick in Settings is left untouched for
// an absent axis, so the stored choice is not lost. With neither axis in use there is nothing to
// go on with.
void StageWizard::ApplyAxisChecks() {
    stage_.AxisUsedX = Screen.XCheckEnabled && Settings.X.Used;
    stage_.AxisUsedY = Screen.YCheckEnabled && Settings.Y.Used;
    Screen.NextEnabled = stage_.AxisUsedX || stage_.AxisUsedY;
}

// Rounded first and limited afterwards, so the stored Y offset stays within the limit whatever the
// rounding gives. X is not limited here; LimitCheck compares both axes with their travel later.
void StageWizard::OffsetEdited(bool xAxis, double um) {
    double value = RoundToFiveUm(um, false);
    if (!xAxis) value = std::clamp(value, -kYOffsetLimitUm, kYOffsetLimitUm);
    (xAxis ? Settings.X : Settings.Y).Offset = value;
}

void StageWizard::StepEdited(bool xAxis, double um) {
    (xAxis ? Settings.X : Settings.Y).Length = RoundToFiveUm(um, true);
}

void StageWizard::CountEdited(bool xAxis, int32_t count) {
    (xAxis ? Settings.X : Settings.Y).Steps = std::clamp(count, kMinSteps, kMaxSteps);
}

// Takes the programme as typed, all or nothing. The first unreadable field, X before Y and offset
// before step before count, is returned with its error, and the parameters page is shown again if
// another state was current. No value means success.
std::optional<ProgrammeRefusal> StageWizard::ApplyProgramme(const ProgrammeTexts& texts) {
    const ProgrammeField kinds[] = {ProgrammeField::Offset, ProgrammeField::Step,
                                    ProgrammeField::Count};
    double values[2][3] = {};
    for (int axis = 0; axis < 2; ++axis) {
        // Fields of an unused axis are not even read, so bad text there cannot hold up the
        // programme, and that axis keeps its earlier settings.
        if (!(axis == 0 ? stage_.AxisUsedX : stage_.AxisUsedY)) continue;
        const QString* shown[] = {&texts.Offset[axis], &texts.Step[axis], &texts.Count[axis]};
        for (int f = 0; f < 3; ++f) {
            const FieldValue read = ReadProgrammeField(*shown[f], kinds[f], axis == 0);
            if (!read.ok) {
                if (WizardState != kStateParameters) {
                    WizardState = kStateParameters;
                    ShowState();
                }
                return ProgrammeRefusal{kinds[f], axis == 0, read.error};
            }
            values[axis][f] = read.value;
        }
    }
    // Values are stored only after every field in use has been read, so a refusal on Y does not
    // leave X half changed.
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? stage_.AxisUsedX : stage_.AxisUsedY)) continue;
        OffsetEdited(axis == 0, values[axis][0]);
        StepEdited(axis == 0, values[axis][1]);
        CountEdited(axis == 0, static_cast<int32_t>(values[axis][2]));
    }
    return std::nullopt;
}

// Mind the argument order: z, y, x. X and Y share one slider, whose position follows from X alone.
void StageWizard::SetSpeeds(float z, float y, float x) {
    using S = StageController;
    stage_.AxisSpeed[S::Slot(S::Controller(stage_.DeviceX))] = x;
    stage_.AxisSpeed[S::Slot(S::Controller(stage_.DeviceY))] = y;
    stage_.AxisSpeed[S::Slot(S::Controller(stage_.DeviceZ))] = z;
    const int position =
        WholePercent(x, stage_.AxisConfig[S::Slot(S::Controller(stage_.DeviceX))].Speed);
    // Moving the slider recomputes both X and Y from the whole percentage: 333 of 1000 gives
    // position 33, and the speed becomes 330. If the slider already stands there, the exact speeds
    // above remain.
    if (position != Screen.SliderXY) SliderXYChanged(position);
}

// Sets the X and Y speeds as the same percentage of each axis's own full speed, and remembers X's
// result in Settings.
void StageWizard::SliderXYChanged(int position) {
    using S = StageController;
    Screen.SliderXY = std::clamp(position, 0, 100);
    const int x = S::Slot(S::Controller(stage_.DeviceX));
    const int y = S::Slot(S::Controller(stage_.DeviceY));
    // Integer product, then division.
    const auto percent = [&](int slot) {
        // The 64-bit product cannot overflow, and the division drops the fraction: 333 at 50
        // percent is 16650 / 100, giving 166.
        return static_cast<float>(int64_t(stage_.AxisConfig[slot].Speed) * Screen.SliderXY / 100);
    };
    stage_.AxisSpeed[x] = percent(x);
    stage_.AxisSpeed[y] = percent(y);
    // Inspection has its own slow speed; in the other states the slider changes the high one.
    if (WizardState == kStateInspect)
        Settings.LowSpeed = stage_.AxisSpeed[x];
    else
        Settings.HighSpeed = stage_.AxisSpeed[x];
    view_.Refresh();
}

// The new speed applies at once but is not put into Settings here; Close derives FocusSpeed from
// the slider.
void StageWizard::SliderZChanged(int position) {
    using S = StageController;
    Screen.SliderZ = std::clamp(position, 0, 100);
    const int z = S::Slot(S::Controller(stage_.DeviceZ));
    stage_.AxisSpeed[z] =
        static_cast<float>(int64_t(stage_.AxisConfig[z].Speed) * Screen.SliderZ / 100);
    view_.Refresh();
}

// The controller's position is turned into the operator's coordinate, which depends on the axis
// ends and direction, and rounded to whole micrometres.
void StageWizard::ShowPositions(bool showX, bool showY) {
    using S = StageController;
    const auto text = [&](const char* name, uint8_t device, const AxisEnds& ends, int8_t codir) {
        const double user = UserCoordinate(stage_.PositionUm(S::Controller(device)), ends, codir);
        return QLatin1String(name) + QStringLiteral("=") + QString::number(RoundEven(user)) +
               QStringLiteral("мкм");
    };
    if (showX) Screen.LabelStepX = text("X", stage_.DeviceX, EndsX, Settings.X.Codir);
    if (showY) Screen.LabelStepY = text("Y", stage_.DeviceY, EndsY, Settings.Y.Codir);
    view_.Refresh();
}

// Z is waited for as well, even where only X and Y were moved, so a focus axis still running holds
// the next step back too.
std::vector<int> StageWizard::AllAxes() const {
    using S = StageController;
    return {S::Controller(stage_.DeviceX), S::Controller(stage_.DeviceY),
            S::Controller(stage_.DeviceZ)};
}

// Undoes the offset move made at the start of Run. From a start point of 1000 with offset 200 and
// Codir -1 the first indentation lies at 800, and 800 - 200 * -1 gives 1000 again. It appends only
// the moves; the caller must append the wait.
void StageWizard::AppendReturnToStartPoint(StageScript& script) {
    using S = StageController;
    if (stage_.AxisUsedX)
        script.MoveTo(S::Controller(stage_.DeviceX),
                      RunStartX - Settings.X.Offset * Settings.X.Codir);
    if (stage_.AxisUsedY)
        script.MoveTo(S::Controller(stage_.DeviceY),
                      RunStartY - Settings.Y.Offset * Settings.Y.Codir);
}

// The change of state is the last step, so it happens only after calibration and centring have
// both succeeded. A failure reaches the same page through EndAction, after its message.
void StageWizard::Calibrate() {
    ShowPage(1);
    Begin([this](StageScript& script) {
        AppendCalibration(script, stage_);
        AppendCentring(script, stage_);
        script.Do([this] { GoToState(kStateStartPosition); });
    });
}

void StageWizard::StartPosition() {
    // Leftovers of an earlier traverse are dropped, or NextPoint would go on through its list of
    // refused points.
    inspectingRefused_ = false;
    refusedToInspect_.clear();
    Tally.Reset(0, 0);
    SetSpeeds(Settings.HighSpeed, Settings.HighSpeed, Settings.HighSpeed);
    Screen.ArrowsXEnabled = stage_.DeviceX != StageController::kAbsent;
    Screen.ArrowsYEnabled = stage_.DeviceY != StageController::kAbsent;
    Screen.StepXVisible = Screen.ArrowsXEnabled;
    Screen.StepYVisible = Screen.ArrowsYEnabled;
    ShowPositions(Screen.StepXVisible, Screen.StepYVisible);
    Screen.LabelTopCursors = QStringLiteral("Установите начальную позицию на шлифе");
    ShowPage(2);
}

void StageWizard::Parameters() {
    // ShowState has enabled the button from its caption alone; a programme needs at least one axis
    // in use.
    Screen.NextEnabled = stage_.AxisUsedX || stage_.AxisUsedY;
    ShowPage(3);
}

// Checks the programme from the present position, before anything moves. An axis not in use goes
// in with only its flag set. When there is nothing to report no page is shown, and the wizard
// passes straight on to the matrix preview.
void StageWizard::LimitCheck() {
    using S = StageController;
    Screen.PanelBottomVisible = true;
    Screen.LabelOutCentred = false;
    AxisLimitInput x, y;
    x.used = stage_.AxisUsedX;
    if (x.used) {
        x = {true,
             Settings.X,
             stage_.PositionUm(S::Controller(stage_.DeviceX)),
             stage_.TravelMinX,
             stage_.TravelMaxX,
             EndsX};
    }
    y.used = stage_.AxisUsedY;
    if (y.used) {
        y = {true,
             Settings.Y,
             stage_.PositionUm(S::Controller(stage_.DeviceY)),
             stage_.TravelMinY,
             stage_.TravelMaxY,
             EndsY};
    }
    Screen.LabelOut = LimitNotice(x, y);
    if (!Screen.LabelOut.isEmpty()) {
        ShowPage(5);
        return;
    }
    GoToState(kStateMatrixPreview);
}

void StageWizard::MatrixPreview() {
    CurrentColumn = CurrentRow = 1;
    PointInProgress = true;
    Screen.LabelGoing =
        QStringLiteral("Убедитесь в правильности задания\nотступов и матрицы отпечатков");
    Screen.LabelGoingPoints = 10;
    ShowPage(6);
}

// This page is shared with the limit check and the objective prompt, so each of the three sets the
// bottom panel and the centring itself instead of relying on what the previous one left.
void StageWizard::IndenterPrompt() {
    Screen.LabelOut =
        QStringLiteral("На микротвердомере установите\nиндентор в положение нанесения\nотпечатков");
    Screen.LabelOutCentred = true;
    Screen.PanelBottomVisible = false;
    ShowPage(5);
}

// Moves by the offsets to the first indentation, records where that is, and then lets AppendPoint
// carry the run from point to point.
void StageWizard::Run() {
    using S = StageController;
    const int x = S::Controller(stage_.DeviceX);
    const int y = S::Controller(stage_.DeviceY);
    CurrentColumn = CurrentRow = 1;
    Tally.Reset(0, 0);
    Screen.LabelGoing = QStringLiteral("Идёт выполнение программы");
    Screen.LabelGoingPoints = 12;
    ShowPage(6);
    SetSpeeds(float(stage_.AxisConfig[2].Speed), float(stage_.AxisConfig[1].Speed),
              float(stage_.AxisConfig[0].Speed));
    // An axis not in use counts as a single point: 4 by 3 makes 12 points, and X alone with 4
    // steps makes 4.
    pointsX_ = stage_.AxisUsedX ? Settings.X.Steps : 1;
    pointsY_ = stage_.AxisUsedY ? Settings.Y.Steps : 1;
    Screen.Progress = QStringLiteral("0 из %1").arg(pointsX_ * pointsY_);
    Begin([this, x, y](StageScript& script) {
        if (stage_.AxisUsedX) script.MoveBy(x, Settings.X.Offset * Settings.X.Codir);
        if (stage_.AxisUsedY) script.MoveBy(y, Settings.Y.Offset * Settings.Y.Codir);
        script.WaitForAxes(AllAxes(), 400);
        // The position is read inside a step because it is valid only after the wait before it.
        // This step is the last in the queue, so the point appended here follows directly.
        script.Do([this, &script, x, y] {
            const std::optional<double> startX = stage_.TryPositionUm(x);
            const std::optional<double> startY = stage_.TryPositionUm(y);
            if (!startX || !startY) {
                // Without the first indentation's position no return move can be computed.
                script.Fail(QStringLiteral("Контроллер оси %1 не отвечает: %2")
                                .arg(S::AxisName(startX ? y : x), stage_.DriverError()));
                return;
            }
            // These two positions are the origin for row returns, inspection, the traverse and the
            // way back to the start point.
            RunStartX = *startX;
            RunStartY = *startY;
            AppendPoint(script, 1, 1);
        });
    });
}

// One point of the run: the indentation, then the move to the next point, which is appended once
// this one is over.
void StageWizard::AppendPoint(StageScript& script, int row, int column) {
    using S = StageController;
    const int x = S::Controller(stage_.DeviceX);
    const int y = S::Controller(stage_.DeviceY);
    // The point is marked and drawn as under way before the tester is triggered, so the picture
    // matches what the stage is doing.
    script.Do([this, row, column] {
        CurrentColumn = column;
        CurrentRow = row;
        PointInProgress = true;
        view_.RepaintMatrix();
    });
    // The continuation is chosen only when the tester's outcome is known: back to the start point,
    // stay in place, or go on. As nothing is queued beyond this point, the first two have no later
    // moves to cancel.
    AppendTrigger(script, stage_, x, [this, &script, row, column, x, y](TesterOutcome outcome) {
        if (outcome == TesterOutcome::Return) {
            // Back to the start point the operator set; then the indenter prompt again.
            AppendReturnToStartPoint(script);
            script.WaitForAxes(AllAxes(), 400);
            script.Do([this] { GoToState(kStateIndenterPrompt); });
            return;
        }
        if (outcome == TesterOutcome::Stay) {
            // The operator stopped waiting for a tester that is still busy: the run ends here and
            // the stage stays over the indentation.
            script.Do([this] { GoToState(kStateIndenterPrompt); });
            return;
        }
        script.Do([this, row, column] {
            PointInProgress = false;
            // Points are counted row by row: with 4 columns and 3 rows, row 2 column 3 is (2 - 1)
            // * 4 + 3, shown as 7 of 12.
            Screen.Progress = QStringLiteral("%1 из %2")
                                  .arg((row - 1) * pointsX_ + column)
                                  .arg(pointsX_ * pointsY_);
            view_.Refresh();
            view_.RepaintMatrix();
        });
        // The next point is appended by a step behind the wait, so no indentation is triggered
        // before the axes stand still.
        if (column < pointsX_) {
            script.MoveBy(x, Settings.X.Length * Settings.X.Codir);
            script.WaitForAxes(AllAxes(), 400);
            script.Do([this, &script, row, column] { AppendPoint(script, row, column + 1); });
            return;
        }
        // At the end of a row X goes back to the recorded position, not by the sum of its steps.
        // The Y step is queued right behind it, and one wait covers both moves.
        script.MoveTo(x, RunStartX);
        if (row < pointsY_) {
            script.MoveBy(y, Settings.Y.Length * Settings.Y.Codir);
            script.WaitForAxes(AllAxes(), 400);
            script.Do([this, &script, row] { AppendPoint(script, row + 1, 1); });
            return;
        }
        script.WaitForAxes(AllAxes(), 400);
        // Back to the first indentation.
        script.MoveTo(x, RunStartX);
        script.MoveTo(y, RunStartY);
        script.WaitForAxes(AllAxes(), 400);
        script.Do([this] { GoToState(kStateObjectivePrompt); });
    });
}

void StageWizard::ObjectivePrompt() {
    Screen.PanelBottomVisible = false;
    Screen.LabelOut = QStringLiteral("На микротвердомере установите\nобъектив в рабочее положение");
    Screen.LabelOutCentred = true;
    // The run has brought the stage back over the first indentation, and inspection counts on from
    // there.
    CurrentColumn = CurrentRow = 1;
    ShowPage(5);
}

// The two position labels now carry the column and row of the point instead of coordinates.
void StageWizard::Inspect() {
    SetSpeeds(Settings.LowSpeed, Settings.LowSpeed, Settings.LowSpeed);
    Screen.LabelStepX = QStringLiteral("Шаг X = ") + QString::number(CurrentColumn);
    Screen.LabelStepY = QStringLiteral("Шаг Y = ") + QString::number(CurrentRow);
    Screen.StepXVisible = Screen.StepYVisible = true;
    Screen.LabelTopCursors = QStringLiteral(
        "В мастере съёмки сохраните изображение\n(можно уточнить положение отпечатка)");
    ShowPage(2);
}

// Moves from one inspected point to the next at high speed, in one of two ways: through the list
// of points a traverse refused, or through the whole matrix in the order of the run. When none is
// left, both return to the start point and finish.
void StageWizard::NextPoint() {
    using S = StageController;
    const int x = S::Controller(stage_.DeviceX);
    const int y = S::Controller(stage_.DeviceY);
    SetSpeeds(Settings.HighSpeed, Settings.HighSpeed, Settings.HighSpeed);
    ShowPage(9);
    if (inspectingRefused_) {
        // After a traverse only the refused points are inspected, in the order of the series.
        Begin([this](StageScript& script) {
            if (refusedToInspect_.empty()) {
                inspectingRefused_ = false;
                AppendReturnToStartPoint(script);
                script.WaitForAxes(AllAxes(), 400);
                script.Do([this] { GoToState(kStateFinished); });
                return;
            }
            // Each point is taken off the list as its move is queued, so the empty list is what
            // ends the inspection at a later click.
            const auto [column, row] = refusedToInspect_.front();
            refusedToInspect_.erase(refusedToInspect_.begin());
            AppendMoveToCell(script, column, row, 400);
            script.Do([this, column, row] {
                CurrentColumn = column;
                CurrentRow = row;
                GoToState(kStateInspect);
            });
        });
        return;
    }
    // An axis not in use never has points left, whatever its stored step count. In a matrix of 3
    // by 2, points remain until column 3 of row 2.
    const bool remain = (Settings.X.Steps != CurrentColumn && stage_.AxisUsedX) ||
                        (Settings.Y.Steps != CurrentRow && stage_.AxisUsedY);
    Begin([this, remain, x, y](StageScript& script) {
        if (!remain) {
            AppendReturnToStartPoint(script);
            script.WaitForAxes(AllAxes(), 400);
            script.Do([this] { GoToState(kStateFinished); });
            return;
        }
        // This step is relative, whereas AppendMoveToCell computes each cell from the first
        // indentation.
        if (stage_.AxisUsedX && CurrentColumn < Settings.X.Steps) {
            script.MoveBy(x, Settings.X.Length * Settings.X.Codir);
            script.WaitForAxes(AllAxes(), 400);
            // The column is counted on only after the axes have come to rest, so an action stopped
            // on the way still names the point it left.
            script.Do([this] {
                ++CurrentColumn;
                GoToState(kStateInspect);
            });
            return;
        }
        // The row is used up: with 3 columns, (3, 1) is followed by (1, 2). X returns to its
        // recorded start while Y takes one step.
        if (stage_.AxisUsedX) script.MoveTo(x, RunStartX);
        if (stage_.AxisUsedY) script.MoveBy(y, Settings.Y.Length * Settings.Y.Codir);
        script.WaitForAxes(AllAxes(), 400);
        script.Do([this] {
            CurrentColumn = 1;
            ++CurrentRow;
            GoToState(kStateInspect);
        });
    });
}

void StageWizard::Finished() { ShowPage(10); }

// A jog is one long move that JogRelease cuts short. X and Y head for the end of their travel, so
// a button held down cannot send them past it.
void StageWizard::JogPress(JogButton button) {
    using S = StageController;
    const int x = S::Controller(stage_.DeviceX);
    const int y = S::Controller(stage_.DeviceY);
    const int z = S::Controller(stage_.DeviceZ);
    bool started = true;
    int axis = x;
    switch (button) {
        case JogButton::Left:
            started = stage_.MoveTo(x, EndsX.Origin);
            break;
        case JogButton::Right:
            started = stage_.MoveTo(x, EndsX.FarEnd);
            break;
        case JogButton::Up:
            started = stage_.MoveTo(axis = y, EndsY.FarEnd);
            break;
        case JogButton::Down:
            started = stage_.MoveTo(axis = y, EndsY.Origin);
            break;
        case JogButton::FocusUp:
            // No ends are kept for Z in this class, so it gets a far target and runs until it is
            // released or stopped.
            started = stage_.MoveTo(axis = z, -1000000);
            break;
        case JogButton::FocusDown:
            started = stage_.MoveTo(axis = z, 1000000);
            break;
    }
    // An absent axis also starts nothing but is not reported as a refusal. A refused jog gets no
    // bit in jogging_, so there is nothing to release for it later.
    if (!started && stage_.Present(axis)) {
        // Refused: the tester is loaded, or the controller does not answer.
        Screen.Status = stage_.LastRefusal;
        view_.Refresh();
        UpdateLoad();
        view_.SetTicking(Ticking());
        return;
    }
    // One bit per button, at the position of its enum value; StopJogs uses the bits to find what
    // is still held.
    jogging_ |= 1u << static_cast<unsigned>(button);
    view_.SetTicking(Ticking());  // the busy line is watched while the axis runs
    // Focus has no position label, so it needs no timer for one.
    if (button == JogButton::FocusUp || button == JogButton::FocusDown) return;
    const bool xAxis = button == JogButton::Left || button == JogButton::Right;
    if ((xAxis ? stage_.DeviceX : stage_.DeviceY) != S::kAbsent) Screen.TimerOn = true;
    view_.Refresh();
}

// The axis is stopped whether or not its bit was set, so a release that comes after the jog has
// already ended does no harm.
void StageWizard::JogRelease(JogButton button) {
    using S = StageController;
    jogging_ &= ~(1u << static_cast<unsigned>(button));
    switch (button) {
        case JogButton::FocusUp:
        case JogButton::FocusDown:
            stage_.StopAxis(S::Controller(stage_.DeviceZ));
            return;
        case JogButton::Left:
        case JogButton::Right:
            stage_.StopAxis(S::Controller(stage_.DeviceX));
            break;
        case JogButton::Up:
        case JogButton::Down:
            stage_.StopAxis(S::Controller(stage_.DeviceY));
            break;
    }
    Screen.TimerOn = false;
    // With the timer off, the resting position must be written once more. During inspection the
    // labels hold column and row, so they are left alone.
    if (WizardState == kStateStartPosition)
        ShowPositions(stage_.DeviceX != S::kAbsent, stage_.DeviceY != S::kAbsent);
    view_.Refresh();
}

void StageWizard::StopJogs() {
    for (JogButton button : {JogButton::Left, JogButton::Right, JogButton::Up, JogButton::Down,
                             JogButton::FocusUp, JogButton::FocusDown})
        if (jogging_ & (1u << static_cast<unsigned>(button))) JogRelease(button);
}

void StageWizard::TimerTick() {
    ShowPositions(stage_.DeviceX != StageController::kAbsent,
                  stage_.DeviceY != StageController::kAbsent);
}

// Answers true when the key was used. Alt turns the keys into speed controls in steps of 5
// percent; without it they jog for as long as they are held.
bool StageWizard::KeyDown(WizardKey key, bool alt) {
    using S = StageController;
    if (WizardState != kStateStartPosition && WizardState != kStateInspect) return false;
    if (alt) {
        switch (key) {
            case WizardKey::PageUp:
                SliderZChanged(std::min(Screen.SliderZ + 5, 100));
                return true;
            case WizardKey::PageDown:
                SliderZChanged(std::max(Screen.SliderZ - 5, 0));
                return true;
            case WizardKey::Up:
                SliderXYChanged(std::min(Screen.SliderXY + 5, 100));
                return true;
            case WizardKey::Down:
                SliderXYChanged(std::max(Screen.SliderXY - 5, 0));
                return true;
            default:
                return false;
        }
    }
    const int x = S::Controller(stage_.DeviceX);
    const int y = S::Controller(stage_.DeviceY);
    const int z = S::Controller(stage_.DeviceZ);
    switch (key) {
        case WizardKey::PageUp:
            // A held key repeats its key-down message, and the check for movement keeps each
            // repeat from starting the move again. The same holds for the other axes below.
            if (!stage_.IsMoving(z)) JogPress(JogButton::FocusUp);
            break;
        case WizardKey::PageDown:
            if (!stage_.IsMoving(z)) JogPress(JogButton::FocusDown);
            break;
        case WizardKey::Left:
        case WizardKey::Right:
            if (!stage_.IsMoving(x)) {
                JogPress(key == WizardKey::Left ? JogButton::Left : JogButton::Right);
                Screen.TimerOn = Screen.TimerOn && WizardState == kStateStartPosition;
                view_.Refresh();
            }
            break;
        case WizardKey::Up:
        case WizardKey::Down:
            if (!stage_.IsMoving(y))
                JogPress(key == WizardKey::Up ? JogButton::Up : JogButton::Down);
            else if (WizardState == kStateStartPosition)
                ShowPositions(false, true);
            break;
        case WizardKey::Other:
            break;
    }
    return true;
}

bool StageWizard::KeyUp(WizardKey key, bool alt) {
    if (WizardState != kStateStartPosition && WizardState != kStateInspect) return false;
    if (alt) return false;
    switch (key) {
        case WizardKey::PageUp:
            JogRelease(JogButton::FocusUp);
            break;
        case WizardKey::PageDown:
            JogRelease(JogButton::FocusDown);
            break;
        case WizardKey::Left:
            JogRelease(JogButton::Left);
            break;
        case WizardKey::Right:
            JogRelease(JogButton::Right);
            break;
        case WizardKey::Up:
            JogRelease(JogButton::Up);
            break;
        case WizardKey::Down:
            JogRelease(JogButton::Down);
            break;
        case WizardKey::Other:
            break;
    }
    return true;
}

// Lists the points in the order in which the run made them, with positions computed from the first
// indentation. An unused axis has one column or row, so its step adds nothing.
std::vector<TraversePoint> StageWizard::SeriesPoints() const {
    const int columns = stage_.AxisUsedX ? Settings.X.Steps : 1;
    const int rows = stage_.AxisUsedY ? Settings.Y.Steps : 1;
    std::vector<TraversePoint> points;
    points.reserve(size_t(columns) * size_t(rows));
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            TraversePoint p;
            p.column = column;
            p.row = row;
            // With Length 100 and Codir -1, column 3 lies 200 below RunStartX. Its distance below
            // still grows by 200, as direction does not count there: a FirstDistanceUm of 50 gives
            // 250.
            p.xUm = RunStartX + (column - 1) * Settings.X.Length * Settings.X.Codir;
            p.yUm = RunStartY + (row - 1) * Settings.Y.Length * Settings.Y.Codir;
            // Along X when X is used: the rows repeat the profile; along Y otherwise.
            p.distanceUm =
                FirstDistanceUm + (stage_.AxisUsedX ? (column - 1) * std::abs(Settings.X.Length)
                                                    : (row - 1) * std::abs(Settings.Y.Length));
            points.push_back(p);
        }
    }
    return points;
}

// Cell (1, 1) is the first indentation itself. Targets are absolute, so cells can be visited in
// any order; the wait is included.
void StageWizard::AppendMoveToCell(StageScript& script, int column, int row, int delayMs) {
    using S = StageController;
    const int x = S::Controller(stage_.DeviceX);
    const int y = S::Controller(stage_.DeviceY);
    if (stage_.AxisUsedX)
        script.MoveTo(x, RunStartX + (column - 1) * Settings.X.Length * Settings.X.Codir);
    if (stage_.AxisUsedY)
        script.MoveTo(y, RunStartY + (row - 1) * Settings.Y.Length * Settings.Y.Codir);
    script.WaitForAxes(AllAxes(), delayMs);
}

// Keys that could not be accepted are gathered into one message, and opening the wizard goes on
// after it.
void StageWizard::ReadTraverseSettings(const StageIni& ini) {
    QStringList refused;
    TraverseConfig = ReadTraverseKeys(ini, TraverseConfig, &refused);
    if (!refused.isEmpty())
        ShowModuleMessage(stage_.Host, stage_.ModuleOwnerWindow, QStringLiteral("Внимание !"),
                          QStringLiteral("Stage.ini: ") + refused.join(QLatin1Char('\n')),
                          Prompter::Ok);
}

// Visits each indentation again, focuses if asked to, and has the measurer judge it. Does nothing
// without a measurer or while another action runs.
void StageWizard::Traverse() {
    if (script_ || !measurer_) return;
    Screen.LabelGoing = QStringLiteral("Идёт автоматическое измерение");
    Screen.LabelGoingPoints = 12;
    ShowPage(6);
    SetSpeeds(Settings.HighSpeed, Settings.HighSpeed, Settings.HighSpeed);
    pointsX_ = stage_.AxisUsedX ? Settings.X.Steps : 1;
    pointsY_ = stage_.AxisUsedY ? Settings.Y.Steps : 1;
    Tally.Reset(pointsX_, pointsY_);
    Screen.Progress = Tally.Progress();
    inspectingRefused_ = false;
    refusedToInspect_.clear();
    traverse_ = SeriesPoints();
    // Set before the action begins, so that any early end, through EndAction or Close, closes the
    // series.
    traverseActive_ = true;
    focusFound_ = false;
    // The series must be open before Begin, which runs the first step at once.
    measurer_->BeginSeries(traverse_, SeriesName);
    Begin([this](StageScript& script) {
        // "< Начало" ends the traverse once the point under way is measured; a stop of the module
        // or the stage button stops it at once.
        script.StopWhen([this] { return StopWanted(); });
        AppendTraversePoint(script, 0);
    });
}

void StageWizard::AppendTraversePoint(StageScript& script, size_t index) {
    using S = StageController;
    // The one place where a wish to go back is noticed during a traverse: between points, never in
    // the middle of a measurement.
    if (index >= traverse_.size() || homeRequested_) {
        EndTraverse(script);
        return;
    }
    const TraversePoint point = traverse_[index];
    script.Do([this, point] {
        CurrentColumn = point.column;
        CurrentRow = point.row;
        PointInProgress = true;
        view_.RepaintMatrix();
    });
    AppendMoveToCell(script, point.column, point.row, 0);
    // Whether to focus is decided in a step of its own, because AppendFocus reads Z at once and
    // has to do so after the move to the point.
    script.Do([this, &script, index] {
        if (TraverseConfig.focusOn && stage_.DeviceZ != S::kAbsent)
            AppendFocus(script, index);
        else
            AppendMeasure(script, index);
    });
}

// Starts the search from where Z stands now. Until a first search has succeeded in this traverse
// the wide coarse pass is used; later points begin with the narrow tracking pass.
void StageWizard::AppendFocus(StageScript& script, size_t index) {
    const int z = StageController::Controller(stage_.DeviceZ);
    const std::optional<double> at = stage_.TryPositionUm(z);
    if (!at) {
        script.Fail(QStringLiteral("Контроллер оси %1 не отвечает: %2")
                        .arg(StageController::AxisName(z), stage_.DriverError()));
        return;
    }
    focusBestUm_ = *at;
    // A frame that also yields -1 changes nothing: it is not sharper, and no position is nearer to
    // the centre than the centre itself.
    focusBest_ = -1;
    AppendFocusPass(script, index, focusFound_ ? FocusPass::Track : FocusPass::Coarse);
}

// One pass of the focus search: Z to each position in turn, a frame's sharpness read there once
// the picture has settled; then the next pass, or the sharpest position and the measurement.
void StageWizard::AppendFocusPass(StageScript& script, size_t index, FocusPass pass) {
    const int z = StageController::Controller(stage_.DeviceZ);
    // Tracking and fine passes use the same narrow positions; they differ in what happens when the
    // pass is over.
    const std::vector<double> positions = pass == FocusPass::Coarse
                                              ? TraverseConfig.focus.CoarsePositions(focusBestUm_)
                                              : TraverseConfig.focus.FinePositions(focusBestUm_);
    // Kept separately because focusBestUm_ moves during the pass, while ties are judged by the
    // distance from the point where the pass began.
    const double centre = focusBestUm_;
    for (const double um : positions) {
        script.MoveTo(z, um);
        script.WaitForAxes({z});
        // The step is called again at each look, so the note that a frame was asked for must
        // outlive a single call. Each position has its own.
        auto asked = std::make_shared<bool>(false);
        script.Then(
            [this, asked, um, centre] {
                // With the measurer gone the remaining positions are passed over, and
                // AppendMeasure then fails the action with the reason.
                if (!measurer_) return true;
                if (!*asked) {
                    measurer_->BeginSharpness();
                    *asked = true;
                }
                double sharpness = -1;
                if (!measurer_->PollSharpness(sharpness)) return false;
                // Of equally sharp positions the one nearest the pass's centre: a picture with
                // nothing to focus on leaves Z where it was.
                if (sharpness > focusBest_ ||
                    (sharpness == focusBest_ &&
                     std::abs(um - centre) < std::abs(focusBestUm_ - centre))) {
                    focusBest_ = sharpness;
                    focusBestUm_ = um;
                }
                return true;
            },
            TraverseConfig.focusSettleMs);
    }
    // Each pass must have at least one position, since front and back of an empty vector are
    // undefined.
    const double first = positions.front(), last = positions.back();
    script.Do([this, &script, index, pass, z, first, last] {
        if (pass == FocusPass::Coarse) {
            // focusBest_ is kept from the coarse pass, so the fine pass moves the result only if
            // it finds something sharper.
            AppendFocusPass(script, index, FocusPass::Fine);
            return;
        }
        // The best position was copied from this list, so comparing for equality is exact. If a
        // pass from 90 to 110 is sharpest at 110, a coarse pass starts around 110. Only tracking
        // widens the search, so it ends after three passes at most: track, coarse, fine.
        if (pass == FocusPass::Track && (focusBestUm_ == first || focusBestUm_ == last)) {
            // The focus has wandered beyond the narrow search: the full search from there.
            focusBest_ = -1;
            AppendFocusPass(script, index, FocusPass::Coarse);
            return;
        }
        focusFound_ = true;
        // Z still stands at the last position tried, not at the best one.
        script.MoveTo(z, focusBestUm_);
        script.WaitForAxes({z});
        script.Do([this, &script, index] { AppendMeasure(script, index); });
    });
}

void StageWizard::AppendMeasure(StageScript& script, size_t index) {
    const TraversePoint point = traverse_[index];
    auto begun = std::make_shared<bool>(false);
    // The first call begins the point and the later ones poll it until there is a verdict. The
    // settling delay applies before the first call only, so that the picture is still when the
    // measurement begins.
    script.Then(
        [this, &script, begun, point, index] {
            if (!measurer_) {
                script.Fail(
                    QStringLiteral("Окно съёмки закрыто: автоматическое измерение "
                                   "остановлено"));
                return true;
            }
            if (!*begun) {
                measurer_->BeginPoint(point);
                *begun = true;
            }
            const PointVerdict verdict = measurer_->PollPoint();
            if (verdict == PointVerdict::Pending) return false;
            // Any verdict other than Measured is entered as refused, and so offered to the
            // operator at the end.
            Tally.Set(point.column, point.row,
                      verdict == PointVerdict::Measured ? TraverseTally::Cell::Measured
                                                        : TraverseTally::Cell::Refused);
            PointInProgress = false;
            Screen.Progress = Tally.Progress();
            view_.Refresh();
            view_.RepaintMatrix();
            // The next point is queued rather than called, so this step can return first and a
            // stop is looked at in between.
            script.Do([this, &script, index] { AppendTraversePoint(script, index + 1); });
            return true;
        },
        TraverseConfig.settleMs);
}

// Closes the series after the last point, or earlier when the operator wants to go back, and
// chooses what follows.
void StageWizard::EndTraverse(StageScript& script) {
    // Cleared first, so that EndAction does not close the series a second time.
    traverseActive_ = false;
    PointInProgress = false;
    if (measurer_) measurer_->EndSeries(homeRequested_);
    view_.RepaintMatrix();
    // With no further steps the script simply ends, and EndAction acts on the request.
    if (homeRequested_) return;  // the start page follows the end of the action
    refusedToInspect_ = Tally.Refused();
    if (refusedToInspect_.empty()) {
        AppendReturnToStartPoint(script);
        script.WaitForAxes(AllAxes(), 400);
        script.Do([this] { GoToState(kStateFinished); });
        return;
    }
    // The refused points are offered to the operator, one after another, the first at once.
    inspectingRefused_ = true;
    // The first refused point is taken here and NextPoint takes the rest. With (2, 1) and (4, 1)
    // refused, the stage goes to (2, 1) now, to (4, 1) at the next click, and back to the start
    // point after that.
    const auto [column, row] = refusedToInspect_.front();
    refusedToInspect_.erase(refusedToInspect_.begin());
    AppendMoveToCell(script, column, row, 400);
    script.Do([this, column, row] {
        CurrentColumn = column;
        CurrentRow = row;
        GoToState(kStateInspect);
    });
}
