#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class Prompter;

// The ruler's division: a value and its length unit.
class TSetScaleForm : public QDialog {
    Q_OBJECT
  public:
    explicit TSetScaleForm(Prompter& prompter, QWidget* parent = nullptr);

    // Presets the dialog with the value ("0.00") and unit and shows it; on "Применить" both take
    // the entered values and true is returned.
    bool Edit(double& division, int32_t& unitIndex);

    QLineEdit* EditMst;
    QComboBox* ComboRaz;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

  private:
    void ApplyButtonClick();
    Prompter& prompter_;
    float value_ = 0;
};

class TSetScaleFormH : public TSetScaleForm {
    Q_OBJECT
  public:
    using TSetScaleForm::TSetScaleForm;
};
