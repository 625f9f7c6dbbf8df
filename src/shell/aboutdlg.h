#pragma once

#include <QDialog>

class QLabel;

// The about box with the program's version and build.
class TAboutDlgH : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutDlgH(QWidget* parent = nullptr);

    static QString VersionText();
    static QString BuildText();

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Build;
};
