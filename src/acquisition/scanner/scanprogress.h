#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;

// The window shown while pages arrive: the page number, the bytes of the page so far and
// "Отмена", which stops the scan.
class TScanProgress : public QDialog {
    Q_OBJECT
  public:
    explicit TScanProgress(QWidget* parent = nullptr);

    void Begin();
    // Shows the figures (at most every few tens of milliseconds unless the page changes) and lets
    // the window's events, "Отмена" among them, be handled.
    void Update(int page, qint64 bytes);

    QLabel* PageLabel;
    QLabel* BytesLabel;
    QPushButton* CancelButton;

  signals:
    void CancelRequested();

  protected:
    void reject() override;  // Escape and the close box cancel too

  private:
    void Show(int page, qint64 bytes);
    QElapsedTimer sinceShown_;
    int page_ = 0;
};
