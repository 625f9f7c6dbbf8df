/*
 * Turns the capture window's settings, geometry and file naming into plain functions that keep no
 * state between calls. The settings pair converts between a fixed 40-byte record and optional
 * fields, while the geometry helpers work in frame pixels. Saving brings the rest together:
 * SaveCapturedFrame crops, picks a name through MakeCaptureFileName, scales and writes, in that
 * order. The running number belongs to the caller and is passed by reference, so it survives from
 * one frame to the next.
 */
#include "capturelogic.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

#include "binaryio.h"
#include "imagefiles.h"

CaptureWindowSettings DecodeCaptureSettings(const QByteArray& bytes) {
    CaptureWindowSettings s;
    const char* p = bytes.constData();
    // Length is checked field by field, so a short file still yields its leading fields: with 30
    // bytes both flags at 24 and 25 are read, but the diameter at 28 needs 32 bytes and stays
    // absent. Integers are not range-checked here; that is left to the caller.
    const auto has = [&](int offset, int width) { return bytes.size() >= offset + width; };
    const auto i32 = [&](int offset, std::optional<int32_t>& field) {
        if (has(offset, 4)) field = binio::GetI32(p + offset);
    };
    const auto flag = [&](int offset, std::optional<bool>& field) {
        if (!has(offset, 1)) return;
        const uint8_t v = binio::GetU8(p + offset);
        if (v <= 1) field = v == 1;
    };
    i32(0, s.devicePosition);
    i32(4, s.sizePosition);
    i32(8, s.inputPosition);
    i32(12, s.standardPosition);
    i32(16, s.viewPosition);
    i32(20, s.savePosition);
    flag(24, s.autoNumber);
    flag(25, s.markShown);
    i32(28, s.markDiameter);
    flag(32, s.crop);
    i32(36, s.cropWidth);
    return s;
}

QByteArray EncodeCaptureSettings(const CaptureWindowSettings& s) {
    QByteArray data(CaptureWindowSettings::kFileSize, '\0');
    char* p = data.data();
    binio::PutI32(p + 0, s.devicePosition.value_or(-1));
    binio::PutI32(p + 4, s.sizePosition.value_or(-1));
    binio::PutI32(p + 8, s.inputPosition.value_or(-1));
    binio::PutI32(p + 12, s.standardPosition.value_or(-1));
    binio::PutI32(p + 16, s.viewPosition.value_or(0));
    binio::PutI32(p + 20, s.savePosition.value_or(0));
    binio::PutU8(p + 24, s.autoNumber.value_or(true) ? 1 : 0);
    binio::PutU8(p + 25, s.markShown.value_or(true) ? 1 : 0);
    binio::PutI32(p + 28, s.markDiameter.value_or(10));
    binio::PutU8(p + 32, s.crop.value_or(false) ? 1 : 0);
    binio::PutI32(p + 36, s.cropWidth.value_or(2));
    return data;
}

std::optional<float> ZoomOfPosition(int position) {
    switch (position) {
        case 0:
            return 100.0f;
        case 1:
            return 50.0f;
        case 2:
            return 25.0f;
        case 3:
            return 10.0f;
        default:
            return std::nullopt;
    }
}

int MarkPenWidthOfPosition(int position) {
    return position >= 0 && position <= 3 ? 1 << position : 1;
}

// Dividing by the zoom turns view pixels into frame pixels. A 320 x 240 view at 50 % gives k = 2,
// a 640 x 480 frame, so a 60 x 60 mark lands at left 290, top 210. The zoom must not be zero; a
// mark larger than the frame gets negative coordinates.
QRect CentredMark(QSize view, float viewZoom, QSize mark) {
    const float k = 100.0f / viewZoom;
    const int top = int((float(view.height()) * k - float(mark.height())) * 0.5f);
    const int left = int((float(view.width()) * k - float(mark.width())) * 0.5f);
    return QRect(QPoint(left, top), mark);
}

QSize MarkSizeOfSetting(int setting) { return QSize(6 * setting, 6 * setting); }

// The bars overlap in the corners. For a 640 x 480 frame and c = 2 the right bar starts at x = 638
// and the bottom one at y = 478.
std::array<QRect, 4> CropBars(QSize frame, int c) {
    const int w = frame.width(), h = frame.height();
    return {QRect(0, 0, c, h), QRect(w - c, 0, c, h), QRect(0, 0, w, c), QRect(0, h - c, w, c)};
}

