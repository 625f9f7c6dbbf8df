#pragma once

#include <QFlags>
#include <QString>

class QWidget;

// Message boxes. Every caption and text shown to the operator goes through this interface, so that
// tests can see them and answer them.
class Prompter {
  public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum Button { Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    virtual ~Prompter() = default;

    // Shows a modal box and returns the button pressed (Cancel when closed otherwise).
    virtual Button Show(const QString& caption, const QString& text, Icon icon,
                        Buttons buttons) = 0;

    // The refusal box: caption "Ошибка", error icon, OK.
    void Error(const QString& text);
    // A Yes/No question box; true on Yes.
    bool AskYesNo(const QString& caption, const QString& text);
};
Q_DECLARE_OPERATORS_FOR_FLAGS(Prompter::Buttons)

// QMessageBox in the program, parented to a window of the caller's choice.
class MessageBoxPrompter : public Prompter {
  public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    // Boxes that stay above windows that stay on top themselves.
    void SetOnTop(bool onTop) { onTop_ = onTop; }
    Button Show(const QString& caption, const QString& text, Icon icon, Buttons buttons) override;

  private:
    QWidget* parent_;
    bool onTop_ = false;
};
