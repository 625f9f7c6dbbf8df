#include "docxpackage.h"

#include <QDateTime>
#include <QtEndian>
#include <algorithm>
#include <vector>

#include "deflateparts.h"
#include "parallel.h"

namespace {

// zlib's default level, as a word processor packs its documents.
constexpr int kDeflateLevel = 6;
constexpr uint16_t kStored = 0, kDeflated = 8;
constexpr uint16_t kVersion = 20;        // 2.0: deflate
constexpr uint16_t kUtf8Name = 1 << 11;  // general purpose flag: the name is UTF-8

struct Entry {
    QByteArray name;
    QByteArrayView data;  // what goes into the zip: the part's bytes or their deflated form
    QByteArray deflated;
    uint16_t method = kStored;
    uint32_t crc32 = 0;
    qint64 size = 0;    // of the part's own bytes
    qint64 offset = 0;  // of the local header
    bool utf8 = false;  // a name beyond ASCII
};

void Put16(QByteArray& out, uint16_t value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void Put32(QByteArray& out, uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The time and date fields of MS-DOS, as zip entries keep them (local time, two-second steps).
std::pair<uint16_t, uint16_t> DosTime(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    const int year = std::clamp(d.year(), 1980, 2107);
    return {uint16_t(t.hour() << 11 | t.minute() << 5 | t.second() / 2),
            uint16_t((year - 1980) << 9 | d.month() << 5 | d.day())};
}

// The fields a local header and a central directory entry share, from "version needed" on.
void PutCommon(QByteArray& out, const Entry& e, std::pair<uint16_t, uint16_t> time) {
    Put16(out, kVersion);
    Put16(out, e.utf8 ? kUtf8Name : 0);
    Put16(out, e.method);
    Put16(out, time.first);
    Put16(out, time.second);
    Put32(out, e.crc32);
    Put32(out, uint32_t(e.data.size()));
    Put32(out, uint32_t(e.size));
    Put16(out, uint16_t(e.name.size()));
    Put16(out, 0);  // no extra field
}

}  // namespace

std::optional<QByteArray> ZipParts(const std::vector<PackagePart>& parts, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Without the 64-bit extensions a zip holds fewer than 65 535 entries of under 4 GB.
    constexpr qint64 kLimit = 0xFFFFFFFFLL;
    if (parts.size() >= 0xFFFF) return fail(QStringLiteral("слишком много частей документа"));
    std::vector<Entry> entries(parts.size());
    // Each part compressed (its pieces at once) or, when stored, its checksum found.
    for (size_t i = 0; i < parts.size(); ++i) {
        const PackagePart& part = parts[i];
        Entry& e = entries[i];
        e.name = part.name.toUtf8();
        e.utf8 = e.name.size() != part.name.size();
        e.size = part.bytes.size();
        if (e.size >= kLimit || e.name.size() > 0xFFFF)
            return fail(QStringLiteral("слишком большая часть документа: ") + part.name);
        if (part.compress) {
            std::optional<Deflated> deflated =
                DeflateInPieces(part.bytes, kDeflateLevel, Checksum::Crc32);
            if (!deflated) return fail(QStringLiteral("не удалось сжать ") + part.name);
            e.deflated = std::move(deflated->data);
            e.crc32 = deflated->crc32;
            e.method = kDeflated;
            e.data = e.deflated;
        } else {
            e.crc32 = Crc32InPieces(part.bytes);
            e.data = part.bytes;
        }
    }

    const auto time = DosTime(QDateTime::currentDateTime());
    qint64 size = 22;
    for (const Entry& e : entries) size += 30 + 46 + 2 * e.name.size() + e.data.size();
    if (size >= kLimit) return fail(QStringLiteral("слишком большой документ"));
    QByteArray out;
    out.reserve(qsizetype(size));
    for (Entry& e : entries) {
        e.offset = out.size();
        Put32(out, 0x04034b50);  // local file header
        PutCommon(out, e, time);
        out += e.name;
        out.append(e.data.data(), e.data.size());
    }
    const qint64 directory = out.size();
    for (const Entry& e : entries) {
        Put32(out, 0x02014b50);  // central directory file header
        Put16(out, kVersion);    // made by: MS-DOS, 2.0
        PutCommon(out, e, time);
        Put16(out, 0);  // no comment
        Put16(out, 0);  // disk 0
        Put16(out, 0);  // internal attributes
        Put32(out, 0);  // external attributes
        Put32(out, uint32_t(e.offset));
        out += e.name;
    }
    const qint64 directorySize = out.size() - directory;
    Put32(out, 0x06054b50);  // end of central directory
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint16_t(entries.size()));
    Put16(out, uint16_t(entries.size()));
    Put32(out, uint32_t(directorySize));
    Put32(out, uint32_t(directory));
    Put16(out, 0);  // no comment
    return out;
}
