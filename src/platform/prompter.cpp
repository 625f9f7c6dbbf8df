/*
 * Carries the shared shortcuts of the prompter down to one Show call, which turns its own flags
 * into a QMessageBox, runs it modally and turns the answer back. Callers see only Prompter's
 * buttons.
 */
#include "prompter.h"

#include <QMessageBox>

void Prompter::Error(const QString& text) { Show(QStringLiteral("Ошибка"), text, Icon::Error, Ok); }

bool Prompter::AskYesNo(const QString& caption, const QString& text) {
    // Anything but Yes counts as a refusal, a box closed without an answer included.
    return Show(caption, text, Icon::Question, Buttons(Yes) | No) == Yes;
}

Prompter::Button MessageBoxPrompter::Show(const QString& caption, const QString& text, Icon icon,
                                          Buttons buttons) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
        case Icon::None:
            boxIcon = QMessageBox::NoIcon;
            break;
        case Icon::Information:
            boxIcon = QMessageBox::Information;
            break;
        case Icon::Warning:
            boxIcon = QMessageBox::Warning;
            break;
        case Icon::Error:
            boxIcon = QMessageBox::Critical;
            break;
        case Icon::Question:
            boxIcon = QMessageBox::Question;
            break;
    }
    QMessageBox::StandardButtons standard;
    if (buttons & Ok) standard |= QMessageBox::Ok;
    if (buttons & Yes) standard |= QMessageBox::Yes;
    if (buttons & No) standard |= QMessageBox::No;
    if (buttons & Cancel) standard |= QMessageBox::Cancel;
    // An empty set of buttons would leave the box without a defined answer, so it gets OK.
    if (!standard) standard = QMessageBox::Ok;
    QMessageBox box(boxIcon, caption, text, standard, parent_);
    // The flag must be set before exec shows the window.
    if (onTop_) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Ok;
        case QMessageBox::Yes:
            return Yes;
        case QMessageBox::No:
            return No;
        // Any result other than the three above is reported as Cancel.
        default:
            return Cancel;
    }
}
