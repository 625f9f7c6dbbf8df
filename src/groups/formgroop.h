/*
 * Declares the dialog that stands between the operator and a GroupEditorModel. The model holds the
 * rows, the table displays them, and the collection passed in receives the result.
 */
#pragma once

#include <QDialog>

#include "groupeditormodel.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class FileChooser;
class GroopCompare;
class Prompter;

// The group editor: gives every square-pyramid measurement its distance and adds the group to
// the collection. Created once; its template, check boxes and edits keep their values.
class TFormGroop : public QDialog {
    Q_OBJECT
  public:
    TFormGroop(GroopCompare& groups, const QString& appFolder, Prompter& prompter,
               FileChooser& fileChooser, QWidget* parent = nullptr);

    GroupEditorModel& Model() { return model_; }

    // The widgets belong to Qt's parent tree and are not deleted here.
    QLineEdit* GroopName;
    QCheckBox* CheckBoxSample;
    QTableWidget* StringGridGroop;
    QLineEdit* EditStart;
    QLineEdit* EditStep;
    QRadioButton* RadioButtonAll;
    QRadioButton* RadioButtonCurrent;
    QPushButton* ButtonSetMetric;
    QPushButton* ButtonLoadMask;
    QPushButton* ButtonSaveMask;
    QPushButton* Button3;
    QPushButton* Button4;
    QCheckBox* CheckBoxSaveGroop;

  protected:
    void showEvent(QShowEvent* event) override;
    // Sees the key presses of the cell editors, on which the table's delegate installs the dialog
    // as a filter.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormShow();
    void ShowRows();
    void ButtonSetMetricClick();
    void ButtonLoadMaskClick();
    void ButtonSaveMaskClick();
    void Button3Click();
    // True when there was a notice and it has been shown.
    bool Notify(const std::optional<EditorNotice>& notice);

    GroopCompare& groups_;
    QString appFolder_;
    Prompter& prompter_;
    FileChooser& fileChooser_;
    GroupEditorModel model_;
    // True while ShowRows writes to the table.
    bool filling_ = false;
};
