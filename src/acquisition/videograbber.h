#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>

#include "captureengine.h"

class QTimer;

// The video view of the capture window: it shows the frames of a capture engine zoomed, tells
// when no signal comes, and runs the device's set-up dialogs. The engine does everything else; the
// view either shows an engine of its owner's or owns one made from a device list.
//
// Its device, stream, overlay, capture and setting members are the engine's own, for the callers
// that hold the view (the picture controls, the benchmark); see CaptureEngine for what they do.
//
// Threading: every member is called on the GUI thread.
class VideoGrabber : public QWidget {
    Q_OBJECT
  public:
    enum DialogKind { dlg_VideoDevice, dlg_StreamConfig, dlg_VideoCrossbar };
    using FrameCaptureDest = CaptureEngine::FrameCaptureDest;
    static constexpr FrameCaptureDest fc_TBitmap = CaptureEngine::fc_TBitmap;
    static constexpr FrameCaptureDest fc_BmpFile = CaptureEngine::fc_BmpFile;
    static constexpr FrameCaptureDest fc_JpegFile = CaptureEngine::fc_JpegFile;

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

    // The engine's members.
    QStringList VideoDevices() const { return engine_->VideoDevices(); }
    int VideoDevice() const { return engine_->VideoDevice(); }
    void SetVideoDevice(int position) { engine_->SetVideoDevice(position); }
    ::VideoDevice* CurrentDevice() const { return engine_->CurrentDevice(); }
    QStringList VideoSizes() const { return engine_->VideoSizes(); }
    int VideoSize() const { return engine_->VideoSize(); }
    QSize CurrentFrameSize() const { return engine_->CurrentFrameSize(); }
    void SetVideoSize(int position) { engine_->SetVideoSize(position); }
    QStringList VideoInputs() const { return engine_->VideoInputs(); }
    int VideoInput() const { return engine_->VideoInput(); }
    void SetVideoInput(int position) { engine_->SetVideoInput(position); }
    QStringList AnalogVideoStandards() const { return engine_->AnalogVideoStandards(); }
    int AnalogVideoStandard() const { return engine_->AnalogVideoStandard(); }
    void SetAnalogVideoStandard(int position) { engine_->SetAnalogVideoStandard(position); }
    bool IsAnalogVideoDecoderAvailable() const { return engine_->IsAnalogVideoDecoderAvailable(); }
    bool IsVideoCrossbarAvailable() const { return engine_->IsVideoCrossbarAvailable(); }
    bool StartPreview() { return engine_->Start(); }
    void StopPreview() { engine_->Stop(); }
    bool IsPreviewing() const { return engine_->IsStreaming(); }
    void SetShapeOverlay(const QRect& frameRect, const QColor& penColour, int penWidth) {
        engine_->SetShapeOverlay(frameRect, penColour, penWidth);
    }
    void SetShapeOverlayEnabled(bool enabled) { engine_->SetShapeOverlayEnabled(enabled); }
    bool ShapeOverlayEnabled() const { return engine_->ShapeOverlayEnabled(); }
    QRect ShapeOverlayRect() const { return engine_->ShapeOverlayRect(); }
    int ShapeOverlayPenWidth() const { return engine_->ShapeOverlayPenWidth(); }
    using FrameOverlay = CaptureEngine::FrameOverlay;
    void SetFrameOverlay(FrameOverlay overlay) { engine_->SetFrameOverlay(std::move(overlay)); }
    qint64 CaptureFrameTo(FrameCaptureDest dest, const QString& fileName) {
        return engine_->CaptureFrameTo(dest, fileName);
    }
    bool IsVideoQualitySettingAvailable(int index) const {
        return engine_->IsVideoQualitySettingAvailable(index);
    }
    bool IsCameraControlSettingAvailable(int index) const {
        return engine_->IsCameraControlSettingAvailable(index);
    }
    SettingState VideoQuality(int index) const { return engine_->VideoQuality(index); }
    SettingState CameraControl(int index) const { return engine_->CameraControl(index); }
    bool SetVideoQuality(int index, bool automatic, bool toDefault, int value) {
        return engine_->SetVideoQuality(index, automatic, toDefault, value);
    }
    bool SetCameraControl(int index, bool automatic, bool toDefault, int value) {
        return engine_->SetCameraControl(index, automatic, toDefault, value);
    }
    void SetVideoProcessingTopDown(bool on) { engine_->SetVideoProcessingTopDown(on); }
    void SetVideoProcessingLeftRight(bool on) { engine_->SetVideoProcessingLeftRight(on); }
    bool VideoProcessingTopDown() const { return engine_->VideoProcessingTopDown(); }
    bool VideoProcessingLeftRight() const { return engine_->VideoProcessingLeftRight(); }
    qint64 FramesMade() const { return engine_->FramesMade(); }
    qint64 OverlayNanoseconds() const { return engine_->OverlayNanoseconds(); }

  signals:
    // The engine's signals of the same names.
    void FrameCaptureCompleted(const QImage& frameBitmap, int bitmapWidth, int bitmapHeight,
                               qint64 frameNumber, qint64 frameTimeMs, int destType,
                               const QString& fileName, bool success, qint64 frameId);
    void VideoDeviceSelected();
    void DeviceError(const QString& text);
    // After the view has gone black.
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
