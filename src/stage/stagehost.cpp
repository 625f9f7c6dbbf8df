#include "stagehost.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <chrono>

namespace {

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

QtStageHost::QtStageHost() : startNs_(NowNs()) {}

void QtStageHost::SleepMs(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

int64_t QtStageHost::ElapsedMs() { return (NowNs() - startNs_) / 1000000; }

Prompter::Button QtStageHost::ShowMessage(uint32_t ownerWindow, const QString& caption,
                                          const QString& text, Prompter::Icon icon,
                                          Prompter::Buttons buttons) {
    // Above the window in front: the active modal window when there is one (the capture window,
    // which stays on top, or the calibration window), else the caller's window.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner && ownerWindow)
        if (QWidget* found = QWidget::find(static_cast<WId>(ownerWindow))) owner = found->window();
    MessageBoxPrompter prompter(owner);
    prompter.SetOnTop(true);
    return prompter.Show(caption, text, icon, buttons);
}
