/*
 * Holds the decisions of the V4L2 camera that need no device: lookups, choices and conversions on
 * plain values. The camera passes in what the driver answered and acts on the result, so each
 * function depends on its arguments and on constant tables alone. Zero and missing answers are
 * handled here, because drivers may leave fields empty.
 */
#include "v4l2mapping.h"

#include <linux/videodev2.h>

#include <algorithm>

// Built once on the first call and never changed, so the pointers V4l2ControlFor hands out stay
// valid until the program ends.
const std::vector<V4l2ControlMapping>& V4l2ControlTable() {
    static const std::vector<V4l2ControlMapping> table = {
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
        {SettingKind::Control, cc_Zoom, V4L2_CID_ZOOM_ABSOLUTE, 0},
        {SettingKind::Control, cc_Pan, V4L2_CID_PAN_ABSOLUTE, 0},
        {SettingKind::Control, cc_Tilt, V4L2_CID_TILT_ABSOLUTE, 0},
        {SettingKind::Control, cc_Iris, V4L2_CID_IRIS_ABSOLUTE, 0},
    };
    return table;
}

const V4l2ControlMapping* V4l2ControlFor(SettingKind kind, int index) {
    for (const auto& m : V4l2ControlTable())
        if (m.kind == kind && m.index == index) return &m;
    return nullptr;
}

// The exposure menu has several automatic modes, so everything but manual counts as automatic,
// aperture priority included.
bool V4l2AutoFromValue(uint32_t autoCid, int32_t value) {
    if (autoCid == V4L2_CID_EXPOSURE_AUTO) return value != V4L2_EXPOSURE_MANUAL;
    return value != 0;
}

// Picks a mode the driver's menu really has, trying full automatic (0), then aperture priority
// (3), then shutter priority (2). A mask of 10 has bits 1 and 3, so 0 is passed over and 3 is
// returned.
int32_t V4l2AutoValue(uint32_t autoCid, bool automatic, uint32_t exposureAutoMenuMask) {
    if (autoCid != V4L2_CID_EXPOSURE_AUTO) return automatic ? 1 : 0;
    if (!automatic) return V4L2_EXPOSURE_MANUAL;
    // Most USB cameras offer only manual and aperture priority; a full automatic mode where it
    // exists.
    for (int32_t mode : {int32_t(V4L2_EXPOSURE_AUTO), int32_t(V4L2_EXPOSURE_APERTURE_PRIORITY),
                         int32_t(V4L2_EXPOSURE_SHUTTER_PRIORITY)})
        if (exposureAutoMenuMask & (1u << mode)) return mode;
    // Reached when the mask names none of the three, for instance when the menu could not be read.
    return V4L2_EXPOSURE_APERTURE_PRIORITY;
}

QList<QSize> V4l2FrameSizes(const std::vector<V4l2FrameSizeSpan>& spans) {
    static const QSize kUsual[] = {{160, 120},   {320, 240},   {640, 480},   {720, 576},
                                   {800, 600},   {1024, 768},  {1280, 720},  {1280, 960},
                                   {1280, 1024}, {1600, 1200}, {1920, 1080}, {2048, 1536},
                                   {2592, 1944}, {3840, 2160}};
    QList<QSize> sizes;
    // Drops sizes with a zero side and repeats, which arise when a usual size is also an end of
    // the range.
    auto add = [&sizes](QSize s) {
        if (s.width() > 0 && s.height() > 0 && !sizes.contains(s)) sizes << s;
    };
    for (const auto& span : spans) {
        if (span.discrete) {
            add(QSize(int(span.minWidth), int(span.minHeight)));
            continue;
        }
        // A step of 0 counts as 1, since it is used as a divisor below.
        const uint32_t sw = std::max<uint32_t>(1, span.stepWidth);
        const uint32_t sh = std::max<uint32_t>(1, span.stepHeight);
        add(QSize(int(span.minWidth), int(span.minHeight)));
        for (QSize usual : kUsual) {
            const auto w = uint32_t(usual.width()), h = uint32_t(usual.height());
            if (w < span.minWidth || w > span.maxWidth || h < span.minHeight || h > span.maxHeight)
                continue;
            // Steps count from the minimum, not from zero. With a minimum of 48 x 32 and steps of
            // 16, 640 x 480 fits (592 and 448 divide evenly), but 800 x 600 does not: 600 - 32 =
            // 568 leaves 8.
            if ((w - span.minWidth) % sw || (h - span.minHeight) % sh) continue;
            add(usual);
        }
        add(QSize(int(span.maxWidth), int(span.maxHeight)));
    }
    // PreferredSize depends on this order by area. Width settles equal areas, so the result does
    // not depend on the order of the driver's answers.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
        const qint64 areaA = qint64(a.width()) * a.height(), areaB = qint64(b.width()) * b.height();
        return areaA != areaB ? areaA < areaB : a.width() < b.width();
    });
    return sizes;
}

