#pragma once

#include <QString>
#include <cstdint>

#include "prompter.h"

// What the stage module needs from its surroundings: pauses, the thread's pending window messages,
// a clock, and message boxes owned by a window of the caller. The program uses QtStageHost; tests
// give their own to count waits, stop a run from inside a wait, and answer the boxes.
class StageHost {
  public:
    virtual ~StageHost() = default;
    // A plain pause: no window messages are handled meanwhile.
    virtual void SleepMs(int ms) = 0;
    // Handles the window messages waiting in the thread's queue, then returns.
    virtual void ProcessEvents() = 0;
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
    void ProcessEvents() override;
    int64_t ElapsedMs() override;
    Prompter::Button ShowMessage(uint32_t ownerWindow, const QString& caption, const QString& text,
                                 Prompter::Icon icon, Prompter::Buttons buttons) override;

  private:
    int64_t startNs_;
};
