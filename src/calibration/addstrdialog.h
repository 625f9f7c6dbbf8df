#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Prompter;

// Entry of one load in kgf. The field keeps its text between uses.
class TAddStrDialog : public QDialog {
    Q_OBJECT
  public:
    TAddStrDialog(Prompter& prompter, QWidget* parent = nullptr);
    // The number read on "Применить".
    float Value() const { return value_; }

    QLineEdit* EditStr;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

  protected:
    // Every opening starts with the focus in the entry field.
    void showEvent(QShowEvent* event) override;

  private:
    void ApplyButtonClick();
    Prompter& prompter_;
    float value_ = 0;
};
