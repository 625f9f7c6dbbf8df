/*
 * Converts a list of distances to and from the bytes of a template file, and reads or writes such
 * files on disk. The byte conversion is separate from file access: ReadTemplateFile fetches a
 * bounded number of bytes and hands them to DecodeTemplateFile, while WriteTemplateFile saves what
 * EncodeTemplateFile returns. File failures come back as message text.
 */
#include "grouptemplate.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

#include "binaryio.h"
#include "filestore.h"

using namespace binio;
using Layout = TemplateFileLayout;

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
uint16_t GetU16(const char* p) { return static_cast<uint16_t>(GetU8(p) | GetU8(p + 1) << 8); }
void PutU16(char* p, uint16_t v) {
    PutU8(p, static_cast<uint8_t>(v & 0xFF));
    PutU8(p + 1, static_cast<uint8_t>(v >> 8));
}

}  // namespace

QByteArray EncodeTemplateFile(const std::vector<int32_t>& distances) {
    const int n = static_cast<int>(std::min<size_t>(distances.size(), Layout::kMaxDistances));
    // The zero fill also supplies the two bytes between the magic and the count, which are not
    // written below.
    QByteArray bytes(Layout::kHeaderSize + n * Layout::kDistanceSize, '\0');
    char* p = bytes.data();
    std::memcpy(p, Layout::kMagic, Layout::kMagicSize);
    PutU16(p + Layout::kCountOffset, static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i)
        PutU16(p + Layout::kHeaderSize + i * Layout::kDistanceSize,
               static_cast<uint16_t>(static_cast<uint32_t>(distances[size_t(i)]) & 0xFFFF));
    return bytes;
}

std::vector<int32_t> DecodeTemplateFile(const QByteArray& bytes, int maxCount) {
    if (bytes.size() < Layout::kHeaderSize) return {};
    // Integer division ignores a trailing odd byte: 17 bytes hold (17 - 12) / 2 = 2 distances.
    const qsizetype present = (bytes.size() - Layout::kHeaderSize) / Layout::kDistanceSize;
    const qsizetype n =
        std::min<qsizetype>({qsizetype(GetU16(bytes.constData() + Layout::kCountOffset)),
                             qsizetype(std::max(0, maxCount)), present});
    std::vector<int32_t> distances;
    distances.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const uint16_t raw =
            GetU16(bytes.constData() + Layout::kHeaderSize + i * Layout::kDistanceSize);
        // The cast restores the sign: 0xFFFF becomes -1, not 65535.
        distances.push_back(static_cast<int16_t>(raw));
    }
    return distances;
}

TemplateReadResult ReadTemplateFile(const QString& path, int maxCount) {
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        // Never more than the header and the distances the editor can take.
        const qint64 wanted =
            Layout::kHeaderSize +
            qint64(std::clamp(maxCount, 0, int(Layout::kMaxDistances))) * Layout::kDistanceSize;
        // With maxCount 10 at most 12 + 20 = 32 bytes are read, however long the file is.
        bytes = file.read(std::min(wanted, std::max<qint64>(file.size(), 0)));
    }
    // Covers both a failed open and a failed read. A file that is merely too short is no error and
    // yields fewer distances or none.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        return {{},
                QStringLiteral("Не удалось прочитать файл шаблона\n%1\n%2")
                    .arg(QDir::toNativeSeparators(path), file.errorString())};
    return {DecodeTemplateFile(bytes, maxCount), {}};
}

std::optional<QString> WriteTemplateFile(const QString& path,
                                         const std::vector<int32_t>& distances) {
    const FileStatus st = WriteWholeFile(path, EncodeTemplateFile(distances));
    if (st) return std::nullopt;
    return QStringLiteral("Не удалось записать файл шаблона\n%1\n%2")
        .arg(QDir::toNativeSeparators(path), st.reason);
}
