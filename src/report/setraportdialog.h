#pragma once

#include <QDialog>
#include <optional>

#include "reportcomposer.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Настройка отчёта": the sections of the report. Created once; its settings last for the run
// (not stored on disk). The controls show the kept settings each time it opens, and the settings
// change only when the dialog is closed with "Отчёт".
class TSetRaportDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TSetRaportDialog(QWidget* parent = nullptr);

    // Shows the dialog modally: the chosen options, or nothing when cancelled.
    std::optional<ReportOptions> Ask();

    ReportOptions Options;

    QCheckBox* c1;
    QLineEdit* e1;
    QLineEdit* e2;
    QCheckBox* CheckParticulars;
    QCheckBox* CheckImage;
    QCheckBox* c2;
    QCheckBox* c3;
    QCheckBox* c4;
    QCheckBox* c5;
    QCheckBox* c6;
    QCheckBox* CheckBoxDataGroop;
    QCheckBox* CheckBoxGraphGroop;
    QCheckBox* c7;
    QLineEdit* e3;
    QPushButton* Button1;
    QPushButton* Button2;

  private:
    void ShowOptions();
    ReportOptions ReadControls() const;
};
