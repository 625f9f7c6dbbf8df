#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstdint>

#include "filestore.h"

// The scale-ruler settings, file "Config/Grid.data" (24 bytes).
struct RulerSettings {
    static constexpr int kFileSize = 24;

    uint8_t mode = 1;  // 0 none, 1 segment, 2 cross-hair, 3 grid
    double division = 100.0;
    int32_t unitIndex = 3;  // "мкм"
    uint8_t red = 0, green = 0, blue = 0;
    // The same colour as red + 256 * green + 65536 * blue; written back into the bytes before a
    // write.
    uint32_t color = 0;
};

// The colour value as red, green and blue, and back.
inline QColor RulerColour(const RulerSettings& s) {
    return QColor(s.color & 0xFF, (s.color >> 8) & 0xFF, (s.color >> 16) & 0xFF);
}
inline uint32_t ColourValue(const QColor& c) {
    return uint32_t(c.red()) + 256u * uint32_t(c.green()) + 65536u * uint32_t(c.blue());
}

// Fields wholly present in the bytes are taken, the others keep their defaults; the colour value is
// built from the colour bytes.
RulerSettings DecodeRulerSettings(const QByteArray& bytes);
QByteArray EncodeRulerSettings(const RulerSettings& settings);

// A missing file gives the defaults; nothing is written.
RulerSettings ReadRulerSettings(const QString& path);
// Copies the colour value into the colour bytes, then creates or replaces the file.
FileStatus WriteRulerSettings(const QString& path, RulerSettings& settings);
