/*
 * Converts a group between its record in memory and the bytes of a group file. The layout is fixed
 * by the offsets in GroupRecord, and points are read and written one by one after the 1032-byte
 * record. No file is opened here and point values are not checked.
 */
#include "grouprecord.h"

#include <algorithm>

#include "binaryio.h"
#include "cp1251.h"

using namespace binio;

namespace {

// The low byte comes first: the bytes 0x34 0x12 give 0x1234.
uint16_t GetU16(const char* p) { return static_cast<uint16_t>(GetU8(p) | GetU8(p + 1) << 8); }
void PutU16(char* p, uint16_t v) {
    PutU8(p, static_cast<uint8_t>(v & 0xFF));
    PutU8(p + 1, static_cast<uint8_t>(v >> 8));
}

}  // namespace

QString FitGroupName(const QString& name) {
    // Writing the name into a field and reading it back applies the file's own limits, so a name
    // looks the same before saving and after loading.
    char field[GroupRecord::kNameBytes];
    WriteCp1251Field(field, GroupRecord::kNameBytes, name);
    return ReadCp1251Field(field, GroupRecord::kNameBytes);
}

GroupPoint DecodeGroupPoint(const char* p) {
    return {GetF32(p), GetF32(p + 4), GetF32(p + 8), GetF32(p + 12)};
}

void EncodeGroupPoint(char* p, const GroupPoint& point) {
    PutF32(p, point.HardnessValue);
    PutF32(p + 4, point.PositionX);
    PutF32(p + 8, point.PositionY);
    PutF32(p + 12, point.Radius);
}

QByteArray EncodeGroupFile(const GroupRecord& group) {
    // The count is limited once and used for the size, the field and the loop, so they agree.
    // Without the limit 65536 points would be stored as a count of 0.
    const int count = std::min(group.PointCount(), GroupRecord::kMaxPoints);
    // The zero fill supplies the padding and the reserved word, which no line below writes.
    QByteArray bytes(GroupRecord::kSize + qsizetype(count) * GroupPoint::kSize, '\0');
    char* p = bytes.data();
    WriteCp1251Field(p, GroupRecord::kNameBytes, group.Name);
    PutU16(p + GroupRecord::kPointCountOffset, static_cast<uint16_t>(count));
    PutU8(p + GroupRecord::kIsReferenceOffset, group.IsReference ? 1 : 0);
    for (int i = 0; i < count; ++i)
        EncodeGroupPoint(p + GroupRecord::kSize + i * GroupPoint::kSize, group.Points[i]);
    return bytes;
}

std::optional<DecodedGroupFile> DecodeGroupFile(const QByteArray& bytes) {
    if (bytes.size() < GroupRecord::kSize) return std::nullopt;
    const char* p = bytes.constData();
    DecodedGroupFile result;
    // A name field without a terminator reads as its first 1023 bytes, as it would be written.
    result.group.Name = ReadCp1251Field(p, GroupRecord::kNameBytes - 1);
    result.declaredPoints = GetU16(p + GroupRecord::kPointCountOffset);
    result.group.IsReference = GetU8(p + GroupRecord::kIsReferenceOffset) != 0;
    // Only whole points count. A file of 1100 bytes has 68 after the record, which makes 4 points;
    // if it declares 10, the result has 4 points and declaredPoints 10, which shows that it was
    // cut short.
    const qsizetype present = (bytes.size() - GroupRecord::kSize) / GroupPoint::kSize;
    const int count = static_cast<int>(std::min<qsizetype>(result.declaredPoints, present));
    result.group.Points.reserve(count);
    for (int i = 0; i < count; ++i)
        result.group.Points.push_back(
            DecodeGroupPoint(p + GroupRecord::kSize + qsizetype(i) * GroupPoint::kSize));
    return result;
}