// The rank is the position in the list, so moving an entry changes which format's sizes the camera
// offers.
int V4l2FormatRank(uint32_t fourcc) {
    static const uint32_t kOrder[] = {V4L2_PIX_FMT_RGB24,  V4L2_PIX_FMT_BGR24,  V4L2_PIX_FMT_YUYV,
                                      V4L2_PIX_FMT_UYVY,   V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_NV12,
                                      V4L2_PIX_FMT_MJPEG,  V4L2_PIX_FMT_JPEG,   V4L2_PIX_FMT_GREY,
                                      V4L2_PIX_FMT_SBGGR8, V4L2_PIX_FMT_SGBRG8, V4L2_PIX_FMT_SGRBG8,
                                      V4L2_PIX_FMT_SRGGB8};
    for (int i = 0; i < int(std::size(kOrder)); ++i)
        if (kOrder[i] == fourcc) return i;
    return -1;
}

// The first letter sits in the lowest byte. Unprintable bytes become "?", and the spaces that pad
// short codes are trimmed.
QString V4l2FourccText(uint32_t fourcc) {
    QString text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((fourcc >> (8 * i)) & 0xFF);
        text += (c >= 32 && c < 127) ? QChar(c) : QChar('?');
    }
    return text.trimmed();
}

bool V4l2CanCapture(uint32_t capabilities, uint32_t deviceCaps) {
    // The general capabilities cover the whole physical device, while deviceCaps speaks for this
    // node alone. A camera's metadata node is thus turned down even though its sibling captures.
    const uint32_t caps = (capabilities & V4L2_CAP_DEVICE_CAPS) ? deviceCaps : capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

int V4l2Step(int32_t step) { return step > 0 ? step : 1; }

// Drivers may leave out the padding after the last line. For 640 x 480 with 2048 bytes per line
// this gives 2048 * 479 + 1920 = 982912, not 983040.
size_t V4l2FrameBytes(QSize size, uint32_t bytesPerLine) {
    if (size.isEmpty()) return 0;
    return size_t(bytesPerLine) * size_t(size.height() - 1) + size_t(size.width()) * 3;
}

// All checks come before the first write to the image, which is why a rejected buffer leaves it
// unchanged.
V4l2Fill V4l2FrameFromBuffer(const uint8_t* data, uint32_t bytesUsed, size_t mappedLength,
                             QSize size, uint32_t bytesPerLine, QImage& frame) {
    if (bytesUsed == 0) return V4l2Fill::Empty;
    if (bytesUsed > mappedLength) return V4l2Fill::Overrun;
    if (size.isEmpty() || bytesUsed < V4l2FrameBytes(size, bytesPerLine)) return V4l2Fill::Short;
    // A shared image is replaced, so whoever still holds the previous frame keeps it, and scanLine
    // need not copy old pixels that are about to be overwritten.
    if (frame.size() != size || frame.format() != QImage::Format_RGB32 || !frame.isDetached())
        frame = QImage(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Each line starts from bytesPerLine, which skips the padding.
        const uint8_t* src = data + size_t(y) * bytesPerLine;
        auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x, src += 3) dst[x] = qRgb(src[0], src[1], src[2]);
    }
    return V4l2Fill::Whole;
}

const char* V4l2FillText(V4l2Fill fill) {
    switch (fill) {
        case V4l2Fill::Whole:
            return "whole";
        case V4l2Fill::Empty:
            return "no bytes";
        case V4l2Fill::Short:
            return "short";
        case V4l2Fill::Overrun:
            return "more bytes than the buffer maps";
    }
    return "?";
}

// At 1/30 s the interval is 33.3 ms; a manual exposure of 500 units lasts 50 ms and wins. A zero
// denominator counts as an unknown interval, not as a division.
double V4l2FramePeriodMs(uint32_t numerator, uint32_t denominator, int32_t exposure100us) {
    const double interval = denominator > 0 ? 1000.0 * numerator / denominator : 0.0;
    const double exposure = exposure100us > 0 ? exposure100us / 10.0 : 0.0;
    return std::max(interval, exposure);
}
