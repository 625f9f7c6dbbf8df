#pragma once

#include <QDialog>

#include "loadtables.h"

class QListWidget;
class QPushButton;
class Prompter;
class TAddStrDialog;
class TMstDialog;

// The loads and scales settings. Works on copies of the tables and hands them back only on
// "Применить".
class TSetDialog : public QDialog {
    Q_OBJECT
  public:
    TSetDialog(TAddStrDialog& addStrDialog, TMstDialog& mstDialog, QWidget* parent = nullptr);

    // Shows the dialog modally on copies of the tables; true when confirmed, the tables then hold
    // the edited copies (not yet sorted).
    bool Edit(LoadTable& loads, ScaleTable& scales);

    LoadTable WorkLoads;
    ScaleTable WorkScales;

    QListWidget* MastList;
    QPushButton* AddMast;
    QPushButton* DelMast;
    QPushButton* EditMast;
    QListWidget* PList;
    QPushButton* AddStrengh;
    QPushButton* DelStrengh;
    QPushButton* EditStrengh;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;
    // "Лабораторная база…": the window that owns the dialog opens the database's settings.
    QPushButton* LabButton;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FillLists();
    void AddStrenghClick();
    void EditStrenghClick();
    void DelStrenghClick();
    void AddMastClick();
    void EditMastClick();
    void DelMastClick();

    TAddStrDialog& addStrDialog_;
    TMstDialog& mstDialog_;
};
