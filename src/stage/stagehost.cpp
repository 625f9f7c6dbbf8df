#include "stagehost.h"

#include <QCoreApplication>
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

void QtStageHost::ProcessEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int64_t QtStageHost::ElapsedMs() { return (NowNs() - startNs_) / 1000000; }

Prompter::Button QtStageHost::ShowMessage(uint32_t ownerWindow, const QString& caption,
                                          const QString& text, Prompter::Icon icon,
                                          Prompter::Buttons buttons) {
    QWidget* owner = ownerWindow ? QWidget::find(static_cast<WId>(ownerWindow)) : nullptr;
    MessageBoxPrompter prompter(owner ? owner->window() : nullptr);
    return prompter.Show(caption, text, icon, buttons);
}
