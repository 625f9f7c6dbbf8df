#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>

#include "captureengine.h"

class QTimer;

// The video view of the capture window: it shows the frames of a capture engine zoomed, tells
// when no signal comes, and runs the device's set-up dialogs. The engine does everything else
// (device, stream, overlays, captures, settings: callers reach it through Engine); the view either
// shows an engine of its owner's or owns one made from a device list.
//
// Threading: every member is called on the GUI thread.
class VideoGrabber : public QWidget {
    Q_OBJECT
  public:
    enum DialogKind { dlg_VideoDevice, dlg_StreamConfig, dlg_VideoCrossbar };

    // A view of the owner's engine, which must outlive it.
    explicit VideoGrabber(CaptureEngine& engine, QWidget* parent = nullptr);
    // A view with an engine of its own on these devices.
    explicit VideoGrabber(VideoDeviceList devices, QWidget* parent = nullptr);
    ~VideoGrabber() override;

    CaptureEngine& Engine() const { return *engine_; }

    // The view shows the video at this percentage; the view's size follows the zoomed video.
    void SetPreviewZoomSize(int percent);
    int PreviewZoomSize() const { return zoom_; }

    // The device's own set-up dialogs (ours: this platform's drivers have none).
    void ShowDialog(DialogKind kind);
    // Tests replace the dialogs: the function returns the position chosen in the dialog's list, or
    // -1 when it is cancelled.
    std::function<int(DialogKind, const QStringList& items, int current)> dialogRunner;

    // Frames that reached the view since the stream started, and frames the view has painted (each
    // new frame once).
    qint64 FramesShown() const { return framesShown_; }
    qint64 FramesPainted() const { return framesPainted_; }
    // The last frame shown in the view, as drawn (with the overlays).
    QImage LastFrame() const { return shown_; }

  signals:
    // The engine's DeviceLost, after the view has gone black.
    void DeviceLost(const QString& text);
    // The view's size has changed with the video's.
    void ResizeVideo();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Attach();
    void Present();
    void UpdateViewSize();
    QSize ViewSizeFor(QSize frame) const;

    CaptureEngine* engine_;
    int zoom_ = 100;
    QTimer* silenceTimer_;
    qint64 framesShown_ = 0;
    qint64 framesPainted_ = 0;
    qint64 paintedNumber_ = 0;
    QImage shown_;
    QElapsedTimer sinceFrame_;
};
