/*
 * Runs a queue of delayed steps one look at a time, so that long stage actions need not block the
 * caller, and builds the calibration and centring sequences from such steps. Each look first
 * checks for a load beginning under a running motor and for a stop request, then runs the steps
 * that are due; a step that is not over goes back to the front. A failure stops the motors and
 * ends the script at once, while a stop first waits for the pulse and the tester. The blocking
 * entry points at the end drive the same queue, with sleeps in place of a timer.
 */
#include "stagescript.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "stagecontroller.h"

StageScript::StageScript(StageController& stage) : stage_(stage) {}

void StageScript::Then(Step step, int delayMs) {
    // The due time of -1 marks a step not yet armed; its delay starts counting when it reaches the
    // front, not here.
    steps_.push_back(Pending{std::move(step), std::max(0, delayMs), -1});
}

void StageScript::Do(std::function<void()> action, int delayMs) {
    Then(
        [action = std::move(action)] {
            action();
            return true;
        },
        delayMs);
}

void StageScript::WaitForAxes(std::vector<int> controllers, int delayMs) {
    // The limit is taken when the wait begins, from the moves started before it.
    auto wait = std::make_shared<StageController::AxesWait>();
    // The step is called again at every look, so what it must remember between looks lives behind
    // shared pointers.
    auto begun = std::make_shared<bool>(false);
    Then(
        [this, controllers = std::move(controllers), wait, begun] {
            if (!*begun) {
                *wait = stage_.BeginWait(controllers);
                *begun = true;
            }
            QString failure;
            switch (stage_.Poll(*wait, &failure)) {
                case StageController::WaitResult::Moving:
                    return false;
                case StageController::WaitResult::Arrived:
                    return true;
                case StageController::WaitResult::Failed:
                    Fail(failure);
                    return true;
            }
            return true;
        },
        delayMs);
}

void StageScript::MoveTo(int controller, double um) {
    Do([this, controller, um] {
        // A move on an absent axis also answers false, but it is skipped; only a refusal by a
        // present controller fails the script.
        if (!stage_.MoveTo(controller, um) && stage_.Present(controller)) Fail(stage_.LastRefusal);
    });
}

void StageScript::MoveBy(int controller, double um) {
    Do([this, controller, um] {
        if (!stage_.MoveBy(controller, um) && stage_.Present(controller)) Fail(stage_.LastRefusal);
    });
}

void StageScript::Fail(const QString& why) {
    // The first outcome stands: a later failure cannot replace its text or turn a finished script
    // into a failed one.
    if (status_ != Status::Running) return;
    stage_.StopAll();
    steps_.clear();
    failure_ = why;
    status_ = Status::Failed;
}

bool StageScript::StopAsked() const { return stopRequested_ || (stopWanted_ && stopWanted_()); }

// Called again at each look until it gives Stopped; the status stays Running meanwhile. The queue
// is cleared and the motors are stopped on the first call only.
StageScript::Status StageScript::Stop() {
    const int64_t now = stage_.Host.ElapsedMs();
    if (!stopping_) {
        stopping_ = true;
        stopSinceMs_ = now;
        steps_.clear();
        stage_.StopAll();
    }
    // A pulse that has begun runs its full length, so that the tester sees what it was given.
    if (stage_.PulseOn()) {
        if (now < stage_.PulseDueMs()) return status_;
        stage_.EndTesterPulse();
    }
    // Then nothing ends while the indenter may still be in the specimen.
    const int64_t patienceMs = std::max<int64_t>(stage_.BusyTimeout, 0) + stage_.WaitBusy;
    // The patience counts from the stop request, pulse included: with 60000 and 1000 the script
    // ends after 61000 ms at the latest, even if the tester still reads loaded.
    if (stage_.TesterLoaded() && now - stopSinceMs_ < patienceMs) return status_;
    status_ = Status::Stopped;
    return status_;
}

StageScript::Status StageScript::Advance() {
    // A step may open a modal box, and a timer firing meanwhile could call in again; `inStep_`
    // keeps the next step from starting inside the current one.
    if (status_ != Status::Running || inStep_) return status_;
    // A load the tester begins while a motor runs stops the stage where it stands.
    if (!stopping_ && stage_.StopIfLoadBegins()) {
        Fail(stage_.LastRefusal);
        return status_;
    }
    if (stopping_ || StopAsked()) return Stop();
    bool ranOne = false;
    while (!steps_.empty()) {
        Pending& front = steps_.front();
        // A delayed step is armed at a look of its own, so that one that follows another waits
        // its whole delay from there.
        if (front.dueMs < 0) {
            if (ranOne && front.delayMs > 0) return status_;
            front.dueMs = stage_.Host.ElapsedMs() + front.delayMs;
        }
        if (stage_.Host.ElapsedMs() < front.dueMs) return status_;
        // The step is moved out before it runs because it may append steps or clear the queue,
        // which would otherwise destroy the function being executed.
        Pending current = std::move(front);
        steps_.pop_front();
        inStep_ = true;
        const bool over = current.step();
        inStep_ = false;
        if (status_ != Status::Running) return status_;
        if (!over) {
            // It keeps its due time, so its delay is not waited for again at the next look.
            steps_.push_front(std::move(current));
            if (StopAsked()) return Stop();
            return status_;
        }
        ranOne = true;
        if (StopAsked()) return Stop();
    }
    status_ = Status::Done;
    return status_;
}

