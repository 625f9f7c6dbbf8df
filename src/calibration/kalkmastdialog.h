#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class Prompter;

// The length of a line drawn on a reference image: its screen size in pixels and the physical size
// the operator knows, in micrometres.
class TKalkMastDialog : public QDialog {
    Q_OBJECT
  public:
    TKalkMastDialog(Prompter& prompter, QWidget* parent = nullptr);

    QLabel* ScrSz;
    QLineEdit* FSz;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

  private:
    void ApplyButtonClick();
    Prompter& prompter_;
};
