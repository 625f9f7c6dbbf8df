#pragma once

#include <QDialog>

class QTextBrowser;

// The short help on the operator's work (F1): a bundled HTML page in its own window, which stays
// open beside the main window.
class THelpForm : public QDialog {
    Q_OBJECT
  public:
    explicit THelpForm(QWidget* parent = nullptr);
    // Shows the window (again) in front.
    void ShowHelp();

    QTextBrowser* Browser;
};
