#pragma once

// The pure parts of the V4L2 camera: which driver control stands for which picture setting, how
// the automatic switches are coded, which frame sizes a frame-size enumeration yields, and which
// of the device's pixel formats to ask for. No device is touched here.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "videodevice.h"

struct V4l2ControlMapping {
    SettingKind kind;
    int index;
    uint32_t cid;      // the value control
    uint32_t autoCid;  // its automatic switch, 0 when there is none
};

// The mapping of a setting; nullptr for a setting no V4L2 control stands for.
const V4l2ControlMapping* V4l2ControlFor(SettingKind kind, int index);
const std::vector<V4l2ControlMapping>& V4l2ControlTable();

// The automatic switches are Booleans except the exposure, a menu whose value 1 is manual.
bool V4l2AutoFromValue(uint32_t autoCid, int32_t value);
int32_t V4l2AutoValue(uint32_t autoCid, bool automatic, uint32_t exposureAutoMenuMask);

// One answer of the frame-size enumeration: a discrete size, or a stepwise/continuous range.
struct V4l2FrameSizeSpan {
    bool discrete = true;
    uint32_t minWidth = 0, maxWidth = 0, stepWidth = 1;
    uint32_t minHeight = 0, maxHeight = 0, stepHeight = 1;
};
// The sizes to offer: every discrete size, and of a range its smallest and largest size and the
// usual sizes that fit its steps; sorted by area, then width, without repeats.
QList<QSize> V4l2FrameSizes(const std::vector<V4l2FrameSizeSpan>& spans);

// The rank of a device pixel format for capture (lower is better; -1: not usable). Formats the
// conversion library turns into RGB cheaply come first.
int V4l2FormatRank(uint32_t fourcc);
// "YUYV", "MJPG".
QString V4l2FourccText(uint32_t fourcc);

// Whether capabilities (the device's own when it reports them) allow streaming capture.
bool V4l2CanCapture(uint32_t capabilities, uint32_t deviceCaps);

// Scales a driver value range onto a slider that cannot hold steps of zero.
int V4l2Step(int32_t step);

// What a dequeued buffer holds against what an RGB24 frame of the stream's format needs.
enum class V4l2Fill {
    Whole,    // every byte of the picture is there
    Empty,    // the driver reports no bytes at all
    Short,    // fewer bytes than the picture needs
    Overrun,  // more bytes than the buffer maps: a driver fault
};
// The bytes an RGB24 frame needs: every line but the last in full, the last up to its last pixel.
size_t V4l2FrameBytes(QSize size, uint32_t bytesPerLine);
// Converts a whole RGB24 buffer of `mappedLength` bytes, of which the driver filled `bytesUsed`,
// into `frame` (RGB32, reallocated when its size or format differ or it is shared). Any other fill
// leaves `frame` as it was: the buffer is never read past what it maps and holds.
V4l2Fill V4l2FrameFromBuffer(const uint8_t* data, uint32_t bytesUsed, size_t mappedLength,
                             QSize size, uint32_t bytesPerLine, QImage& frame);
// "short", for the log.
const char* V4l2FillText(V4l2Fill fill);

// The time from one frame to the next in milliseconds: the frame interval (numerator/denominator
// seconds; 0/0 when the driver does not tell) or a manual exposure (in 100 µs; 0 when the camera
// exposes by itself), whichever is longer; 0 when neither is known.
double V4l2FramePeriodMs(uint32_t numerator, uint32_t denominator, int32_t exposure100us);
