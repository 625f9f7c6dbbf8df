// Config/Capture.cfg: the capture window's settings and what they select.
#include <QImage>
#include <algorithm>

#include "capturelogic.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CaptureWindowSettings s = DecodeCaptureSettings(fuzz::Bytes(data, size));
    const int view = s.viewPosition.value_or(0), save = s.savePosition.value_or(0);
    const float viewZoom = ZoomOfPosition(view).value_or(100.0f);
    MarkPenWidthOfPosition(view);
    // The window takes the mark and crop widths through spin edits of 1..10 and 1..30.
    const QSize mark = MarkSizeOfSetting(std::clamp(s.markDiameter.value_or(1), 1, 10));
    CentredMark(QSize(320, 240), viewZoom, mark);
    const int cropWidth = std::clamp(s.cropWidth.value_or(2), 1, 30);
    CropBars(QSize(64, 48), cropWidth);
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::gray);
    if (auto cropped = CropFrameBorder(frame, cropWidth)) frame = *cropped;
    ScaleForSave(frame, ZoomOfPosition(save).value_or(100.0f));
    return 0;
}
