#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class StageController;

// A long action of the stage module (a calibration, a series of indentations, a move between
// points) as a queue of short steps. Each step starts a move or a pulse, or takes one look at the
// controllers, and returns at once; a timer calls Advance every few milliseconds. Nothing of the
// action runs while a window event is being handled, so a click or a stop that arrives meanwhile is
// only noted, and acted on at the next step.
//
// A stop stops every motor at once, lets a running tester pulse end at its time and then waits
// until the tester has let go of the specimen (at most BusyTimeout) before the action ends: nothing
// moves while the indenter is loaded. While a motor may be running, every look reads the tester's
// busy line first: a load that begins then stops every motor and fails the action where it stands.
// Everything runs on the caller's GUI thread.
class StageScript {
  public:
    enum class Status { Running, Done, Stopped, Failed };
    // True when the step is over; false to be called again at the next look.
    using Step = std::function<bool()>;

    explicit StageScript(StageController& stage);

    // Appends a step that begins `delayMs` after the step before it has ended.
    void Then(Step step, int delayMs = 0);
    void Do(std::function<void()> action, int delayMs = 0);
    // Waits (after `delayMs`) until the axes stand still; fails, with every motor stopped, once
    // their moves have taken longer than their limit.
    void WaitForAxes(std::vector<int> controllers, int delayMs = 0);
    // Starts a move as a step; a refused move fails the action with the reason (an absent axis
    // does nothing).
    void MoveTo(int controller, double um);
    void MoveBy(int controller, double um);

    // From inside a step: drop every step that has not begun (what follows is appended anew).
    void DropRest() { steps_.clear(); }
    // From inside a step: end the action with this failure; every motor is stopped.
    void Fail(const QString& why);

    // A stop is asked for when this answers true (looked at before every step).
    void StopWhen(std::function<bool()> stopWanted) { stopWanted_ = std::move(stopWanted); }
    void RequestStop() { stopRequested_ = true; }
    bool Stopping() const { return stopping_; }

    // One look. A call made while a step is running (from a message box's own loop) does nothing.
    Status Advance();
    // Runs the action to its end in place, sleeping through the host between looks: the delays
    // as they are, kPollMs between the looks of a wait. No window message is handled.
    Status RunToEnd();

    Status Result() const { return status_; }
    const QString& Failure() const { return failure_; }

  private:
    struct Pending {
        Step step;
        int delayMs = 0;
        int64_t dueMs = -1;  // -1 until the step comes to the front
    };
    bool StopAsked() const;
    Status Stop();

    StageController& stage_;
    std::deque<Pending> steps_;
    std::function<bool()> stopWanted_;
    bool stopRequested_ = false;
    bool stopping_ = false;
    int64_t stopSinceMs_ = 0;
    bool inStep_ = false;
    Status status_ = Status::Running;
    QString failure_;
};

// The calibration run: X and Y to their lower limit switches, their positions zeroed twice (once
// unpowered, once powered). `AbortRequested` stops it; it clears that flag when it begins.
void AppendCalibration(StageScript& script, StageController& stage);
// X and Y to the middle of their ranges, then a wait until both stand still.
void AppendCentring(StageScript& script, StageController& stage);
