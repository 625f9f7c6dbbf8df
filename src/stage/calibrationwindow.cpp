/*
 * Runs the stage's calibration and centring as one script behind a small modal window, and returns
 * true when the script completes. A timer advances the script while the dialog's event loop runs,
 * so the window stays responsive. Cancelling only requests a stop; the script is still advanced
 * until it leaves the Running state, and only then is the outcome judged and reported.
 */
#include "calibrationwindow.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "stagecontroller.h"
#include "stagehealth.h"
#include "stagescript.h"

namespace pelorix {

bool CalibrateAtStart(StageController& stage) {
    StageScript script(stage);
    script.StopWhen([&stage] { return stage.AbortRequested; });
    AppendCalibration(script, stage);
    AppendCentring(script, stage);
    // Without a controller there is nothing to do and nothing to show.
    if (script.Advance() == StageScript::Status::Done) return true;

    // The owner stays null when no handle is set or when the handle is not a widget of this
    // process.
    QWidget* owner = stage.ModuleOwnerWindow
                         ? QWidget::find(static_cast<WId>(stage.ModuleOwnerWindow))
                         : nullptr;
    // CustomizeWindowHint with the title hint alone leaves out the title bar's close button.
    QDialog window(owner ? owner->window() : nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint |
                                                          Qt::CustomizeWindowHint |
                                                          Qt::WindowTitleHint);
    window.setObjectName(QStringLiteral("StageCalibration"));
    window.setWindowTitle(QStringLiteral("Моторизированный стол"));
    window.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Калибровка стола…"), &window);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 2);
    font.setBold(true);
    label->setFont(font);
    auto* busy = new QProgressBar(&window);
    // An empty range makes the bar a busy indicator with no percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &window);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(label);
    layout->addWidget(busy);
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    window.setMinimumWidth(320);

    bool cancelled = false;
    QObject::connect(cancel, &QPushButton::clicked, &window, [&] {
        cancelled = true;
        // The window stays open after the click, until the timer sees the script end.
        cancel->setEnabled(false);
        script.RequestStop();
    });
    QTimer timer;
    timer.setInterval(StageController::kPollMs);
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        if (script.Advance() != StageScript::Status::Running) {
            timer.stop();
            // The code 0 equals QDialog::Rejected, so this also emits rejected; the Running check
            // in that handler keeps a normal finish from counting as a cancel.
            window.done(0);
        }
    });
    // The window cannot be closed but by its button.
    QObject::connect(&window, &QDialog::rejected, &window, [&] {
        if (script.Result() == StageScript::Status::Running) {
            cancelled = true;
            script.RequestStop();
        }
    });
    timer.start();
    window.exec();
    // A close of the window asked for a stop: let it finish.
    while (script.Result() == StageScript::Status::Running) {
        // The dialog's loop is over when Esc has closed it, so the script is advanced here at the
        // same interval.
        stage.Host.SleepMs(StageController::kPollMs);
        script.Advance();
    }

    // The script's result decides, not the cancel flag: a cancel that comes too late still returns
    // true. A stop that is neither a failure nor a cancel returns false without a message.
    const StageScript::Status result = script.Result();
    if (result == StageScript::Status::Done) return true;
    const QString without = QStringLiteral("Программа работает без моторизированного стола.");
    if (result == StageScript::Status::Failed)
        ShowModuleMessage(stage.Host, stage.ModuleOwnerWindow, QStringLiteral("Внимание !"),
                          script.Failure() + QStringLiteral("\n") + without, Prompter::Ok);
    else if (cancelled)
        ShowModuleMessage(stage.Host, stage.ModuleOwnerWindow, QStringLiteral("Внимание !"),
                          QStringLiteral("Калибровка стола отменена.\n") + without, Prompter::Ok);
    return false;
}

}  // namespace pelorix
