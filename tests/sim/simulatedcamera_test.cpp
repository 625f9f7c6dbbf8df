#include "simulatedcamera.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <cmath>

#include "tempappfolder.h"

namespace {

struct Stats {
    double mean = 0, deviation = 0, chroma = 0;  // chroma: mean |r - b|
};

Stats Measure(const QImage& image) {
    Stats s;
    double sum = 0, squares = 0, chroma = 0;
    const int n = image.width() * image.height();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double l = qGray(line[x]);
            sum += l;
            squares += l * l;
            chroma += std::abs(qRed(line[x]) - qBlue(line[x]));
        }
    }
    s.mean = sum / n;
    s.deviation = std::sqrt(squares / n - s.mean * s.mean);
    s.chroma = chroma / n;
    return s;
}

QImage Frame(SimulatedCamera& camera) {
    QImage frame;
    EXPECT_EQ(camera.NextFrame(frame, 1000), VideoDevice::FrameResult::Frame);
    return frame;
}

class Simulated : public ::testing::Test {
  protected:
    void SetUp() override {
        camera.SetSteady(true);
        ASSERT_TRUE(camera.Open(nullptr));
        ASSERT_TRUE(camera.StartStreaming({640, 480}, nullptr));
        plain = Frame(camera);
    }
    SimulatedCamera camera{200.0};
    QImage plain;
};

}  // namespace

TEST_F(Simulated, PictureControlsActOnThePicture) {
    enum Effect { Brighter, Darker, MoreContrast, LessContrast, Grey };
    struct Case {
        SettingKind kind;
        int index;
        int value;
        Effect effect;
    };
    const Case cases[] = {
        {SettingKind::Quality, vq_Brightness, 40, Brighter},
        {SettingKind::Quality, vq_Brightness, -40, Darker},
        {SettingKind::Quality, vq_Contrast, 180, MoreContrast},
        {SettingKind::Quality, vq_Contrast, 40, LessContrast},
        {SettingKind::Quality, vq_Gamma, 200, Brighter},
        {SettingKind::Quality, vq_Gamma, 60, Darker},
        {SettingKind::Quality, vq_Gain, 20, Brighter},
        {SettingKind::Control, cc_Exposure, 50, Darker},
        {SettingKind::Control, cc_Exposure, 130, Brighter},
        {SettingKind::Quality, vq_Saturation, 0, Grey},
    };
    const Stats base = Measure(plain);
    for (const Case& c : cases) {
        const SettingState before = camera.Setting(c.kind, c.index);
        ASSERT_TRUE(before.available);
        ASSERT_TRUE(camera.SetSetting(c.kind, c.index, false, false, c.value));
        const Stats s = Measure(Frame(camera));
        switch (c.effect) {
            case Brighter:
                EXPECT_GT(s.mean, base.mean + 5) << c.index;
                break;
            case Darker:
                EXPECT_LT(s.mean, base.mean - 5) << c.index;
                break;
            case MoreContrast:
                EXPECT_GT(s.deviation, base.deviation * 1.3) << c.index;
                break;
            case LessContrast:
                EXPECT_LT(s.deviation, base.deviation * 0.7) << c.index;
                break;
            case Grey:
                EXPECT_GT(base.chroma, 5);
                EXPECT_LT(s.chroma, 1.0);
                break;
        }
        ASSERT_TRUE(camera.SetSetting(c.kind, c.index, false, true, 0));  // back to default
        EXPECT_EQ(camera.Setting(c.kind, c.index).value, before.defaultValue);
    }
    EXPECT_EQ(Frame(camera), plain);
}

TEST_F(Simulated, AutomaticModeHoldsTheDefaultAndUnofferedSettingsAreUnavailable) {
    ASSERT_TRUE(camera.SetSetting(SettingKind::Quality, vq_Gain, true, false, 80));
    const SettingState gain = camera.Setting(SettingKind::Quality, vq_Gain);
    EXPECT_TRUE(gain.automatic);
    EXPECT_EQ(gain.value, 80);
    EXPECT_EQ(Frame(camera), plain);
    EXPECT_FALSE(camera.Setting(SettingKind::Control, cc_Focus).available);
    EXPECT_FALSE(camera.Setting(SettingKind::Quality, vq_Hue).available);
    EXPECT_FALSE(camera.SetSetting(SettingKind::Control, cc_Focus, false, false, 1));
    // Automatic where the setting has no automatic mode stays manual.
    ASSERT_TRUE(camera.SetSetting(SettingKind::Quality, vq_Brightness, true, false, 10));
    EXPECT_FALSE(camera.Setting(SettingKind::Quality, vq_Brightness).automatic);
}

TEST_F(Simulated, MirroringFlipsTheSensor) {
    ASSERT_TRUE(camera.SetMirror(false, true));
    EXPECT_EQ(Frame(camera), plain.mirrored(true, false));
    ASSERT_TRUE(camera.SetMirror(true, true));
    EXPECT_EQ(Frame(camera), plain.mirrored(true, true));
}

