#pragma once

class QApplication;

// Russian number text and Qt's own dialogs and buttons in Russian.
void InitialiseApplication(QApplication& app);

// Qt's painting spreads each larger fill over the global thread pool, which makes a thread for
// every processor the first time: on a machine of many processors, making and waking them for
// fills of microseconds costs the start several milliseconds. From HoldPoolForStart (before the
// splash) until ReleasePoolAfterStart (the main window on screen) the pool keeps to one thread;
// the release gives it back what it had, and does nothing without a hold.
void HoldPoolForStart();
void ReleasePoolAfterStart();
