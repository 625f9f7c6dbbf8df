#pragma once

#include <QImage>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "simbench.h"
#include "videodevice.h"

// A microscope camera without hardware: a polished specimen with square-pyramid indentations of
// known size, a little sensor noise and a slow drift of the stage. Brightness, contrast, gamma,
// saturation, white balance, gain and exposure act on the picture; the sensor can be mirrored.
//
// With a specimen file named by HARDNESS_SIM_SPECIMEN (or a specimen given to UseSpecimen) the
// camera is the eye of the simulated bench instead: it shows that specimen under the simulated
// stage when the simulated stage driver is loaded in this process, with every indentation its
// tester has made (see SimBenchScene); without that driver the view rests in one place. Frames
// then neither drift nor change until the stage moves, apart from the sensor's noise.
class SimulatedCamera : public VideoDevice {
  public:
    explicit SimulatedCamera(double framesPerSecond = 30.0);
    ~SimulatedCamera() override;

    static constexpr const char* kSpecimenVariable = "HARDNESS_SIM_SPECIMEN";
    // Shows this specimen on the bench whatever the environment says; call before Open.
    void UseSpecimen(const BenchSample& specimen);

    static QString DeviceName();  // "Имитатор камеры"
    // The diagonal of the central indentation in pixels of a frame of this size; it sits at the
    // centre of the frame (give or take the drift).
    static double IndentationDiagonalPx(QSize frameSize);
    // Drift amplitude in pixels on each axis.
    static constexpr int kDriftPx = 6;

    QString Name() const override { return DeviceName(); }
    // Reads the bench's specimen file; a failure names the file and the line of its error.
    bool Open(QString* error) override;
    void Close() override {}
    QList<QSize> FrameSizes() const override;
    int PreferredSize() const override;
    bool StartStreaming(QSize size, QString* error) override;
    void StopStreaming() override;
    FrameResult NextFrame(QImage& frame, int timeoutMs) override;
    SettingState Setting(SettingKind kind, int index) const override;
    bool SetSetting(SettingKind kind, int index, bool automatic, bool toDefault,
                    int value) override;
    bool SetMirror(bool topDown, bool leftRight) override;
    QString Description() const override;

    // For tests: frames without noise or drift, so that two frames are equal.
    void SetSteady(bool steady);
    // Makes the next NextFrame report the device as gone (an unplugged camera).
    void SimulateUnplug();
    // Stops sending frames (a camera that goes silent) without being gone.
    void SimulateSilence(bool silent);

    // The picture of one frame with the given settings, drift offset and noise seed (pure).
    struct Picture {
        int brightness = 0, contrast = 100, saturation = 100, gamma = 100, whiteBalance = 4600;
        int gain = 0, exposure = 100;
        bool topDown = false, leftRight = false;
    };
    static void Render(const QImage& specimen, QPoint offset, const Picture& picture,
                       uint32_t noiseSeed, bool noise, QImage& frame);
    // The specimen for a frame size: larger than the frame by the drift on every side.
    static QImage MakeSpecimen(QSize frameSize);

  private:
    struct Control {
        SettingKind kind;
        int index;
        int min, max, step, defaultValue;
        bool autoAvailable;
        int value;
        bool automatic;
    };
    Control* Find(SettingKind kind, int index);
    const Control* Find(SettingKind kind, int index) const;
    Picture CurrentPicture() const;  // with mutex_ held

    const double framesPerSecond_;
    mutable std::mutex mutex_;
    std::vector<Control> controls_;
    bool topDown_ = false, leftRight_ = false;
    bool steady_ = false;
    bool unplugged_ = false;
    bool silent_ = false;

    // Capture thread state.
    QSize size_;
    QImage specimen_;
    std::chrono::steady_clock::time_point start_, nextFrame_;
    uint32_t frameSeed_ = 1;

    // The bench: the specimen given or read at Open, its scene and the stage it looks through.
    std::optional<BenchSample> givenSpecimen_;
    std::unique_ptr<SimBenchScene> bench_;
    std::unique_ptr<SimStageLink> stage_;
    std::optional<SimStageView> drawnView_;  // what specimen_ shows in bench mode
};

// The devices the program offers: the machine's cameras, then the simulated one.
VideoDeviceList WithSimulatedCamera(VideoDeviceList devices);
