#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "videodevice.h"

class QPainter;
class QTimer;

// The capture engine of a camera, without any window: it opens the chosen device with its frame
// size, input and TV standard, runs the stream on a capture thread, draws the mark (a circle), the
// crop border and a per-frame hook into every frame, hands the newest frame to whoever shows it,
// and answers capture requests with single frames. The capture window shows it through its video
// view; an automatic traverse takes frames from it with no window open.
//
// Threading: every member is called on the GUI thread (the thread the engine lives in). Frames are
// read, mirrored in software when the device cannot, and drawn on by the overlays on the capture
// thread; they reach FrameAvailable and the capture answers through queued calls on the engine's
// thread. A device that sends nothing never blocks that thread: the capture thread waits for
// frames in short slices.
class CaptureEngine : public QObject {
    Q_OBJECT
  public:
    enum FrameCaptureDest { fc_TBitmap, fc_BmpFile, fc_JpegFile };

    explicit CaptureEngine(VideoDeviceList devices, QObject* parent = nullptr);
    ~CaptureEngine() override;

    // Devices, sizes, inputs and standards: the lists and the current positions (-1: none).
    QStringList VideoDevices() const;
    int VideoDevice() const { return device_; }
    // Closes the current device and opens this one; VideoDeviceSelected follows. A running stream
    // goes on with the new device.
    void SetVideoDevice(int position);
    ::VideoDevice* CurrentDevice() const;
    QStringList VideoSizes() const;
    int VideoSize() const { return size_; }
    QSize CurrentFrameSize() const;
    // A running stream restarts at the new size.
    void SetVideoSize(int position);
    QStringList VideoInputs() const;
    int VideoInput() const;
    void SetVideoInput(int position);
    QStringList AnalogVideoStandards() const;
    int AnalogVideoStandard() const;
    void SetAnalogVideoStandard(int position);
    bool IsAnalogVideoDecoderAvailable() const;
    bool IsVideoCrossbarAvailable() const;

    // The stream. Start reports a device that cannot stream through DeviceError.
    bool Start();
    void Stop();
    bool IsStreaming() const { return thread_.joinable(); }
    // Milliseconds since the stream started (the time stamp of captured frames).
    qint64 StreamElapsedMs() const { return sinceStart_.isValid() ? sinceStart_.elapsed() : 0; }

    // The mark: a circle outline drawn into every frame in frame pixels while enabled.
    void SetShapeOverlay(const QRect& frameRect, const QColor& penColour, int penWidth);
    void SetShapeOverlayEnabled(bool enabled);
    bool ShapeOverlayEnabled() const;
    QRect ShapeOverlayRect() const;
    int ShapeOverlayPenWidth() const;

    // The crop border: the four bars of CropBars drawn into every frame while on.
    void SetCropBorder(bool on, int width);

    // The per-frame drawing hook, called on the capture thread for every frame after the mark and
    // the crop border, with a painter on the frame and the frame's size in pixels. It must only
    // read state that is safe to read from another thread. Set it while the stream is stopped.
    using FrameOverlay = std::function<void(QPainter& painter, QSize frameSize)>;
    void SetFrameOverlay(FrameOverlay overlay);

    // The newest frame as drawn, once: FrameAvailable tells that there is one, and the frame is
    // null when it has been taken already or the stream has stopped since.
    QImage TakeLatestFrame();

    // Where frames captured to files go.
    QString StoragePath;

    // Asks for the next frame; FrameCaptureCompleted answers on the engine's thread. Returns the
    // id of the request (0 when the stream is not running: nothing will answer).
    qint64 CaptureFrameTo(FrameCaptureDest dest, const QString& fileName);

    // Takes one frame without the mark: the mark is switched off, after markOffDelayMs the next
    // frame is asked for, and FrameTaken answers with it, the mark back as it was. FrameNotTaken
    // answers instead when no frame comes within captureTimeoutMs, when the stream is not running
    // at the end of the pause, or when the device goes away while the frame is awaited. False
    // (and no answer) when the stream is not running or a frame is being taken already.
    bool TakeFrame();
    bool TakingFrame() const;
    // Drops the frame being taken without an answer; the mark is left as it is.
    void CancelTakeFrame();
    // The pause that lets a frame without the mark reach the device's pipeline.
    int markOffDelayMs = 200;
    // How long a requested frame may take at least; a slower camera gets three of its frame
    // periods (see CaptureTimeoutNowMs).
    int captureTimeoutMs = 2000;
    // How long a frame asked for now may take: captureTimeoutMs, or three frame periods when that
    // is longer, the period being the longer of what the device reports and what the stream shows
    // (the shortest of its last few frame intervals).
    int CaptureTimeoutNowMs() const;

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

    // Counters of the running stream: frames read from the device, and the time spent in the
    // overlays (mark, crop border and per-frame hook) in nanoseconds.
    qint64 FramesMade() const { return framesMade_.load(); }
    qint64 OverlayNanoseconds() const { return overlayNs_.load(); }

  signals:
    // The answer to CaptureFrameTo: the frame (null when success is false) and its size.
    void FrameCaptureCompleted(const QImage& frameBitmap, int bitmapWidth, int bitmapHeight,
                               qint64 frameNumber, qint64 frameTimeMs, int destType,
                               const QString& fileName, bool success, qint64 frameId);
    // The answers to TakeFrame.
    void FrameTaken(const QImage& frame);
    void FrameNotTaken();
    // A new frame waits in TakeLatestFrame.
    void FrameAvailable();
    void VideoDeviceSelected();
    // The frame size the device streams (or will stream) may have changed.
    void FrameSizeSelected();
    void StreamStarted();
    void StreamStopped();
    // The device could not be opened or started; the text names it.
    void DeviceError(const QString& text);
    // The device went away while streaming; the stream has been stopped.
    void DeviceLost(const QString& text);

  private:
    void CaptureLoop();
    void StopThread();
    void OnLost();
    void ApplyMirror();
    void AnswerCapture(const QImage& frame, qint64 request, qint64 number);
    void RequestTakenFrame();
    void EndTake(bool taken, const QImage& frame);

    VideoDeviceList devices_;
    int device_ = -1;
    int size_ = -1;
    bool topDown_ = false, leftRight_ = false;

    // Shared with the capture thread.
    mutable std::mutex mutex_;
    QRect shapeRect_{0, 0, 60, 60};
    QColor shapeColour_ = Qt::red;
    int shapePenWidth_ = 1;
    bool shapeEnabled_ = false;
    bool cropOn_ = false;
    int cropWidth_ = 2;
    bool softTopDown_ = false, softLeftRight_ = false;
    FrameOverlay overlay_;
    QImage latest_;
    bool availablePending_ = false;
    std::atomic<bool> running_{false};
    std::atomic<qint64> captureRequest_{0};
    std::atomic<qint64> framesMade_{0};
    std::atomic<qint64> overlayNs_{0};
    std::atomic<qint64> frameIntervalNs_{0};  // the stream's frame period; 0 before the 2nd frame
    std::thread thread_;

    // The engine's thread.
    qint64 nextRequestId_ = 1;
    QElapsedTimer sinceStart_;
    qint64 takeRequest_ = 0;
    bool markBeforeTake_ = false;
    QTimer* delayTimer_;  // the pause with the mark off
    QTimer* takeTimer_;   // the time limit of the requested frame
};
