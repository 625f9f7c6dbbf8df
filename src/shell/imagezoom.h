#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class ImageCanvas;
class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;

// The zoom of the measuring image: the strip above the scroll box ("−", "+", "По размеру окна",
// "1:1", the loupe switch and the zoom in per cent), Ctrl + wheel over the image, Ctrl + plus,
// Ctrl + minus and Ctrl + 0 in the window. The zoom stays when another image is shown.
class ImageZoom : public QObject {
    Q_OBJECT
  public:
    // placeImage sizes the scroll box's holder to the image control and centres a smaller control;
    // window receives the shortcuts.
    ImageZoom(QScrollArea& scrollBox, ImageCanvas& image, std::function<void()> placeImage,
              QWidget& window);

    QWidget* Bar;
    QToolButton* ZoomOutButton;
    QToolButton* ZoomInButton;
    QToolButton* FitButton;
    QToolButton* ActualSizeButton;
    QToolButton* LoupeButton;
    QLabel* ZoomLabel;

    // Sets the zoom, keeping the picture point under `anchor` (scroll box viewport coordinates;
    // the viewport's centre when not given) where it is on the screen.
    void SetZoom(double zoom, std::optional<QPoint> anchor = std::nullopt);
    void ZoomIn(std::optional<QPoint> anchor = std::nullopt);
    void ZoomOut(std::optional<QPoint> anchor = std::nullopt);
    // The whole picture in the scroll box, centred.
    void FitToWindow();
    void ActualSize();

    // The loupe shows while a measuring tool is selected and the loupe switch is down.
    void SetMeasuringTool(bool measuring);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void UpdateLoupe();

    QScrollArea& scrollBox_;
    QWidget* viewport_;  // the scroll box's viewport, watched for Ctrl + wheel
    ImageCanvas& image_;
    std::function<void()> placeImage_;
    bool measuring_ = false;
    int wheelRest_ = 0;  // wheel angle not yet turned into a step (fine-grained wheels)
};
