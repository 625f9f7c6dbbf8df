/*
 * Checks the translation between the program's camera settings and the Video4Linux2 driver
 * interface, which needs no device: settings to control numbers, automatic modes to switch values,
 * size ranges to lists, capability bits to a decision, raw buffers to frames and intervals to
 * periods. Several tests run a table of inputs and expected results through one function. The last
 * one drives the camera class itself on a path without a device and expects its calls to report
 * the failure.
 */
#include "v4l2mapping.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <vector>

#include "v4l2camera.h"

TEST(V4l2Mapping, EverySettingOfThePictureControlsHasItsDriverControl) {
    struct Case {
        SettingKind kind;
        int index;
        // An autoCid of 0 stands for a setting without an automatic switch.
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
    // Compares each pair once, as j starts past i; settings sharing a control would overwrite each
    // other's value.
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i].cid, table[j].cid);
}

TEST(V4l2Mapping, AutomaticSwitchesAndTheExposureMenu) {
    struct Case {
        uint32_t autoCid;
        bool automatic;
        // Bit n stands for menu entry n of the exposure control, so the mask tells which modes the
        // driver offers.
        uint32_t menuMask;
        int32_t expected;
    };
    // Bits 1 and 3, a mask of 10: full automatic is not offered, so aperture priority has to take
    // its place.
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
        // The way back must agree: whichever automatic exposure mode was picked, it reads as
        // automatic again.
        EXPECT_EQ(V4l2AutoFromValue(c.autoCid, value), c.automatic);
    }
}

