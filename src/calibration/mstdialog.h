#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class FileChooser;
class Prompter;
class TKalibWin;

// Entry of one named scale: micrometres per image pixel. The fields keep their text between uses.
class TMstDialog : public QDialog {
    Q_OBJECT
  public:
    TMstDialog(Prompter& prompter, FileChooser& fileChooser, TKalibWin& kalibWin,
               QWidget* parent = nullptr);
    float Value() const { return value_; }
    QString Name() const;

    QLineEdit* EditName;
    QLineEdit* EditMst;
    QPushButton* KalibButton;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ApplyButtonClick();
    // "Калибр": the scale measured on a reference image goes into EditMst.
    void KalibButtonClick();
    Prompter& prompter_;
    FileChooser& fileChooser_;
    TKalibWin& kalibWin_;
    float value_ = 0;
};
