#pragma once

#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What the camera layer (the devices and the capture engine) did: devices opened and closed with
// their formats, streams started and stopped, frames dropped, time-outs. Quiet below warnings
// unless enabled: QT_LOGGING_RULES="hardness.camera.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCamera)

// Picture settings of a capture device. Video quality settings and camera control settings are
// numbered as the capture window and the picture controls know them.
enum class SettingKind { Quality, Control };

// Video quality indices.
inline constexpr int vq_Brightness = 0;
inline constexpr int vq_Contrast = 1;
inline constexpr int vq_Hue = 2;
inline constexpr int vq_Saturation = 3;
inline constexpr int vq_Sharpness = 4;
inline constexpr int vq_Gamma = 5;
inline constexpr int vq_ColorEnable = 6;
inline constexpr int vq_WhiteBalance = 7;
inline constexpr int vq_BacklightCompensation = 8;
inline constexpr int vq_Gain = 9;
inline constexpr int kVideoQualityCount = 10;
// Camera control indices.
inline constexpr int cc_Pan = 0;
inline constexpr int cc_Tilt = 1;
inline constexpr int cc_Roll = 2;
inline constexpr int cc_Zoom = 3;
inline constexpr int cc_Exposure = 4;
inline constexpr int cc_Iris = 5;
inline constexpr int cc_Focus = 6;
inline constexpr int kCameraControlCount = 7;

// One setting as the device reports it. Unavailable settings carry zeros.
struct SettingState {
    bool available = false;
    bool autoAvailable = false;
    bool automatic = false;
    int min = 0;
    int max = 0;
    int step = 0;
    int defaultValue = 0;
    int value = 0;
};

// A capture device behind the capture window: a real camera or the simulated one.
//
// Threading: NextFrame runs on the capture thread only, while the preview runs; every other member
// is called on the GUI thread. Settings and mirroring may change while frames are read, so
// implementations guard what both threads touch.
class VideoDevice {
  public:
    virtual ~VideoDevice() = default;

    virtual QString Name() const = 0;
    // Opens the device and learns its sizes, inputs, standards and settings; false with a reason.
    virtual bool Open(QString* error) = 0;
    virtual void Close() = 0;

    // Frame sizes the device offers, the preferred one first is not implied: the list is sorted
    // by area. PreferredSize is the position chosen when nothing else is.
    virtual QList<QSize> FrameSizes() const = 0;
    virtual int PreferredSize() const { return 0; }

    // Video inputs (a crossbar) and analog TV standards (a decoder), with the current positions.
    virtual QStringList Inputs() const { return {}; }
    virtual int Input() const { return -1; }
    virtual bool SetInput(int) { return false; }
    virtual QStringList Standards() const { return {}; }
    virtual int Standard() const { return -1; }
    virtual bool SetStandard(int) { return false; }
    virtual bool HasCrossbar() const { return false; }
    virtual bool HasDecoder() const { return false; }

    // Streams frames of this size until StopStreaming.
    virtual bool StartStreaming(QSize size, QString* error) = 0;
    virtual void StopStreaming() = 0;

    enum class FrameResult { Frame, Timeout, Lost };
    // Waits up to timeoutMs for the next frame and fills `frame` (RGB32). Lost: the device is gone
    // (unplugged) and will send nothing more. Capture thread only.
    virtual FrameResult NextFrame(QImage& frame, int timeoutMs) = 0;
    // The time from one frame to the next of the stream as the device is set now, in milliseconds
    // (its frame interval, or a longer manual exposure); 0 when it does not tell.
    virtual double FramePeriodMs() const { return 0; }

    virtual SettingState Setting(SettingKind kind, int index) const = 0;
    // Sets a value or the automatic mode, or returns the setting to its default.
    virtual bool SetSetting(SettingKind kind, int index, bool automatic, bool toDefault,
                            int value) = 0;

    // Mirrors the picture in the device; false when it cannot, and the caller mirrors in software.
    virtual bool SetMirror(bool topDown, bool leftRight) = 0;

    // A text describing the device for the set-up dialog (driver, bus, card).
    virtual QString Description() const { return Name(); }
};

using VideoDeviceList = std::vector<std::unique_ptr<VideoDevice>>;

// The cameras of this machine: every V4L2 device that can capture.
VideoDeviceList EnumerateVideoDevices();

// "1920 x 1080".
QString FrameSizeText(QSize size);
