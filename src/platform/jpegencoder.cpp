/*
 * Compresses a picture into a buffer the encoder owns, then patches the density fields of the
 * finished header in place. The buffer grows when a picture's worst-case size exceeds it and never
 * shrinks. Bytes is a view of that memory, so the next Encode overwrites or frees what it shows.
 */
#include "jpegencoder.h"

#include <turbojpeg.h>

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// QImage's 32-bit colour words as bytes in memory.
constexpr TJPF kPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

}  // namespace

JpegEncoder::JpegEncoder() = default;

JpegEncoder::~JpegEncoder() {
    if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
    tjFree(buffer_);
}

bool JpegEncoder::Encode(const QImage& picture, int quality) {
    // Cleared first, so that after a failure Bytes is empty instead of giving the previous
    // picture.
    size_ = 0;
    if (picture.isNull()) return false;
    const QImage::Format format = picture.format();
    const QImage words = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
                             ? picture
                             : picture.convertToFormat(QImage::Format_RGB32);
    if (!handle_) handle_ = tjInitCompress();
    if (!handle_) return false;
    const unsigned long room = tjBufSize(words.width(), words.height(), TJSAMP_420);
    if (room == static_cast<unsigned long>(-1)) return false;
    // TJFLAG_NOREALLOC keeps the library from growing the buffer, so it must hold the worst case
    // beforehand.
    if (room > capacity_) {
        tjFree(buffer_);
        // Stays zero if the allocation fails, so the next call allocates again.
        capacity_ = 0;
        buffer_ = room <= 0x7fffffffUL ? tjAlloc(int(room)) : nullptr;
        if (!buffer_) return false;
        capacity_ = room;
    }
    unsigned long size = capacity_;
    if (tjCompress2(static_cast<tjhandle>(handle_), words.constBits(), words.width(),
                    int(words.bytesPerLine()), words.height(), kPixelFormat, &buffer_, &size,
                    TJSAMP_420, quality, TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT) != 0)
        return false;
    // The JFIF header (SOI, then APP0 "JFIF\0", version, units, x and y density) says dots per
    // inch, as the picture's resolution.
    if (size >= 18 && std::memcmp(buffer_ + 6, "JFIF", 5) == 0) {
        // 3780 dots per metre give 96.012, stored as 96; 0 becomes 1, and the upper bound fits the
        // 16-bit field.
        const auto dpi = [](int dotsPerMeter) {
            return uint16_t(std::clamp(std::lround(dotsPerMeter * 0.0254), 1L, 65535L));
        };
        buffer_[13] = 1;
        qToBigEndian(dpi(words.dotsPerMeterX()), buffer_ + 14);
        qToBigEndian(dpi(words.dotsPerMeterY()), buffer_ + 16);
    }
    size_ = size;
    return true;
}

QByteArrayView JpegEncoder::Bytes() const {
    return QByteArrayView(reinterpret_cast<const char*>(buffer_), qsizetype(size_));
}
