/*
 * Builds a complete PNG in memory from a QImage, using zlib directly. EncodeFastPng first brings
 * the picture to opaque 24-bit RGB, then feeds it row by row into a single deflate stream. The
 * packed result goes out through PutChunk, which frames each piece with its length and checksum.
 * Any zlib failure ends in an empty array, so a caller never gets a truncated picture.
 */
#include "fastpng.h"

#include <zlib.h>

#include <QPainter>
#include <QtEndian>
#include <array>

namespace {

// The length field counts only the data, while the checksum covers the type and the data. That is
// why `start` is taken after the length is written and the CRC runs over size + 4 bytes.
void PutChunk(QByteArray& out, const char type[4], const char* data, qsizetype size) {
    std::array<uchar, 4> length;
    qToBigEndian(static_cast<quint32>(size), length.data());
    out.append(reinterpret_cast<const char*>(length.data()), 4);
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, size);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.constData() + start),
                            static_cast<uInt>(size + 4));
    std::array<uchar, 4> check;
    qToBigEndian(static_cast<quint32>(crc), check.data());
    out.append(reinterpret_cast<const char*>(check.data()), 4);
}

}  // namespace

QByteArray EncodeFastPng(const QImage& picture) {
    if (picture.isNull()) return {};
    QImage rgb;
    if (picture.hasAlphaChannel()) {
        // A QImage made from a size holds undefined pixels, so the white fill has to come before
        // the drawing.
        rgb = QImage(picture.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, picture);
    } else {
        rgb = picture.convertToFormat(QImage::Format_RGB888);
    }
    const int width = rgb.width();
    const int height = rgb.height();
    const qsizetype rowBytes = qsizetype(width) * 3;

    z_stream stream{};
    if (deflateInit(&stream, 1) != Z_OK) return {};
    QByteArray idat;
    // Each row costs one filter byte on top of its pixels: 640 x 400 gives (1920 + 1) * 400 =
    // 768400 bytes of input. The buffer is sized for the worst case of that, so the loop below
    // never has to drain or grow it.
    idat.resize(static_cast<qsizetype>(deflateBound(&stream, uLong((rowBytes + 1) * height))));
    stream.next_out = reinterpret_cast<Bytef*>(idat.data());
    stream.avail_out = static_cast<uInt>(idat.size());
    static const Bytef kNoFilter = 0;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        stream.next_in = const_cast<Bytef*>(&kNoFilter);
        stream.avail_in = 1;
        ok = deflate(&stream, Z_NO_FLUSH) == Z_OK;
        // Rows go in one at a time because QImage pads its scan lines to 4 bytes: at width 5 a row
        // has 15 bytes of pixels but takes 16 in memory.
        stream.next_in = const_cast<Bytef*>(rgb.constScanLine(y));
        stream.avail_in = static_cast<uInt>(rowBytes);
        // Input left over would mean a row only partly packed, so it counts as a failure too.
        ok = ok && deflate(&stream, Z_NO_FLUSH) == Z_OK && stream.avail_in == 0;
    }
    ok = ok && deflate(&stream, Z_FINISH) == Z_STREAM_END;
    // The buffer is larger than the stream, so only this many bytes of it go into IDAT.
    const qsizetype packed = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (!ok) return {};

    QByteArray out;
    // Signature, three chunk frames and the header take 8 + 3 * 12 + 13 = 57 bytes, so 64 spares a
    // reallocation.
    out.reserve(packed + 64);
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::array<uchar, 13> header{};
    qToBigEndian(static_cast<quint32>(width), header.data());
    qToBigEndian(static_cast<quint32>(height), header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    PutChunk(out, "IHDR", reinterpret_cast<const char*>(header.data()), 13);
    PutChunk(out, "IDAT", idat.constData(), packed);
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}
