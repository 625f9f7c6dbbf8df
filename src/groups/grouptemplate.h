#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The distances of the group editor's rows, µm, remembered between openings of the editor and
// exchanged with template files (".msk").
struct GroupTemplate {
    std::vector<int32_t> Distances;
};

// Template file: "HARDMASK", a zero byte, an undefined byte, the 16-bit count n, then n signed
// 16-bit distances, little-endian.
struct TemplateFileLayout {
    static constexpr char kMagic[] = "HARDMASK";
    static constexpr int kMagicSize = 8;
    static constexpr int kCountOffset = 10;
    static constexpr int kHeaderSize = 12;
    static constexpr int kDistanceSize = 2;
    static constexpr int kMaxDistances = 65535;
};
static_assert(sizeof(TemplateFileLayout::kMagic) - 1 == TemplateFileLayout::kMagicSize);
static_assert(TemplateFileLayout::kCountOffset + 2 == TemplateFileLayout::kHeaderSize);

// Each distance is written as its low 16 bits (40000 becomes −25536). At most kMaxDistances.
QByteArray EncodeTemplateFile(const std::vector<int32_t>& distances);

// The first min(n, maxCount) distances, fewer when the bytes end sooner; the first ten bytes are
// not checked. Bytes shorter than the header give none.
std::vector<int32_t> DecodeTemplateFile(const QByteArray& bytes, int maxCount);

// File access; on failure the message for an "Ошибка" box, naming the file.
struct TemplateReadResult {
    std::vector<int32_t> distances;
    QString error;  // empty on success
};
TemplateReadResult ReadTemplateFile(const QString& path, int maxCount);
// nullopt on success, else the message.
std::optional<QString> WriteTemplateFile(const QString& path,
                                         const std::vector<int32_t>& distances);