TEST(V4l2Mapping, FrameSizesFromTheEnumeration) {
    auto discrete = [](uint32_t w, uint32_t h) {
        // Only the minimum is filled in: a span is discrete by default, and its single size stands
        // there.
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
    // A usual size is kept when both sides lie whole steps from the minimum: 720x576 gives 560 /
    // 16 = 35 and 456 / 8 = 57. Larger ones than the maximum drop out.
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
    // The upper end is listed even off the grid: 500 - 120 = 380 is no multiple of the height
    // step, which is still 8.
    range.maxHeight = 500;
    EXPECT_EQ(V4l2FrameSizes({range}),
              (QList<QSize>{{160, 120}, {320, 240}, {640, 480}, {700, 500}}));
    EXPECT_TRUE(V4l2FrameSizes({}).isEmpty());
}

TEST(V4l2Mapping, FormatsAndCapabilities) {
    // Ranks from 0 up put the formats in order, while -1 lies outside it, so a search for the
    // smallest rank must first rule out negatives.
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
    // The first word holds only the flag that node capabilities are present, so the second alone
    // decides.
    EXPECT_TRUE(V4l2CanCapture(V4L2_CAP_DEVICE_CAPS, capture));
    EXPECT_EQ(V4l2Step(0), 1);
    EXPECT_EQ(V4l2Step(5), 5);
}

// A dequeued buffer becomes a frame only when it holds the whole picture; a short, empty or
// overlong one leaves the previous frame as it was (nothing shown, nothing saved) and is never
// read past the bytes it maps and holds. 4 x 3 pixels, lines of 16 bytes (12 of pixels).
TEST(V4l2Mapping, OnlyAWholeBufferBecomesAFrame) {
    const QSize size(4, 3);
    const uint32_t bytesPerLine = 16;
    // Two full lines and the pixels of the third: 2 * 16 + 4 * 3 = 44.
    EXPECT_EQ(V4l2FrameBytes(size, bytesPerLine), 44u);  // the last line without its padding
    EXPECT_EQ(V4l2FrameBytes(QSize(), bytesPerLine), 0u);
    const struct {
        const char* what;
        // bytesUsed is the reported fill, mapped the memory that is there. No bytes count as Empty
        // even where the buffer is too small as well: 0 of 40 is Empty, 40 of 40 is Short because
        // 44 are needed.
        uint32_t bytesUsed;
        size_t mapped;
        V4l2Fill fill;
    } cases[] = {
        {"whole, with the last line's padding", 48, 48, V4l2Fill::Whole},
        {"whole, without the last line's padding", 44, 48, V4l2Fill::Whole},
        {"one byte short", 43, 48, V4l2Fill::Short},
        {"cut to half", 24, 48, V4l2Fill::Short},
        {"no bytes", 0, 48, V4l2Fill::Empty},
        {"more bytes than the buffer maps", 49, 48, V4l2Fill::Overrun},
        {"a full buffer too small for the picture", 40, 40, V4l2Fill::Short},
        {"no bytes in a buffer too small for the picture", 0, 40, V4l2Fill::Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Padding keeps 0xEE while pixel bytes run from 1 to 44, so code that took padding for
        // pixels would yield a value no pixel has.
        std::vector<uint8_t> buffer(c.mapped, 0xEE);
        for (size_t i = 0; i < c.mapped; ++i)
            if (i % bytesPerLine < 12) buffer[i] = uint8_t(i + 1);
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(qRgb(1, 2, 3));
        // A deep copy, since plain assignment would share the pixels and leave frame no longer
        // their sole owner during the call.
        const QImage before = frame.copy();
        EXPECT_EQ(
            V4l2FrameFromBuffer(buffer.data(), c.bytesUsed, c.mapped, size, bytesPerLine, frame),
            c.fill);
        if (c.fill != V4l2Fill::Whole) {
            EXPECT_EQ(frame, before);
            continue;
        }
        ASSERT_EQ(frame.size(), size);
        ASSERT_EQ(frame.format(), QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // Bytes come as red, green, blue. Pixel (1, 2) starts at 2 * 16 + 3 = 35 and holds
                // 36, 37, 38.
                const uint8_t* p = buffer.data() + y * bytesPerLine + x * 3;
                EXPECT_EQ(frame.pixel(x, y), qRgb(p[0], p[1], p[2])) << x << "," << y;
            }
    }
    // A frame still shared with its last reader is not drawn into: a new one is made.
    std::vector<uint8_t> whole(48, 7);
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(qRgb(1, 2, 3));
    // Qt shares pixels between copies of a QImage, so shown plays the reader still holding the old
    // frame.
    const QImage shown = frame;
    EXPECT_EQ(V4l2FrameFromBuffer(whole.data(), 48, 48, size, bytesPerLine, frame),
              V4l2Fill::Whole);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(frame.pixel(0, 0), qRgb(7, 7, 7));
}

TEST(V4l2Mapping, FramePeriodFromTheIntervalOrALongerExposure) {
    const struct {
        uint32_t numerator, denominator;
        // Counted in 0.1 ms: 5000 is 500 ms and outlasts the 33.3 ms interval, 10 is 1 ms and does
        // not. A negative exposure leaves the interval as it is, and a zero denominator counts as
        // no interval instead of dividing.
        int32_t exposure100us;
        double periodMs;
    } cases[] = {
        {1, 30, 0, 1000.0 / 30},
        {1, 5, 0, 200},
        {1, 30, 10, 1000.0 / 30},
        {1, 30, 5000, 500},
        {0, 0, 0, 0},
        {1, 0, 0, 0},
        {0, 0, 2500, 250},
        {1, 30, -1, 1000.0 / 30},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(V4l2FramePeriodMs(c.numerator, c.denominator, c.exposure100us), c.periodMs)
            << c.numerator << "/" << c.denominator << " " << c.exposure100us;
}

// Without the device every call fails cleanly: a reason to show, nothing offered, nothing read.
TEST(V4l2Camera, AMissingDeviceFailsCleanly) {
    V4l2Camera camera("/dev/video-none", "Камера");
    EXPECT_EQ(camera.Name(), QStringLiteral("Камера (/dev/video-none)"));
    QString error;
    EXPECT_FALSE(camera.Open(&error));
    EXPECT_FALSE(error.isEmpty());
    // Emptied so that the next reason must come from StartStreaming and cannot be left over from
    // Open.
    error.clear();
    EXPECT_FALSE(camera.StartStreaming({640, 480}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(camera.Setting(SettingKind::Quality, vq_Brightness).available);
    EXPECT_FALSE(camera.SetSetting(SettingKind::Quality, vq_Brightness, false, false, 1));
    EXPECT_FALSE(camera.SetMirror(true, false));
    QImage frame;
    // Lost rather than Timeout, which lets a reading loop tell a missing device from a slow one.
    EXPECT_EQ(camera.NextFrame(frame, 10), VideoDevice::FrameResult::Lost);
    EXPECT_TRUE(camera.FrameSizes().isEmpty());
}