StageScript::Status StageScript::RunToEnd() {
    for (;;) {
        // A stop is looked for before the pause, since nothing looks for one during it.
        if (!stopping_ && !steps_.empty() && steps_.front().dueMs < 0 &&
            steps_.front().delayMs > 0 && !StopAsked()) {
            // The delay as asked for, in one pause.
            stage_.Host.SleepMs(steps_.front().delayMs);
            // A due time of 0 is already past, so Advance runs the step without adding the delay a
            // second time.
            steps_.front().dueMs = 0;
        }
        const Status status = Advance();
        if (status != Status::Running) return status;
        if (!steps_.empty() && steps_.front().dueMs < 0 && steps_.front().delayMs > 0) continue;
        stage_.Host.SleepMs(StageController::kPollMs);
    }
}

namespace {

// What a calibration wait may take: twice the longest travel at the axis's speed, plus the margin.
int64_t CalibrationLimitMs(StageController& stage, int count) {
    // At speed 500 and Step 2 an axis covers 1 um per ms; a travel of 50000 um then takes 50000
    // ms, and with a margin of 10000 the limit is 110000 ms.
    double longestMs = 0;
    const int32_t travelUm[2] = {stage.TravelMaxX, stage.TravelMaxY};
    for (int c = 0; c < count && c < 2; ++c) {
        const int slot = StageController::Slot(c);
        const double umPerMs =
            double(stage.AxisSpeed[slot]) * double(stage.AxisConfig[slot].Step) / 1000;
        // An axis with no usable speed adds nothing, leaving at least the margin; the cap keeps
        // the later conversion to an integer in range.
        if (umPerMs > 0 && std::isfinite(umPerMs))
            longestMs = std::max(longestMs, std::min(double(travelUm[c]) / umPerMs, 1e9));
    }
    return static_cast<int64_t>(2 * longestMs) + stage.WaitMarginMs;
}

}  // namespace

void AppendCalibration(StageScript& script, StageController& stage) {
    // Clears a stop request left from earlier, which would otherwise end this calibration at its
    // first look.
    stage.AbortRequested = false;
    const int found = static_cast<int>(stage.DeviceCount);
    if (found == 0) return;
    script.Do([&stage, found] {
        for (int c = 0; c < found; ++c) stage.InitAxisMode(c);
    });
    // The focus axis is not calibrated.
    const int count = std::min(found, 2);
    // Towards the lower ends, farther than any travel.
    for (int c = 0; c < count; ++c) script.MoveBy(c, -100000);
    // Each axis stops on its switch; the wait ends when X and Y stand still.
    auto limitMs = std::make_shared<int64_t>(-1);
    script.Then(
        [&script, &stage, count, limitMs] {
            if (*limitMs < 0) *limitMs = stage.Host.ElapsedMs() + CalibrationLimitMs(stage, count);
            for (int c = 0; c < count; ++c) {
                const UsmcState* state = stage.ReadState(c);
                if (!stage.LastReadFailed && (state->Limit1 || state->Limit2)) stage.StopAxis(c);
            }
            // Built by hand with one limit for both axes: BeginWait would derive its limits from
            // the 100000 um asked for, not from the working range.
            const StageController::AxesWait wait{{StageController::Controller(stage.DeviceX),
                                                  StageController::Controller(stage.DeviceY)},
                                                 {*limitMs, *limitMs}};
            QString failure;
            switch (stage.Poll(wait, &failure)) {
                case StageController::WaitResult::Moving:
                    return false;
                case StageController::WaitResult::Arrived:
                    return true;
                case StageController::WaitResult::Failed:
                    script.Fail(failure);
                    return true;
            }
            return true;
        },
        200);
    // The position is zeroed twice: with the motor unpowered, and again once every motor is
    // powered.
    const auto zero = [&stage](int c) {
        // The driver's entry point may be missing, so it is tested as well as the driver object.
        if (stage.Standa && stage.Standa->USMC_SetCurrentPosition)
            stage.Standa->USMC_SetCurrentPosition(c, 0);
    };
    for (int c = 0; c < count; ++c) {
        script.Do([&stage, c] { stage.SetPower(c, false); });
        script.Do([zero, c] { zero(c); }, 100);
        script.Do([&stage, c] { stage.SetPower(c, true); }, 100);
        // An empty action is a pure pause; without it the next axis would be switched off straight
        // after this one is powered.
        script.Do([] {}, 100);
    }
    for (int c = 0; c < count; ++c) {
        script.Do([zero, c] { zero(c); });
        script.Do([] {}, 100);
    }
}

void AppendCentring(StageScript& script, StageController& stage) {
    const int x = StageController::Controller(stage.DeviceX);
    const int y = StageController::Controller(stage.DeviceY);
    script.Do([&script, &stage, x, y] {
        // For a range of -10000 to 50000 the target is 20000. Adding as doubles avoids integer
        // overflow. If X is refused, Y is not started.
        if (!stage.MoveTo(x, std::abs(double(stage.TravelMinX) + double(stage.TravelMaxX)) / 2) &&
            stage.Present(x))
            return script.Fail(stage.LastRefusal);
        if (!stage.MoveTo(y, std::abs(double(stage.TravelMinY) + double(stage.TravelMaxY)) / 2) &&
            stage.Present(y))
            script.Fail(stage.LastRefusal);
    });
    script.WaitForAxes({x, y}, 300);
}

void StageController::CalibrateStage() {
    StageScript script(*this);
    script.StopWhen([this] { return AbortRequested; });
    AppendCalibration(script, *this);
    script.RunToEnd();
    if (script.Result() == StageScript::Status::Failed) LastRefusal = script.Failure();
}

bool StageController::CentreAxes() {
    StageScript script(*this);
    // Unlike calibration, centring does not clear AbortRequested, so a request already set ends it
    // before any move starts.
    script.StopWhen([this] { return AbortRequested; });
    AppendCentring(script, *this);
    return script.RunToEnd() == StageScript::Status::Done;
}