std::optional<QImage> CropFrameBorder(const QImage& frame, int cropWidth) {
    const int b = cropWidth + 1;
    const int width = frame.width() - 2 * b, height = frame.height() - 2 * b;
    // With cropWidth 2 the border is 3, so 640 x 480 becomes 634 x 474, while a frame 6 pixels
    // wide has nothing left and is refused.
    if (width <= 0 || height <= 0) return std::nullopt;
    return frame.copy(b, b, width, height);
}

QImage ScaleForSave(const QImage& frame, float saveScale) {
    if (saveScale == 100.0f) return frame;
    const float f = 0.01f * saveScale;
    const int width = int(float(frame.width()) * f), height = int(float(frame.height()) * f);
    // Truncation can reach zero, as for a frame 3 pixels wide at 25 %; the null image tells
    // SaveCapturedFrame that there is nothing to write.
    if (width <= 0 || height <= 0) return QImage();
    return frame.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

int CaptureTimeoutMs(int leastMs, double framePeriodMs) {
    const double periods = 3.0 * framePeriodMs;
    // The negated comparison also catches a NaN period, for which a plain "less or equal" would be
    // false.
    if (!(periods > double(leastMs))) return leastMs;
    constexpr int kLongest = std::numeric_limits<int>::max();
    // The limit is tested before the conversion, because converting a double beyond the int range
    // is undefined. Otherwise a part of a millisecond rounds up.
    return periods >= double(kLongest) ? kLongest : int(std::ceil(periods));
}

QString MakeCaptureFileName(const QString& path, int type, int number, bool numbered) {
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const QString folder = path.left(path.size() - fileName.size());
    // Only the last dot separates the extension: "a.b.jpg" with type 2 and number 7 becomes
    // "a.b7.jpg".
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot >= 0 ? fileName.left(dot) : fileName;
    if (numbered) base += QString::number(number);
    const QString extension = type == 1   ? QStringLiteral(".bmp")
                              : type == 2 ? QStringLiteral(".jpg")
                                          : QString();
    return folder + base + extension;
}

FrameSaveResult SaveCapturedFrame(const QImage& frame, const FrameSaveRequest& r,
                                  int& frameCounter) {
    FrameSaveResult result;
    QImage bitmap = frame;
    result.path = r.captureFilePath;
    if (r.crop) {
        if (auto cropped = CropFrameBorder(bitmap, r.cropWidth))
            bitmap = std::move(*cropped);
        else
            result.cropSkipped = true;
    }
    if (r.autoNumber) {
        result.path = MakeCaptureFileName(r.captureFilePath, r.captureFileType, frameCounter, true);
        // If numbers 0 and 1 are taken and the counter is 0, the frame goes to number 2 and the
        // counter ends at 3 after a successful write. Without auto-numbering this search is
        // skipped and the path is used as given.
        while (QFileInfo::exists(result.path)) {
            ++frameCounter;
            result.path =
                MakeCaptureFileName(r.captureFilePath, r.captureFileType, frameCounter, true);
        }
    }
    // Scaling follows cropping, so the crop width counts pixels of the captured frame, not of the
    // reduced picture.
    const QImage scaled = ScaleForSave(bitmap, r.saveScale);
    const FileStatus saved = scaled.isNull() ? FileStatus::Failure(QStringLiteral("Пустой кадр"))
                                             : SaveImageFileQuality(scaled, result.path, 100);
    result.written = saved.ok;
    result.whyNotWritten = saved.reason;
    if (result.written) {
        result.savedSize = scaled.size();
        if (r.autoNumber) ++frameCounter;
    }
    return result;
}

QString CaptureFolder(const QString& captureFilePath) {
    const QString fileName = QFileInfo(captureFilePath).fileName();
    return captureFilePath.left(captureFilePath.size() - fileName.size());
}

QString CaptureBaseName(const QString& captureFilePath) {
    const QString fileName = QFileInfo(captureFilePath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? fileName.left(dot) : fileName;
}

QString CaptureWindowCaption(const QString& captureFilePath) {
    return QStringLiteral("Мастер съёмки [ ") + CaptureFolder(captureFilePath) +
           QStringLiteral(" ]");
}
