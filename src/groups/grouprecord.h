#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One measurement of a hardness profile, 16 bytes in a group file.
struct GroupPoint {
    static constexpr int kSize = 16;

    float HardnessValue = 0;  // HV
    float PositionX = 0;      // distance along the profile, µm
    float PositionY = 0;      // second coordinate, µm
    float Radius = 0;         // √(PositionX² + PositionY²), µm, set when the group is added
};
static_assert(GroupPoint::kSize == 4 * sizeof(float));

// A named hardness profile. In a group file the record takes 1032 bytes: the name field, the point
// count, the reference flag, a padding byte and a reserved word, followed by the points.
struct GroupRecord {
    static constexpr int kNameBytes = 1024;
    static constexpr int kPointCountOffset = 1024;
    static constexpr int kIsReferenceOffset = 1026;
    static constexpr int kPaddingOffset = 1027;
    static constexpr int kReservedOffset = 1028;
    static constexpr int kSize = 1032;
    // The point count is 16-bit in the file.
    static constexpr int kMaxPoints = 65535;

    QString Name;  // at most 1023 bytes of code page 1251 (see FitGroupName)
    bool IsReference = false;
    std::vector<GroupPoint> Points;  // at most kMaxPoints

    int PointCount() const { return static_cast<int>(Points.size()); }
};
static_assert(GroupRecord::kNameBytes + 2 + 1 + 1 + 4 == GroupRecord::kSize);
static_assert(GroupRecord::kSize == 1032);

// The name as the name field holds it: in code page 1251 (a character it lacks becomes '?'), up to
// a zero character, and cut to the 1023 bytes that leave room for the terminator.
QString FitGroupName(const QString& name);

// Little-endian encoding of one point; the pointer holds GroupPoint::kSize bytes.
GroupPoint DecodeGroupPoint(const char* p);
void EncodeGroupPoint(char* p, const GroupPoint& point);

// A group file: the 1032-byte record followed by the points. Undefined bytes (after the name's
// terminator, the padding, the reserved word) are written as zeros.
QByteArray EncodeGroupFile(const GroupRecord& group);

struct DecodedGroupFile {
    GroupRecord group;       // with the whole points the bytes hold, at most the declared count
    int declaredPoints = 0;  // the record's point count
};

// Decodes the bytes of a group file; nullopt when they are shorter than the record. The reserved
// word and any bytes after the declared points are ignored; the stored radii are kept as they are.
std::optional<DecodedGroupFile> DecodeGroupFile(const QByteArray& bytes);
