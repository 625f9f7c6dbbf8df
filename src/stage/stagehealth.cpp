#include "stagehealth.h"

#include <QLocale>

#include "stagecontroller.h"

namespace {

constexpr qsizetype kMaxBoxText = 255;
constexpr float kMaxTemperature = 60.0f;
constexpr float kMinVoltage = 7.0f;
constexpr float kMaxVoltage = 40.0f;

// General number format: at most `digits` significant digits, the locale's decimal separator.
QString General(double value, int digits) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', digits);
}

bool Ask(StageController& stage, const QString& caption, const QString& text) {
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

namespace {

// Inverts the polarity word of the synchronisation output; a mode that cannot be read is not
// written.
void ToggleSyncOutput(StageController& stage, int controller) {
    if (!stage.ReadMode(controller)) return;
    UsmcMode& mode = stage.ModeBuffer[StageController::Slot(controller)];
    mode.SyncOutInverted = UsmcBool(mode.SyncOutInverted == 0);
    stage.WriteMode(controller);
}

bool SyncInputActive(StageController& stage, int controller) {
    const UsmcState* state = stage.ReadState(controller);
    return state && state->SyncInput != 0;
}

}  // namespace

bool TriggerIndentation(StageController& stage, int controller) {
    if (!stage.Present(controller) || stage.AbortRequested) return false;
    ToggleSyncOutput(stage, controller);
    stage.Host.SleepMs(stage.PulseDuration);
    ToggleSyncOutput(stage, controller);
    if (stage.AbortRequested) return false;

    stage.Host.SleepMs(stage.WaitBusy);
    if (!SyncInputActive(stage, controller)) {
        // The tester has not started its load cycle.
        if (Ask(stage, QStringLiteral("Внимание !"),
                QStringLiteral("Приложение нагрузки не происходит!\n"
                               "Вернуться в исходное состояние ?")))
            return false;
    }

    // The tester is busy while its input is active. The wait handles window messages so that a
    // stop can reach the module, and asks the operator once the tester has been busy too long.
    int64_t waitStart = stage.Host.ElapsedMs();
    for (;;) {
        if (stage.AbortRequested) return false;
        if (!SyncInputActive(stage, controller)) return true;
        if (stage.Host.ElapsedMs() - waitStart >= stage.BusyTimeout) {
            if (!Ask(stage, QStringLiteral("Внимание !"),
                     QStringLiteral("Нагружение не закончилось за ") +
                         General(stage.BusyTimeout / 1000.0, 6) +
                         QStringLiteral(" с.\nПродолжить ожидание ?")))
                return false;
            waitStart = stage.Host.ElapsedMs();
            continue;
        }
        stage.Host.ProcessEvents();
    }
}
