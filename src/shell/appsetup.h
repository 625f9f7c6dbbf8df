#pragma once

#include <thread>

class QApplication;

// Russian number text and Qt's own dialogs and buttons in Russian.
void InitialiseApplication(QApplication& app);

// Qt's painting spreads each larger fill over the global thread pool, which makes a thread for
// every processor the first time: on a machine of many processors, making and waking them for
// fills of microseconds costs the start several milliseconds. From HoldPoolForStart (before the
// splash) until ReleasePoolAfterStart (the main window on screen) the pool keeps to one thread,
// and the program's threads to the processor the start began on; the release gives back what the
// pool and the threads had, and does nothing without a hold.
void HoldPoolForStart();
void ReleasePoolAfterStart();
// A main window not painted this long after it is built (started minimised, say) releases the
// hold all the same.
inline constexpr int kStartHoldLimitMs = 3000;

// The first text measured makes fontconfig read its configuration and font caches, a few
// milliseconds of the start. A FontWarmUp made first thing has that done on a thread of its own
// while the application object and the splash are made; Wait (before the main window is built,
// and at the latest when it goes) lets the window find it done rather than do it a second time.
class FontWarmUp {
  public:
    FontWarmUp();
    ~FontWarmUp() { Wait(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;
    void Wait();

  private:
    std::thread thread_;
};
