#pragma once

#include <QString>
#include <cstdint>

#include "prompter.h"

// What the stage module needs from its surroundings: pauses, a clock, and message boxes owned by a
// window of the caller. It never handles window messages itself: its long actions are advanced by
// timers. The program uses QtStageHost; tests give their own to count waits, stop a run from inside
// a wait, and answer the boxes.
class StageHost {
  public:
    virtual ~StageHost() = default;
    // A plain pause: no window messages are handled meanwhile.
    virtual void SleepMs(int ms) = 0;
    // A monotonic clock in milliseconds.
    virtual int64_t ElapsedMs() = 0;
    // A modal box owned by the window with this handle (0: none); returns the button pressed.
    virtual Prompter::Button ShowMessage(uint32_t ownerWindow, const QString& caption,
                                         const QString& text, Prompter::Icon icon,
                                         Prompter::Buttons buttons) = 0;
};

class QtStageHost : public StageHost {
  public:
    QtStageHost();
    void SleepMs(int ms) override;
    int64_t ElapsedMs() override;
    Prompter::Button ShowMessage(uint32_t ownerWindow, const QString& caption, const QString& text,
                                 Prompter::Icon icon, Prompter::Buttons buttons) override;

  private:
    int64_t startNs_;
};
