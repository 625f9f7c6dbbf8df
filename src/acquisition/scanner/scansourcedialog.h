#pragma once

#include <QDialog>
#include <vector>

#include "scanner.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The source selection: the devices SANE finds with their vendor and model, and the chosen
// device's source, mode and resolution. "Применить" hands the choice to the scanner, which keeps
// it for the rest of the program's run; "Отмена" changes nothing.
class TScanSourceDialog : public QDialog {
    Q_OBJECT
  public:
    TScanSourceDialog(Scanner& scanner, QWidget* parent = nullptr);

    // Lists the devices afresh and runs the dialog; true when a choice was applied.
    bool Select();

    QListWidget* DeviceList;
    QComboBox* SourceBox;
    QComboBox* ModeBox;
    QComboBox* ResolutionBox;
    QLabel* StatusLabel;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

  private:
    void DeviceListChange();
    void ApplyButtonClick();

    Scanner& scanner_;
    std::vector<ScanDevice> devices_;
};
