#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QProgressBar;

// A borderless splash window: a picture with a 16-pixel progress bar (0..100) below it.
class TStartForm : public QWidget {
    Q_OBJECT
  public:
    explicit TStartForm(const QPixmap& picture, QWidget* parent = nullptr);
    // Moves the bar and paints at once, before the event loop runs.
    void SetProgress(int value);
    int Progress() const;

    QLabel* Picture;
    QProgressBar* ProgressBar;
};

// The program's splash: its own picture and an empty caption.
class TStartFormH : public TStartForm {
    Q_OBJECT
  public:
    explicit TStartFormH(QWidget* parent = nullptr);
};
