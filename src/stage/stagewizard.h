#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "filestore.h"
#include "stagescript.h"
#include "traverse.h"
#include "wizardlogic.h"

class StageController;

// What the wizard window shows. The logic sets it; the window draws it when told to refresh.
struct WizardScreen {
    int Page = 0;         // 1, 2, 3, 5, 6, 9 or 10; any other value hides every page
    QString PrevCaption;  // empty: the button is hidden
    QString NextCaption;
    bool PrevEnabled = false;
    bool NextEnabled = false;
    bool FocusEnabled = false;
    bool XCheckEnabled = false;
    bool YCheckEnabled = false;
    bool ArrowsXEnabled = false;  // left and right
    bool ArrowsYEnabled = false;  // up and down
    QString LabelTopCursors;
    QString LabelStepX = QStringLiteral("X");
    QString LabelStepY = QStringLiteral("Y");
    bool StepXVisible = false;
    bool StepYVisible = false;
    QString LabelOut;
    bool LabelOutCentred = false;
    bool PanelBottomVisible = true;
    QString LabelGoing;
    int LabelGoingPoints = 10;
    int SliderXY = 50;  // 0..100
    int SliderZ = 50;
    bool TimerOn = false;  // the readouts follow a jog while on (a tick every 100 ms)
    // The tester may hold the indenter in the specimen: the arrows and "< Начало" are disabled.
    bool Loaded = false;
    QString Status;    // the bottom bar's line: the load, or why a move was refused
    QString Progress;  // the run's progress on the matrix page, "3 из 6"
};

// The texts of the parameters page's fields as the window shows them; [0] is X, [1] is Y.
struct ProgrammeTexts {
    QString Offset[2], Step[2], Count[2];
};
// A field that could not be taken, and why.
struct ProgrammeRefusal {
    ProgrammeField Field;
    bool XAxis;
    QString Error;
};

enum class JogButton { Left, Right, Up, Down, FocusUp, FocusDown };
enum class WizardKey { Other, Left, Right, Up, Down, PageUp, PageDown };

// The window side of the wizard.
class WizardView {
  public:
    virtual ~WizardView() = default;
    // Posts the registered message "StandaKeepDoing" to the window; its handler calls ShowState.
    virtual void PostKeepDoing() = 0;
    // Shows the screen as it is now, repainting at once.
    virtual void Refresh() = 0;
    // Repaints the matrix view at once.
    virtual void RepaintMatrix() = 0;
    // While on, the window calls Tick every StageController::kPollMs milliseconds.
    virtual void SetTicking(bool on) = 0;
};

// The indentation series wizard without its window: the states 1..11 with their actions, the
// navigation, the programme settings and the speeds. Long actions (the calibration, the run, the
// moves between inspected points) are scripts of short steps that the window's timer advances
// through Tick: no handler waits, so a click or a stop request only notes what it wants, and the
// action acts on it at its next step: every motor stops, and nothing moves before the tester has
// let go of the specimen.
class StageWizard {
  public:
    StageWizard(StageController& stage, WizardView& view);

    // Opening the window: power on, the settings from Stage.ini, then state 2.
    void Open();
    // Closing it: every motor stopped and unpowered, the settings saved. A failure, with its
    // reason, when Stage.ini could not be written.
    FileStatus Close();
    // The window closes only after a stop request.
    bool CanClose() const;
    // This window's stop (the caller's StopWizard, or the module released): kept for good, so
    // that nothing clears it under an action that is still going.
    void RequestStop() { stopRequested_ = true; }

    // One look at the action under way and at the tester's load.
    void Tick();
    bool Ticking() const;
    bool ActionRunning() const { return script_ != nullptr; }

    void GoToState(uint8_t state);
    void ShowState();
    void NextClick();
    void PrevClick();

    // The axis check boxes (clicked, or set after loading).
    void SetAxisChecked(bool xAxis, bool checked);
    // Leaving an offset or step edit with the value typed.
    void OffsetEdited(bool xAxis, double um);
    void StepEdited(bool xAxis, double um);
    void CountEdited(bool xAxis, int32_t count);
    // "Дальше >" from the parameters and "Старт >": every field of the used axes as shown, all or
    // nothing. On a field that cannot be taken nothing is applied, the parameters page is shown
    // again (it holds the field) and the refusal is returned for the window to tell.
    std::optional<ProgrammeRefusal> ApplyProgramme(const ProgrammeTexts& texts);

    // Speeds handed to the controllers; the X/Y slider follows the X speed.
    void SetSpeeds(float z, float y, float x);
    void SliderXYChanged(int position);
    void SliderZChanged(int position);
    void ShowPositions(bool showX, bool showY);

