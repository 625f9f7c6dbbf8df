#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "videodevice.h"

class QPainter;
class QTimer;

// The video view of the capture window and the capture component behind it: it chooses the
// device, its frame size, input and TV standard, runs the preview on a capture thread, draws the
// shape overlay and the per-frame overlay into every frame, shows the frames zoomed, and captures
// single frames asynchronously.
//
// Threading: every member is called on the GUI thread. Frames are read, mirrored in software when
// the device cannot, and drawn on by the overlays on the capture thread; they reach the view and
// the capture answer through queued calls on the GUI thread. A device that sends nothing never
// blocks the GUI thread: the capture thread waits for frames in short slices.
class VideoGrabber : public QWidget {
    Q_OBJECT
  public:
    enum DialogKind { dlg_VideoDevice, dlg_StreamConfig, dlg_VideoCrossbar };
    enum FrameCaptureDest { fc_TBitmap, fc_BmpFile, fc_JpegFile };

    explicit VideoGrabber(VideoDeviceList devices, QWidget* parent = nullptr);
    ~VideoGrabber() override;

    // Devices, sizes, inputs and standards: the lists and the current positions (-1: none).
    QStringList VideoDevices() const;
    int VideoDevice() const { return device_; }
    // Closes the current device and opens this one; VideoDeviceSelected follows. A running
    // preview goes on with the new device.
    void SetVideoDevice(int position);
    ::VideoDevice* CurrentDevice() const;
    QStringList VideoSizes() const;
    int VideoSize() const { return size_; }
    QSize CurrentFrameSize() const;
    void SetVideoSize(int position);
    QStringList VideoInputs() const;
    int VideoInput() const;
    void SetVideoInput(int position);
    QStringList AnalogVideoStandards() const;
    int AnalogVideoStandard() const;
    void SetAnalogVideoStandard(int position);
    bool IsAnalogVideoDecoderAvailable() const;
    bool IsVideoCrossbarAvailable() const;

    // Preview. StartPreview reports a device that cannot stream through DeviceError.
    bool StartPreview();
    void StopPreview();
    bool IsPreviewing() const { return thread_.joinable(); }
    // The view shows the video at this percentage; the view's size follows the zoomed video.
    void SetPreviewZoomSize(int percent);
    int PreviewZoomSize() const { return zoom_; }

    // The shape overlay: a circle outline drawn into every frame in frame pixels while enabled.
    void SetShapeOverlay(const QRect& frameRect, const QColor& penColour, int penWidth);
    void SetShapeOverlayEnabled(bool enabled);
    bool ShapeOverlayEnabled() const;
    QRect ShapeOverlayRect() const;
    int ShapeOverlayPenWidth() const;

    // The per-frame drawing hook, called on the capture thread for every frame with a painter on
    // the frame and the frame's size in pixels. It must only read state that is safe to read from
    // another thread. Set it while the preview is stopped.
    using FrameOverlay = std::function<void(QPainter& painter, QSize frameSize)>;
    void SetFrameOverlay(FrameOverlay overlay);

    QString StoragePath;

    // Asks for the next frame; FrameCaptureCompleted answers on the GUI thread. Returns the id of
    // the request (0 when the preview is not running: nothing will answer).
    qint64 CaptureFrameTo(FrameCaptureDest dest, const QString& fileName);

    // The device's own set-up dialogs (ours: this platform's drivers have none).
    void ShowDialog(DialogKind kind);
    // Tests replace the dialogs: the function returns the position chosen in the dialog's list, or
    // -1 when it is cancelled.
    std::function<int(DialogKind, const QStringList& items, int current)> dialogRunner;

    // Picture settings of the current device.
    bool IsVideoQualitySettingAvailable(int index) const;
    bool IsCameraControlSettingAvailable(int index) const;
    SettingState VideoQuality(int index) const;
    SettingState CameraControl(int index) const;
    bool SetVideoQuality(int index, bool automatic, bool toDefault, int value);
    bool SetCameraControl(int index, bool automatic, bool toDefault, int value);
    // Mirroring: by the device where it can, in software otherwise.
    void SetVideoProcessingTopDown(bool on);
    void SetVideoProcessingLeftRight(bool on);
    bool VideoProcessingTopDown() const { return topDown_; }
    bool VideoProcessingLeftRight() const { return leftRight_; }

    // Counters of the running preview: frames read from the device, frames that reached the view,
    // and the time spent in the overlays (shape and per-frame hook) in nanoseconds.
    qint64 FramesMade() const { return framesMade_.load(); }
    qint64 FramesShown() const { return framesShown_; }
    // Frames the view has painted (each new frame once).
    qint64 FramesPainted() const { return framesPainted_; }
    qint64 OverlayNanoseconds() const { return overlayNs_.load(); }
    // The last frame shown in the view, as drawn (with the overlays).
    QImage LastFrame() const { return shown_; }

  signals:
    // The answer to CaptureFrameTo: the frame (null when success is false) and its size.
    void FrameCaptureCompleted(const QImage& frameBitmap, int bitmapWidth, int bitmapHeight,
                               qint64 frameNumber, qint64 frameTimeMs, int destType,
                               const QString& fileName, bool success, qint64 frameId);
    void VideoDeviceSelected();
    void ResizeVideo();
    // The device could not be opened or started; the text names it.
    void DeviceError(const QString& text);
    // The device went away while the preview ran; the preview has been stopped.
    void DeviceLost(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void CaptureLoop();
    void Present();
    void OnLost();
    void ApplyMirror();
    void UpdateViewSize();
    QSize ViewSizeFor(QSize frame) const;

    VideoDeviceList devices_;
    int device_ = -1;
    int size_ = -1;
    int zoom_ = 100;
    bool topDown_ = false, leftRight_ = false;
    QTimer* silenceTimer_;

    // Shared with the capture thread.
    mutable std::mutex mutex_;
    QRect shapeRect_{0, 0, 60, 60};
    QColor shapeColour_ = Qt::red;
    int shapePenWidth_ = 1;
    bool shapeEnabled_ = false;
    bool softTopDown_ = false, softLeftRight_ = false;
    FrameOverlay overlay_;
    QImage latest_;
    bool presentPending_ = false;
    std::atomic<bool> running_{false};
    std::atomic<qint64> captureRequest_{0};
    std::atomic<qint64> framesMade_{0};
    std::atomic<qint64> overlayNs_{0};
    std::thread thread_;

    // GUI thread.
    qint64 nextRequestId_ = 1;
    qint64 framesShown_ = 0;
    qint64 framesPainted_ = 0;
    qint64 paintedNumber_ = 0;
    QImage shown_;
    QElapsedTimer sinceFrame_;
    QElapsedTimer sinceStart_;
};
