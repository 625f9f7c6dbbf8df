// Config/Grid.data: the ruler settings, drawn over a small picture with a fuzzed scale.
#include "binaryio.h"
#include "fuzzinput.h"
#include "hardness.h"
#include "loadtables.h"
#include "ruler.h"
#include "rulersettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    RulerSettings settings = DecodeRulerSettings(bytes);
    // The bytes after the file's own give the scale's size of a pixel.
    ScaleTable scales;
    scales.count = 1;
    scales.entries[0].name = QStringLiteral("x");
    if (bytes.size() >= RulerSettings::kFileSize + 4)
        scales.entries[0].micrometresPerPixel =
            binio::GetF32(bytes.constData() + RulerSettings::kFileSize);
    RulerRequest request;
    request.mode = settings.mode;
    request.metric = RulerMetricOf(settings.division, settings.unitIndex, scales);
    request.colour = RulerColour(settings);
    request.image = QSize(640, 480);
    request.label = RulerLabel(settings.division, settings.unitIndex);
    DrawRuler(request, [](const QString& text) { return static_cast<int>(text.size()) * 7; });
    EncodeRulerSettings(settings);
    return 0;
}
