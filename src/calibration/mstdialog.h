#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Prompter;

// Entry of one named scale: micrometres per image pixel. The fields keep their text between uses.
class TMstDialog : public QDialog {
    Q_OBJECT
public:
    TMstDialog(Prompter& prompter, QWidget* parent = nullptr);
    float Value() const { return value_; }
    QString Name() const;

    QLineEdit* EditName;
    QLineEdit* EditMst;
    QPushButton* KalibButton;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

signals:
    // "Калибр": the scale is to be measured on a reference image; the result goes into EditMst.
    void CalibrateRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyButtonClick();
    Prompter& prompter_;
    float value_ = 0;
};
