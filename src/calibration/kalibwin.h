#pragma once

#include <QDialog>
#include <QPoint>

class QScrollArea;
class ImageCanvas;
class TKalkMastDialog;

// A reference image on which the operator draws a line along a known length.
class TKalibWin : public QDialog {
    Q_OBJECT
  public:
    TKalibWin(TKalkMastDialog& lengthDialog, QWidget* parent = nullptr);

    // Replaces the picture shown.
    void SetPicture(const QImage& picture);
    // Micrometres per pixel from the confirmed length dialog.
    float Scale() const;

    QScrollArea* ScrollBox;
    ImageCanvas* Image;

  private:
    void ImageMouseDown(QPoint at);
    void ImageMouseMove(QPoint at);
    void ImageMouseUp();
    void DrawLine();

    TKalkMastDialog& lengthDialog_;
    QPoint start_, end_;
    bool pressed_ = false;
};
