#include "v4l2mapping.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include "v4l2camera.h"

TEST(V4l2Mapping, EverySettingOfThePictureControlsHasItsDriverControl) {
    struct Case {
        SettingKind kind;
        int index;
        uint32_t cid, autoCid;
    };
    const Case cases[] = {
        {SettingKind::Quality, vq_Brightness, V4L2_CID_BRIGHTNESS, 0},
        {SettingKind::Quality, vq_Contrast, V4L2_CID_CONTRAST, 0},
        {SettingKind::Quality, vq_Hue, V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
        {SettingKind::Quality, vq_Saturation, V4L2_CID_SATURATION, 0},
        {SettingKind::Quality, vq_Sharpness, V4L2_CID_SHARPNESS, 0},
        {SettingKind::Quality, vq_Gamma, V4L2_CID_GAMMA, 0},
        {SettingKind::Quality, vq_WhiteBalance, V4L2_CID_WHITE_BALANCE_TEMPERATURE,
         V4L2_CID_AUTO_WHITE_BALANCE},
        {SettingKind::Quality, vq_BacklightCompensation, V4L2_CID_BACKLIGHT_COMPENSATION, 0},
        {SettingKind::Quality, vq_Gain, V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
        {SettingKind::Control, cc_Exposure, V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO},
        {SettingKind::Control, cc_Focus, V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO},
    };
    for (const Case& c : cases) {
        const V4l2ControlMapping* m = V4l2ControlFor(c.kind, c.index);
        ASSERT_NE(m, nullptr) << c.index;
        EXPECT_EQ(m->cid, c.cid) << c.index;
        EXPECT_EQ(m->autoCid, c.autoCid) << c.index;
    }
    EXPECT_EQ(V4l2ControlFor(SettingKind::Quality, vq_ColorEnable), nullptr);
    EXPECT_EQ(V4l2ControlFor(SettingKind::Control, cc_Roll), nullptr);
    // No driver control serves two settings.
    const auto& table = V4l2ControlTable();
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i].cid, table[j].cid);
}

TEST(V4l2Mapping, AutomaticSwitchesAndTheExposureMenu) {
    struct Case {
        uint32_t autoCid;
        bool automatic;
        uint32_t menuMask;
        int32_t expected;
    };
    const uint32_t manualAperture =
        (1u << V4L2_EXPOSURE_MANUAL) | (1u << V4L2_EXPOSURE_APERTURE_PRIORITY);
    const uint32_t all = 0xF;
    const Case cases[] = {
        {V4L2_CID_AUTOGAIN, true, 0, 1},
        {V4L2_CID_AUTOGAIN, false, 0, 0},
        {V4L2_CID_EXPOSURE_AUTO, false, all, V4L2_EXPOSURE_MANUAL},
        {V4L2_CID_EXPOSURE_AUTO, true, all, V4L2_EXPOSURE_AUTO},
        {V4L2_CID_EXPOSURE_AUTO, true, manualAperture, V4L2_EXPOSURE_APERTURE_PRIORITY},
        {V4L2_CID_EXPOSURE_AUTO, true, (1u << 1) | (1u << 2), V4L2_EXPOSURE_SHUTTER_PRIORITY},
        {V4L2_CID_EXPOSURE_AUTO, true, 0, V4L2_EXPOSURE_APERTURE_PRIORITY},
    };
    for (const Case& c : cases) {
        const int32_t value = V4l2AutoValue(c.autoCid, c.automatic, c.menuMask);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(V4l2AutoFromValue(c.autoCid, value), c.automatic);
    }
}

TEST(V4l2Mapping, FrameSizesFromTheEnumeration) {
    auto discrete = [](uint32_t w, uint32_t h) {
        V4l2FrameSizeSpan s;
        s.minWidth = w;
        s.minHeight = h;
        return s;
    };
    // Discrete sizes come sorted by area, without repeats.
    EXPECT_EQ(V4l2FrameSizes({discrete(1280, 720), discrete(640, 480), discrete(1280, 720),
                              discrete(320, 240), discrete(0, 0)}),
              (QList<QSize>{{320, 240}, {640, 480}, {1280, 720}}));
    // A stepwise range: its ends and the usual sizes that fit its steps.
    V4l2FrameSizeSpan range;
    range.discrete = false;
    range.minWidth = 160;
    range.maxWidth = 1280;
    range.stepWidth = 16;
    range.minHeight = 120;
    range.maxHeight = 960;
    range.stepHeight = 8;
    EXPECT_EQ(V4l2FrameSizes({range}), (QList<QSize>{{160, 120},
                                                     {320, 240},
                                                     {640, 480},
                                                     {720, 576},
                                                     {800, 600},
                                                     {1024, 768},
                                                     {1280, 720},
                                                     {1280, 960}}));
    range.stepWidth = 0;  // a driver that reports no step: one pixel
    range.maxWidth = 700;
    range.maxHeight = 500;
    EXPECT_EQ(V4l2FrameSizes({range}),
              (QList<QSize>{{160, 120}, {320, 240}, {640, 480}, {700, 500}}));
    EXPECT_TRUE(V4l2FrameSizes({}).isEmpty());
}

TEST(V4l2Mapping, FormatsAndCapabilities) {
    EXPECT_LT(V4l2FormatRank(V4L2_PIX_FMT_YUYV), V4l2FormatRank(V4L2_PIX_FMT_MJPEG));
    EXPECT_LT(V4l2FormatRank(V4L2_PIX_FMT_RGB24), V4l2FormatRank(V4L2_PIX_FMT_YUYV));
    EXPECT_GE(V4l2FormatRank(V4L2_PIX_FMT_SBGGR8), 0);
    EXPECT_EQ(V4l2FormatRank(V4L2_PIX_FMT_H264), -1);
    EXPECT_EQ(V4l2FourccText(V4L2_PIX_FMT_MJPEG), QStringLiteral("MJPG"));
    const uint32_t capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    EXPECT_TRUE(V4l2CanCapture(capture, 0));
    EXPECT_FALSE(V4l2CanCapture(V4L2_CAP_VIDEO_CAPTURE, 0));
    // With device capabilities, those of this node count: a metadata node of a camera does not.
    EXPECT_FALSE(
        V4l2CanCapture(capture | V4L2_CAP_DEVICE_CAPS, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING));
    EXPECT_TRUE(V4l2CanCapture(V4L2_CAP_DEVICE_CAPS, capture));
    EXPECT_EQ(V4l2Step(0), 1);
    EXPECT_EQ(V4l2Step(5), 5);
}

// Without the device every call fails cleanly: a reason to show, nothing offered, nothing read.
TEST(V4l2Camera, AMissingDeviceFailsCleanly) {
    V4l2Camera camera("/dev/video-none", "Камера");
    EXPECT_EQ(camera.Name(), QStringLiteral("Камера (/dev/video-none)"));
    QString error;
    EXPECT_FALSE(camera.Open(&error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(camera.StartStreaming({640, 480}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(camera.Setting(SettingKind::Quality, vq_Brightness).available);
    EXPECT_FALSE(camera.SetSetting(SettingKind::Quality, vq_Brightness, false, false, 1));
    EXPECT_FALSE(camera.SetMirror(true, false));
    QImage frame;
    EXPECT_EQ(camera.NextFrame(frame, 10), VideoDevice::FrameResult::Lost);
    EXPECT_TRUE(camera.FrameSizes().isEmpty());
}
