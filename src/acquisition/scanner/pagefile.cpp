#include "pagefile.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "imagefiles.h"

namespace {

constexpr qsizetype kBitmapHeaderSize = 14 + 40;
constexpr qsizetype kPieceSize = 256 * 1024;
// Pages are not waited for on the disk one by one: a run of large pages would wait for the disk
// at every page (a 300 dpi A4 bitmap is 26 MB), where the scanner would have the next page ready.
// Each file still replaces the old one only when it is whole.
constexpr bool kSynced = false;

void PutU16(char* p, uint16_t v) { qToLittleEndian(v, p); }
void PutU32(char* p, uint32_t v) { qToLittleEndian(v, p); }

// 24-bit colour words into blue, green, red bytes, four pixels (three words written as
// little-endian numbers) at a time; returns the end.
uchar* WordsToBgr(const QRgb* in, uchar* out, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, out += 12) {
        const uint64_t p0 = in[x] & 0xffffffu, p1 = in[x + 1] & 0xffffffu;
        const uint64_t p2 = in[x + 2] & 0xffffffu, p3 = in[x + 3] & 0xffffffu;
        qToLittleEndian<uint64_t>(p0 | (p1 << 24) | (p2 << 48), out);
        qToLittleEndian<uint32_t>(uint32_t((p2 >> 16) | (p3 << 8)), out + 8);
    }
    for (; x < width; ++x, out += 3) {
        const QRgb pixel = in[x];
        out[0] = uchar(pixel);
        out[1] = uchar(pixel >> 8);
        out[2] = uchar(pixel >> 16);
    }
    return out;
}

}  // namespace

PageFileWriter::PageFileWriter() = default;

PageFileWriter::~PageFileWriter() = default;

FileStatus PageFileWriter::WriteBitmap(const QImage& page, const QString& path) {
    const int width = page.width();
    const int height = page.height();
    const qsizetype stride = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    const qsizetype dataSize = stride * height;
    // Small enough to stay in the cache between being filled and being written.
    piece_.resize(std::max(kPieceSize, kBitmapHeaderSize + stride));
    char* h = piece_.data();
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h + 2, uint32_t(kBitmapHeaderSize + dataSize));
    PutU32(h + 6, 0);
    PutU32(h + 10, kBitmapHeaderSize);
    PutU32(h + 14, 40);
    PutU32(h + 18, uint32_t(width));
    PutU32(h + 22, uint32_t(height));
    PutU16(h + 26, 1);
    PutU16(h + 28, 24);
    PutU32(h + 30, 0);  // no compression
    PutU32(h + 34, uint32_t(dataSize));
    PutU32(h + 38, uint32_t(page.dotsPerMeterX()));
    PutU32(h + 42, uint32_t(page.dotsPerMeterY()));
    PutU32(h + 46, 0);
    PutU32(h + 50, 0);
    qsizetype filled = kBitmapHeaderSize;
    // Bottom-up rows of blue, green, red.
    int y = height - 1;
    const int padding = int(stride - qsizetype(width) * 3);
    return WriteWholeFileInPieces(
        path,
        [&]() -> QByteArrayView {
            uchar* const start = reinterpret_cast<uchar*>(piece_.data());
            uchar* out = start + filled;
            for (; y >= 0 && out - start + stride <= piece_.size(); --y) {
                out = WordsToBgr(reinterpret_cast<const QRgb*>(page.constScanLine(y)), out, width);
                for (int i = 0; i < padding; ++i) *out++ = 0;
            }
            filled = 0;
            return QByteArrayView(start, out - start);
        },
        kSynced);
}

FileStatus PageFileWriter::Write(const QImage& image, const QString& path) {
    const ImageFileKind kind = ImageKindOfPath(path);
    if (kind == ImageFileKind::Other || image.isNull())
        return FileStatus::Failure(QStringLiteral("Неподдерживаемый формат изображения"));
    const QImage page = image.format() == QImage::Format_RGB32
                            ? image
                            : image.convertToFormat(QImage::Format_RGB32);
    if (kind == ImageFileKind::Bitmap) return WriteBitmap(page, path);
    QByteArrayView bytes;
    if (jpeg_.Encode(page, kJpegQuality)) bytes = jpeg_.Bytes();
    if (bytes.isEmpty())
        return FileStatus::Failure(QStringLiteral("Не удалось преобразовать изображение"));
    bool given = false;
    return WriteWholeFileInPieces(
        path,
        [&]() -> QByteArrayView { return std::exchange(given, true) ? QByteArrayView() : bytes; },
        kSynced);
}
