#pragma once

#include <QToolBar>

class QAction;
class QButtonGroup;
class QComboBox;
class QMenu;
class QToolButton;

// The main window's toolbar: the camera and the scanner, the image files, the mouse tools, the
// filter and information switches, the scale, load and ball selectors, settings, "О программе"
// and "Выход". It only shows and reports; the window acts on what is chosen.
class MainToolBar : public QToolBar {
    Q_OBJECT
  public:
    explicit MainToolBar(QWidget* parent);

    // Checks the tool's button; the ball selector shows with the Brinell tool only.
    void ShowTool(int toolMode);
    // Places a widget right after the last measuring tool.
    void InsertAfterTools(QWidget* widget);
    // Ctrl+O, Ctrl+W and Ctrl+1..7 for the tools, taken in `window`; the tool-tips show the keys.
    void BindShortcuts(QWidget* window);

    QToolButton* VideoSource;
    QToolButton* ScanerBnt;
    QMenu* PopupScan;
    QAction* TwainSetupItem;
    QAction* SaveScanAsItem;
    QAction* AutoNumberItem;
    QToolButton* AddButton;
    QToolButton* RemButton;
    QToolButton* RemAllButton;
    QToolButton* PointButton;
    QToolButton* LineButton;
    QToolButton* HVButton;
    QToolButton* HtrButton;
    QToolButton* HromButton;
    QToolButton* HbclButton;
    QToolButton* HBButton;
    QToolButton* TestProc;
    QToolButton* InformBtn;
    QComboBox* MastList;
    QComboBox* PList;
    QComboBox* ComboBoxBr;
    QToolButton* Particulars;
    QToolButton* Laboratory;
    QToolButton* SetLoading;
    QToolButton* About;
    QToolButton* ExitBtn;

  signals:
    // A tool button was clicked.
    void ToolChosen(int toolMode);

  private:
    QButtonGroup* toolGroup_ = nullptr;
    QAction* ballAction_ = nullptr;       // the action holding ComboBoxBr
    QAction* ballLabelAction_ = nullptr;  // and its label
};