// The central indentation spans its known diagonal across the frame's middle row and column.
TEST_F(Simulated, TheCentralIndentationHasItsKnownDiagonal) {
    for (QSize size : {QSize(640, 480), QSize(1920, 1080)}) {
        ASSERT_TRUE(camera.StartStreaming(size, nullptr));
        const QImage frame = Frame(camera);
        const int cx = size.width() / 2, cy = size.height() / 2;
        auto dark = [&](int x, int y) { return qGray(frame.pixel(x, y)) < 110; };
        int left = cx, right = cx, top = cy, bottom = cy;
        while (left > 0 && dark(left - 1, cy)) --left;
        while (right < size.width() - 1 && dark(right + 1, cy)) ++right;
        while (top > 0 && dark(cx, top - 1)) --top;
        while (bottom < size.height() - 1 && dark(cx, bottom + 1)) ++bottom;
        const double expected = SimulatedCamera::IndentationDiagonalPx(size);
        EXPECT_NEAR(right - left + 1, expected, expected * 0.02) << size.width();
        EXPECT_NEAR(bottom - top + 1, expected, expected * 0.02) << size.width();
    }
}

TEST_F(Simulated, NoiseAndDriftChangeFramesSlightly) {
    camera.SetSteady(false);
    const QImage a = Frame(camera);
    const QImage b = Frame(camera);
    EXPECT_NE(a, b);
    EXPECT_NEAR(Measure(a).mean, Measure(plain).mean, 3.0);
}

TEST_F(Simulated, SilenceTimesOutAndUnplugIsLost) {
    camera.SimulateSilence(true);
    QImage frame;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(camera.NextFrame(frame, 50), VideoDevice::FrameResult::Timeout);
    EXPECT_LT(clock.elapsed(), 1000);
    camera.SimulateSilence(false);
    camera.SimulateUnplug();
    EXPECT_EQ(camera.NextFrame(frame, 50), VideoDevice::FrameResult::Lost);
    EXPECT_FALSE(camera.StartStreaming({641, 480}, nullptr));
}

TEST(DeviceList, TheSimulatedCameraIsOfferedAfterTheRealOnes) {
    const VideoDeviceList devices = WithSimulatedCamera(EnumerateVideoDevices());
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.back()->Name(), QStringLiteral("Имитатор камеры"));
    for (size_t i = 0; i + 1 < devices.size(); ++i)
        EXPECT_TRUE(devices[i]->Name().contains(QStringLiteral("/dev/video")));
}

namespace {

// HARDNESS_SIM_SPECIMEN set for the life of the object.
struct SpecimenVariable {
    explicit SpecimenVariable(const QString& path) {
        qputenv(SimulatedCamera::kSpecimenVariable, QFile::encodeName(path));
    }
    ~SpecimenVariable() { qunsetenv(SimulatedCamera::kSpecimenVariable); }
};

}  // namespace

// A specimen file that cannot be read keeps the camera closed, naming the file and the line.
TEST(SimulatedBench, ABadSpecimenFileIsNamedWithItsLine) {
    TempAppFolder folder;
    folder.Write("образец.txt", "load_kgf = 0.5\num_per_pixel = 0.25\nedge_x_um = 8 mm\n");
    const QString path = folder.File("образец.txt");
    SpecimenVariable variable(path);
    SimulatedCamera camera;
    QString error;
    EXPECT_FALSE(camera.Open(&error));
    EXPECT_EQ(
        error,
        QStringLiteral("файл образца «%1», строка 3: «edge_x_um»: ожидается число").arg(path));
}

// With a specimen and no simulated stage driver in the process, the camera looks at the specimen
// resting over X = Y = 13 mm, without drift; the specimen's edge 40 um left of it.
TEST(SimulatedBench, WithoutTheStageDriverTheViewRestsInOnePlace) {
    TempAppFolder folder;
    folder.Write("образец.txt",
                 "load_kgf = 0.5\num_per_pixel = 0.5\nedge_x_um = 12960\nprofile\n0 500\n");
    SpecimenVariable variable(folder.File("образец.txt"));
    SimulatedCamera camera(200.0);
    ASSERT_TRUE(camera.Open(nullptr));
    ASSERT_TRUE(camera.StartStreaming({640, 480}, nullptr));
    const QImage a = Frame(camera), b = Frame(camera);
    auto column = [&](const QImage& frame, int x) {
        double sum = 0;
        for (int y = 0; y < frame.height(); ++y) sum += qGray(frame.pixel(x, y));
        return sum / frame.height();
    };
    EXPECT_LT(column(a, 320 - 80 - 3), 70);  // the mount
    EXPECT_GT(column(a, 320 - 80 + 12), 120);
    // Noise only: the scene does not drift.
    EXPECT_NE(a, b);
    EXPECT_NEAR(column(a, 200), column(b, 200), 1.0);
}