    // The arrow and focus buttons: a press starts a move towards the end of the travel, a release
    // stops the axis (the window also takes the focus off the button).
    void JogPress(JogButton button);
    void JogRelease(JogButton button);
    // Releases every jog still held: the window has lost the keyboard or the mouse, or the page
    // has changed, so that no release will come.
    void StopJogs();
    bool Jogging() const { return jogging_ != 0; }
    void TimerTick();
    // Keys, seen by the window before its controls; they act only in states 2 and 9. True when
    // the key is consumed.
    bool KeyDown(WizardKey key, bool alt);
    bool KeyUp(WizardKey key, bool alt);

    // The automatic traverse. It is offered while the program has handed a measurer (the capture
    // window is open with a camera), and taken instead of the operator's inspection when chosen.
    void SetMeasurer(PointMeasurer* measurer) { measurer_ = measurer; }
    bool AutoMeasureOffered() const { return measurer_ != nullptr; }
    bool AutoMeasure = false;
    // From the specimen's edge to the first indentation; the step gives the others.
    double FirstDistanceUm = 50;
    // The name the profile is saved under; empty: the date and time.
    QString SeriesName;
    // The waits and the focus search, from Stage.ini's [Traverse] section when the window opens:
    // the wait after a move before the picture is taken; the focus search, made when there is a
    // Z axis and focusOn is set (the full search, coarse then fine, at the first point; at the
    // others the fine pass around where Z stands, widened to the full search when the sharpest
    // position lies at an end of it); the wait after each Z move before its frame.
    TraverseKeys TraverseConfig;
    TraverseTally Tally;
    // The points of the series in the order they are visited, with their stage positions.
    std::vector<TraversePoint> SeriesPoints() const;

    uint8_t WizardState = kStateNone;
    int32_t CurrentColumn = 1;
    int32_t CurrentRow = 1;
    bool PointInProgress = false;
    AxisEnds EndsX, EndsY;  // OriginX/FarEndX, OriginY/FarEndY
    double RunStartX = 0;
    double RunStartY = 0;
    WizardSettings Settings;  // the values of the controls of the parameters page and the speeds
    WizardScreen Screen;

  private:
    void ApplyAxisChecks();
    void SetNavButtons(const QString& prev, const QString& next);
    void ShowPage(int page);
    // Runs an action: `build` appends its steps; the first look is taken at once.
    void Begin(const std::function<void(StageScript&)>& build);
    void EndAction(StageScript::Status status, const QString& failure);
    bool StopWanted() const;
    void UpdateLoad();
    // Every axis there is: what each wait of a run or a move between points covers, so that no
    // pulse follows a motor still running (a focus jog's, say).
    std::vector<int> AllAxes() const;
    // Both axes back to the start point the operator set (before the offsets).
    void AppendReturnToStartPoint(StageScript& script);
    void AppendPoint(StageScript& script, int row, int column);
    // Both used axes to the indentation of a cell, then a wait (after `delayMs`) until they stand
    // still.
    void AppendMoveToCell(StageScript& script, int column, int row, int delayMs);

    void Calibrate();
    void StartPosition();
    void Parameters();
    void LimitCheck();
    void MatrixPreview();
    void IndenterPrompt();
    void Run();
    void ObjectivePrompt();
    void Inspect();
    void NextPoint();
    void Finished();
    void ReadTraverseSettings(const StageIni& ini);
    void Traverse();
    void AppendTraversePoint(StageScript& script, size_t index);
    void AppendFocus(StageScript& script, size_t index);
    enum class FocusPass { Coarse, Fine, Track };
    void AppendFocusPass(StageScript& script, size_t index, FocusPass pass);
    void AppendMeasure(StageScript& script, size_t index);
    void EndTraverse(StageScript& script);

    StageController& stage_;
    WizardView& view_;
    std::unique_ptr<StageScript> script_;
    bool stopRequested_ = false;
    bool homeRequested_ = false;
    bool inTick_ = false;
    unsigned jogging_ = 0;           // the jog buttons held, a bit each (JogButton)
    int pointsX_ = 1, pointsY_ = 1;  // the matrix of the run under way
    PointMeasurer* measurer_ = nullptr;
    std::vector<TraversePoint> traverse_;  // the points of the traverse under way
    bool traverseActive_ = false;
    // After a traverse: the refused cells the operator still has to inspect, the one shown first.
    std::vector<std::pair<int, int>> refusedToInspect_;
    bool inspectingRefused_ = false;
    // The focus search at the point under way: the sharpest position so far and its sharpness.
    double focusBestUm_ = 0;
    double focusBest_ = -1;
    bool focusFound_ = false;  // a point of this traverse has been focused with the full search
};
