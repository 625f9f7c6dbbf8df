#include "fastpng.h"

#include <zlib.h>

#include <QPainter>
#include <QtEndian>
#include <array>
#include <cstring>

#include "deflateparts.h"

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
    const int width = picture.width();
    const int height = picture.height();
    const qsizetype rowBytes = qsizetype(width) * 3;

    // The rows, each after its filter byte (none), deflated in pieces at once into one zlib
    // stream: its header (32 K window, fastest level), the pieces, the Adler-32 of the rows.
    QByteArray rows(static_cast<qsizetype>((rowBytes + 1) * height), Qt::Uninitialized);
    // A picture of 32-bit colour words that is opaque throughout (a chart drawn on white is) goes
    // into the rows straight from its words; any other is first put on white by QPainter.
    const QImage::Format format = picture.format();
    bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                  format == QImage::Format_ARGB32_Premultiplied;
    const bool opaqueFormat = format == QImage::Format_RGB32;
    for (int y = 0; direct && y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* row = reinterpret_cast<uchar*>(rows.data() + (rowBytes + 1) * y);
        *row++ = 0;
        uint32_t alpha = 0xff;
        for (int x = 0; x < width; ++x, row += 3) {
            const QRgb pixel = in[x];
            alpha &= uint32_t(qAlpha(pixel));
            row[0] = uchar(qRed(pixel));
            row[1] = uchar(qGreen(pixel));
            row[2] = uchar(qBlue(pixel));
        }
        direct = opaqueFormat || alpha == 0xff;
    }
    if (!direct) {
        QImage rgb;
        if (picture.hasAlphaChannel()) {
            rgb = QImage(picture.size(), QImage::Format_RGB888);
            rgb.fill(Qt::white);
            QPainter painter(&rgb);
            painter.drawImage(0, 0, picture);
        } else {
            rgb = picture.convertToFormat(QImage::Format_RGB888);
        }
        for (int y = 0; y < height; ++y) {
            char* row = rows.data() + (rowBytes + 1) * y;
            row[0] = 0;
            std::memcpy(row + 1, rgb.constScanLine(y), size_t(rowBytes));
        }
    }
    const std::optional<Deflated> deflated = DeflateInPieces(rows, 1, Checksum::Adler32, 32 * 1024);
    if (!deflated) return {};
    QByteArray idat("\x78\x01", 2);
    idat += deflated->data;
    std::array<uchar, 4> adler;
    qToBigEndian(static_cast<quint32>(deflated->adler32), adler.data());
    idat.append(reinterpret_cast<const char*>(adler.data()), 4);
    const qsizetype packed = idat.size();

    QByteArray out;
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
