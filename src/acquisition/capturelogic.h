#pragma once

// The capture window's rules without a window: its settings record, the zoom lists, the mark's
// place, the crop bars, the names of saved frames and the saving of one frame.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// "Config/Capture.cfg": 40 bytes, little-endian. A field is present when its bytes are in the
// file and its value is sound (a Boolean byte other than 0 or 1 is not); absent fields leave the
// window's control as it is.
struct CaptureWindowSettings {
    static constexpr int kFileSize = 40;

    std::optional<int32_t> devicePosition, sizePosition, inputPosition, standardPosition;
    std::optional<int32_t> viewPosition, savePosition;
    std::optional<bool> autoNumber, markShown;
    std::optional<int32_t> markDiameter;
    std::optional<bool> crop;
    std::optional<int32_t> cropWidth;
};

CaptureWindowSettings DecodeCaptureSettings(const QByteArray& bytes);
// Every field must be set; padding is written as zero.
QByteArray EncodeCaptureSettings(const CaptureWindowSettings& settings);

// The view and save scale lists: position 0..3 gives 100, 50, 25, 10 %; nullopt otherwise.
std::optional<float> ZoomOfPosition(int position);
// The mark's pen width for a view scale position: 1, 2, 4, 8 (1 for any other position).
int MarkPenWidthOfPosition(int position);

// The mark's rectangle in frame pixels, centred on the frame that a view of this size shows at
// this zoom (truncated as the window has always done).
QRect CentredMark(QSize view, float viewZoom, QSize mark);
// The mark's size for the diameter setting 1..10: 6 pixels per step.
QSize MarkSizeOfSetting(int setting);

// The four blue bars of the crop border on a frame: left, right, top, bottom.
std::array<QRect, 4> CropBars(QSize frame, int cropWidth);
// Pure blue.
inline constexpr QRgb kCropBarColour = 0xFF0000FF;

// The frame without cropWidth + 1 pixels on every side (one more than the bars). nullopt when the
// frame is too small to lose that border.
std::optional<QImage> CropFrameBorder(const QImage& frame, int cropWidth);

// The frame at the save scale (percent): the size truncated, the picture stretched into it. The
// frame itself at exactly 100.
QImage ScaleForSave(const QImage& frame, float saveScale);

// How long a requested frame may take: at least leastMs, and three frame periods of a slower
// camera (a period that is unknown, not positive or not a number counts for nothing).
int CaptureTimeoutMs(int leastMs, double framePeriodMs);

// The name of a saved frame: extension ".bmp" for type 1, ".jpg" for type 2 (none for another
// type); when numbered, the number's digits appended to the base name.
QString MakeCaptureFileName(const QString& path, int type, int number, bool numbered);

// What one saved frame needs from the window.
struct FrameSaveRequest {
    QString captureFilePath;
    int captureFileType = 2;
    bool crop = false;
    int cropWidth = 2;
    bool autoNumber = true;
    float saveScale = 100.0f;
};

struct FrameSaveResult {
    QString path;              // the target name
    bool written = false;      // the file was written
    QString whyNotWritten;     // the reason when it was not
    bool cropSkipped = false;  // cropping was on but the frame was too small for it
    QSize savedSize;
};

// Crops, finds the next free auto-number, scales and writes the frame (quality 100). The counter
// grows past existing files, and by one after a numbered frame has been written; a failed write
// leaves it at the failed name so that the next capture tries that name again.
FrameSaveResult SaveCapturedFrame(const QImage& frame, const FrameSaveRequest& request,
                                  int& frameCounter);

// "Мастер съёмки [ folder/ ]" and the base name shown under the file button.
QString CaptureWindowCaption(const QString& captureFilePath);
QString CaptureFolder(const QString& captureFilePath);  // with a trailing separator
QString CaptureBaseName(const QString& captureFilePath);
