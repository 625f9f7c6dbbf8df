#include "jpegencoder.h"

#include <turbojpeg.h>

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "parallel.h"

namespace {

// QImage's 32-bit colour words as bytes in memory.
constexpr TJPF kPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

// 4:2:0 chroma: a minimum coded unit is 16 x 16 pixels.
constexpr int kMcuSize = 16;
// A restart interval counts its units in 16 bits.
constexpr int kMostUnitsPerInterval = 65535;

int BigEndian16(const unsigned char* p) { return p[0] << 8 | p[1]; }

// Where a baseline JPEG of ours keeps its frame header and its scan: the SOF0 marker, the SOS
// marker and the first byte of coded data after the scan header; false when it is not laid out
// as SOI, marker segments, SOS, coded data, EOI, or has restart markers of its own.
struct Layout {
    size_t frame = 0, scan = 0, data = 0;
};
bool Parse(QByteArrayView jpeg, Layout& layout) {
    const auto* b = reinterpret_cast<const unsigned char*>(jpeg.data());
    const size_t size = size_t(jpeg.size());
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8 || b[size - 2] != 0xFF || b[size - 1] != 0xD9)
        return false;
    bool framed = false;
    for (size_t i = 2; i + 4 <= size;) {
        if (b[i] != 0xFF) return false;
        const int marker = b[i + 1];
        const size_t length = size_t(BigEndian16(b + i + 2));
        if (length < 2 || i + 2 + length > size - 2) return false;
        if (marker == 0xC0) {
            layout.frame = i;
            framed = true;
        } else if (marker == 0xDD) {
            return false;
        } else if (marker == 0xDA) {
            layout.scan = i;
            layout.data = i + 2 + length;
            return framed;
        }
        i += 2 + length;
    }
    return false;
}

}  // namespace

JpegEncoder::JpegEncoder() = default;

JpegEncoder::~JpegEncoder() {
    if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
    tjFree(buffer_);
}

bool JpegEncoder::Encode(const QImage& picture, int quality) {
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
    if (room > capacity_) {
        tjFree(buffer_);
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

int JpegStripsFor(const QImage& picture) {
    // A strip of at least about a quarter of a megapixel is worth a thread.
    return PartsFor(qint64(picture.width()) * picture.height(), 256 * 1024);
}

QByteArray EncodeJpegInStrips(const QImage& picture, int quality, int strips) {
    if (picture.isNull()) return {};
    const QImage words =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    const int unitsAcross = (words.width() + kMcuSize - 1) / kMcuSize;
    const int unitRows = (words.height() + kMcuSize - 1) / kMcuSize;
    int rowsPerStrip = (unitRows + std::max(strips, 1) - 1) / std::max(strips, 1);
    if (unitsAcross <= kMostUnitsPerInterval)
        rowsPerStrip = std::min(rowsPerStrip, kMostUnitsPerInterval / unitsAcross);
    const int count = (unitRows + rowsPerStrip - 1) / rowsPerStrip;
    const auto onePiece = [&] {
        JpegEncoder encoder;
        return encoder.Encode(words, quality) ? encoder.Bytes().toByteArray() : QByteArray();
    };
    if (count <= 1 || unitsAcross > kMostUnitsPerInterval || words.height() > 0xFFFF)
        return onePiece();

    // Each strip a JPEG of its own, of whole rows of units (the last one what is left).
    std::vector<QByteArray> coded(static_cast<size_t>(count));
    std::vector<Layout> layouts(static_cast<size_t>(count));
    std::vector<char> ok(static_cast<size_t>(count), 0);
    ForEachPart(count, [&](int k) {
        const int top = k * rowsPerStrip * kMcuSize;
        const int height = std::min(rowsPerStrip * kMcuSize, words.height() - top);
        QImage strip(words.constScanLine(top), words.width(), height, words.bytesPerLine(),
                     QImage::Format_RGB32);
        strip.setDotsPerMeterX(words.dotsPerMeterX());
        strip.setDotsPerMeterY(words.dotsPerMeterY());
        JpegEncoder encoder;
        if (!encoder.Encode(strip, quality)) return;
        coded[size_t(k)] = encoder.Bytes().toByteArray();
        ok[size_t(k)] = Parse(coded[size_t(k)], layouts[size_t(k)]);
    });
    // The strips join only when each was coded as the first (the same tables; an encoder set by
    // its environment to optimise its tables, or to progressive or arithmetic coding, makes
    // strips that cannot): their headers agree but for the height. Otherwise the picture is
    // encoded in one piece.
    const auto sameHead = [&](size_t k) {
        const Layout& a = layouts.front();
        const Layout& b = layouts[k];
        if (a.frame != b.frame || a.scan != b.scan || a.data != b.data) return false;
        const char* x = coded.front().constData();
        const char* y = coded[k].constData();
        for (size_t i = 0; i < a.data; ++i)
            if (x[i] != y[i] && i != a.frame + 5 && i != a.frame + 6) return false;
        return true;
    };
    bool joinable = std::find(ok.begin(), ok.end(), 0) == ok.end();
    for (size_t k = 1; joinable && k < coded.size(); ++k) joinable = sameHead(k);
    if (!joinable) return onePiece();

    // The first strip's headers with the whole height and a restart interval of one strip, then
    // every strip's coded data with a restart marker (RST0 to RST7 in turn) between two strips.
    const QByteArray& first = coded.front();
    const Layout& head = layouts.front();
    qsizetype size = qsizetype(head.data) + 6 + 2;
    for (size_t k = 0; k < coded.size(); ++k)
        size += coded[k].size() - qsizetype(layouts[k].data) - 2 + 2;
    QByteArray out;
    out.reserve(size);
    out.append(first.constData(), qsizetype(head.scan));
    const int interval = unitsAcross * rowsPerStrip;
    const char restartInterval[] = {
        '\xFF', '\xDD', 0, 4, char(interval >> 8), char(interval & 0xFF)};
    out.append(restartInterval, sizeof restartInterval);
    out.append(first.constData() + head.scan, qsizetype(head.data - head.scan));
    // SOF0: marker, length, precision, then the height.
    qToBigEndian(uint16_t(words.height()), out.data() + head.frame + 5);
    for (size_t k = 0; k < coded.size(); ++k) {
        if (k > 0) {
            out.append('\xFF');
            out.append(char(0xD0 + (k - 1) % 8));
        }
        const Layout& layout = layouts[k];
        out.append(coded[k].constData() + layout.data,
                   coded[k].size() - qsizetype(layout.data) - 2);
    }
    out.append("\xFF\xD9", 2);
    return out;
}
