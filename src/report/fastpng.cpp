#include "fastpng.h"

#include <zlib.h>

#include <QPainter>
#include <QtEndian>
#include <array>
#include <cstring>

#include "deflateparts.h"

namespace {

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

    // The rows, each after its filter byte (none), deflated in pieces at once into one zlib
    // stream: its header (32 K window, fastest level), the pieces, the Adler-32 of the rows.
    QByteArray rows(static_cast<qsizetype>((rowBytes + 1) * height), Qt::Uninitialized);
    for (int y = 0; y < height; ++y) {
        char* row = rows.data() + (rowBytes + 1) * y;
        row[0] = 0;
        std::memcpy(row + 1, rgb.constScanLine(y), size_t(rowBytes));
    }
    const std::optional<Deflated> deflated = DeflateInPieces(rows, 1, Checksum::Adler32);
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
