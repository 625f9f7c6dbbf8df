/*
 * Converts the ruler settings between a fixed 24-byte record and the struct, and reads or writes
 * that record as a file. The colour exists twice, as three bytes and as one value: decoding builds
 * the value from the bytes, and writing does the reverse before encoding.
 */
#include "rulersettings.h"

#include "binaryio.h"
#include "filestore.h"

RulerSettings DecodeRulerSettings(const QByteArray& bytes) {
    RulerSettings s;
    const char* p = bytes.constData();
    // A 20-byte input still yields the mode, division and unit, while the colour bytes keep their
    // defaults.
    const auto has = [&](int offset, int width) { return bytes.size() >= offset + width; };
    if (has(0, 1)) s.mode = binio::GetU8(p);
    if (has(8, 8)) s.division = binio::GetF64(p + 8);
    if (has(16, 4)) s.unitIndex = binio::GetI32(p + 16);
    if (has(20, 1)) s.red = binio::GetU8(p + 20);
    if (has(21, 1)) s.green = binio::GetU8(p + 21);
    if (has(22, 1)) s.blue = binio::GetU8(p + 22);
    // Red 10, green 2, blue 1 give 10 + 512 + 65536 = 66058.
    s.color = uint32_t(s.red) + 256u * s.green + 65536u * s.blue;
    return s;
}

// Takes the colour from the three bytes and ignores the value; bytes 1 to 7 and 23 stay zero.
QByteArray EncodeRulerSettings(const RulerSettings& s) {
    QByteArray data(RulerSettings::kFileSize, '\0');
    char* p = data.data();
    binio::PutU8(p, s.mode);
    binio::PutF64(p + 8, s.division);
    binio::PutI32(p + 16, s.unitIndex);
    binio::PutU8(p + 20, s.red);
    binio::PutU8(p + 21, s.green);
    binio::PutU8(p + 22, s.blue);
    return data;
}

RulerSettings ReadRulerSettings(const QString& path) {
    const auto bytes = ReadFileHead(path, RulerSettings::kFileSize);
    return bytes ? DecodeRulerSettings(*bytes) : RulerSettings{};
}

FileStatus WriteRulerSettings(const QString& path, RulerSettings& s) {
    s.red = static_cast<uint8_t>(s.color & 0xFF);
    s.green = static_cast<uint8_t>((s.color >> 8) & 0xFF);
    s.blue = static_cast<uint8_t>((s.color >> 16) & 0xFF);
    return WriteWholeFile(path, EncodeRulerSettings(s));
}
