/*
 * Checks the temperature and supply readings of the controllers and runs the handshake with the
 * hardness tester, asking the operator whenever a reading or the tester calls for a decision. The
 * check loops in place. The handshake is a chain of steps queued on a script, so a caller can
 * append it to a longer script or run it to its end in one call. Its steps share small heap values
 * that hold the operator's answer and the start of the wait. The pulse sets the controller's
 * tester interlock, and the last step ends when that interlock lets go or the operator stops
 * waiting.
 */
#include "stagehealth.h"

#include <QLocale>

#include "stagecontroller.h"
#include "stagescript.h"

namespace {

constexpr qsizetype kMaxBoxText = 255;
constexpr float kMaxTemperature = 60.0f;
constexpr float kMinVoltage = 7.0f;
constexpr float kMaxVoltage = 40.0f;

// General number format: at most `digits` significant digits, the locale's decimal separator.
QString General(double value, int digits) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // With three digits 65.27 reads 65.3; with two, 6.84 reads 6.8.
    return locale.toString(value, 'g', digits);
}

bool Ask(StageController& stage, const QString& caption, const QString& text) {
    // Only Yes counts as consent; every other button value ends the check or the wait that asked.
    return ShowModuleMessage(stage.Host, stage.ModuleOwnerWindow, caption, text) == Prompter::Yes;
}

}  // namespace

Prompter::Button ShowModuleMessage(StageHost& host, uint32_t ownerWindow, const QString& caption,
                                   const QString& text, Prompter::Buttons buttons) {
    return host.ShowMessage(ownerWindow, caption.left(kMaxBoxText), text.left(kMaxBoxText),
                            Prompter::Icon::Warning, buttons);
}

bool CheckControllers(StageController& stage) {
    const QString attention = QStringLiteral("Внимание !");
    for (uint32_t c = 0; c < stage.DeviceCount; ++c) {
        // Stays on one controller until a reading raises no question, so a Yes leads to a fresh
        // reading and not to the next controller.
        for (;;) {
            const UsmcState* read = stage.ReadState(static_cast<int>(c));
            if (!read) break;
            // Every check of one pass uses this one reading.
            const UsmcState state = *read;
            bool asked = false;
            if (state.Temperature > kMaxTemperature) {
                asked = true;
                if (!Ask(stage, attention,
                         QStringLiteral("Высокая температура ") + General(state.Temperature, 3) +
                             QStringLiteral("°C близка к критической 70°C.\n"
                                            "Устраните проблему. Проверить состояние ?")))
                    return false;
            }
            // A state the driver could not give reads as zeros, so it arrives here as 0 volts and
            // the operator is asked.
            if (state.Voltage < kMinVoltage) {
                asked = true;
                if (!Ask(stage, attention,
                         QStringLiteral("Низкое напряжение ") + General(state.Voltage, 2) +
                             QStringLiteral(" Вольт.\nУстраните проблему. Проверить состояние ?")))
                    return false;
            }
            if (state.Voltage > kMaxVoltage) {
                asked = true;
                if (!Ask(stage, QStringLiteral("Опасно !"),
                         QStringLiteral("Высокое напряжение ") + General(state.Voltage, 2) +
                             QStringLiteral(" Вольт.\nУстраните проблему. Проверить состояние ?")))
                    return false;
            }
            if (!asked) break;
        }
    }
    return true;
}

QString BusyTimeoutQuestion(int32_t busyTimeoutMs) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The limit is shown in seconds: 60000 gives 60, and 1500 gives one and a half with the
    // locale's separator.
    return QStringLiteral("Нагружение не закончилось за ") +
           locale.toString(busyTimeoutMs / 1000.0, 'g', 6) +
           QStringLiteral(
               " с.\nПродолжить ожидание ?\n"
               "Если ответить «Нет», стол останется на месте до окончания нагружения.");
}

void AppendTrigger(StageScript& script, StageController& stage, int controller,
                   std::function<void(TesterOutcome)> then) {
    // `end` is copied into several steps; the shared pointer lets all copies call the same
    // function object.
    auto done = std::make_shared<std::function<void(TesterOutcome)>>(std::move(then));
    auto end = [&script, done](TesterOutcome outcome) {
        // Dropping comes before the callback, so that steps the callback appends are not dropped
        // as well.
        script.DropRest();
        (*done)(outcome);
    };
    script.Then([&stage, controller, end] {
        if (!stage.Present(controller)) {
            end(TesterOutcome::Return);
            return true;
        }
        stage.StartTesterPulse(controller);
        return true;
    });
    // PulseDuration and WaitBusy are taken when the steps are appended, while BusyTimeout is read
    // at each look of the last step. A later change to the first two does not reach a handshake
    // already queued.
    script.Do([&stage] { stage.EndTesterPulse(); }, stage.PulseDuration);
    // The operator's answer when the tester has not started its load cycle: Yes returns to the
    // start point, No goes on. Either is carried out only once the tester has let go: a load that
    // begins while the question is open is waited for like any other.
    auto returnWanted = std::make_shared<bool>(false);
    script.Then(
        [&stage, returnWanted] {
            // Busy (or busy and done), or its line cannot be read: the wait below.
            if (stage.ReadTesterLine() == StageController::TesterLine::Unreadable ||
                stage.BusySeen())
                return true;
            *returnWanted = Ask(stage, QStringLiteral("Внимание !"),
                                QStringLiteral("Приложение нагрузки не происходит!\n"
                                               "Вернуться в исходное состояние ?"));
            // The result can be ignored: if a load began while the box was open, the interlock
            // still holds and the next step waits for it.
            stage.OperatorAnswered();
            return true;
        },
        stage.WaitBusy);
    // The tester is busy until the interlock lets go; the operator is asked once it has been busy
    // too long.
    auto waitStart = std::make_shared<int64_t>(-1);
    script.Then([&stage, end, waitStart, returnWanted] {
        // -1 marks a wait not yet begun. With a first look at 5000 and a BusyTimeout of 60000 the
        // question comes at 65000; a Yes restarts the count after the box has closed, so the time
        // spent answering is not counted.
        if (*waitStart < 0) *waitStart = stage.Host.ElapsedMs();
        if (!stage.TesterLoaded()) {
            end(*returnWanted ? TesterOutcome::Return : TesterOutcome::Made);
            return true;
        }
        if (stage.Host.ElapsedMs() - *waitStart < stage.BusyTimeout) return false;
        if (!Ask(stage, QStringLiteral("Внимание !"), BusyTimeoutQuestion(stage.BusyTimeout))) {
            end(TesterOutcome::Stay);
            return true;
        }
        *waitStart = stage.Host.ElapsedMs();
        return false;
    });
}

bool TriggerIndentation(StageController& stage, int controller) {
    if (!stage.Present(controller) || stage.AbortRequested) return false;
    StageScript script(stage);
    script.StopWhen([&stage] { return stage.AbortRequested; });
    bool made = false;
    AppendTrigger(script, stage, controller,
                  [&made](TesterOutcome outcome) { made = outcome == TesterOutcome::Made; });
    // Return and Stay also let the script finish as Done, so its status alone does not tell that
    // the indentation was made.
    return script.RunToEnd() == StageScript::Status::Done && made;
}
