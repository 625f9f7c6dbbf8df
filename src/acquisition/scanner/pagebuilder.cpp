#include "pagebuilder.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "largeimage.h"

namespace {

constexpr size_t kReadSlack = 256 * 1024;

int ChannelsOf(SANE_Frame format) { return format == SANE_FRAME_RGB ? 3 : 1; }

bool KnownFormat(SANE_Frame format) {
    return format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB || format == SANE_FRAME_RED ||
           format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// Sample `index` of a line as an 8-bit intensity. At depth 1 a set bit of a gray frame is black
// (line art); a set bit of a colour sample is its full intensity.
inline uint8_t Sample(const SANE_Byte* line, int index, int depth, bool gray) {
    switch (depth) {
        case 8:
            return line[index];
        case 16: {
            uint16_t value;
            std::memcpy(&value, line + 2 * index, sizeof value);
            return static_cast<uint8_t>(value >> 8);
        }
        default: {
            const bool set = (line[index >> 3] >> (7 - (index & 7))) & 1;
            return set != gray ? 255 : 0;
        }
    }
}

// Red, green, blue bytes into 24-bit colour words, four pixels (three words read as big-endian
// numbers) at a time.
void RgbToWords(const SANE_Byte* line, QRgb* out, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, line += 12) {
        const uint32_t a = qFromBigEndian<uint32_t>(line);      // R0 G0 B0 R1
        const uint32_t b = qFromBigEndian<uint32_t>(line + 4);  // G1 B1 R2 G2
        const uint32_t c = qFromBigEndian<uint32_t>(line + 8);  // B2 R3 G3 B3
        out[x] = 0xff000000u | (a >> 8);
        out[x + 1] = 0xff000000u | ((a & 0xffu) << 16) | (b >> 16);
        out[x + 2] = 0xff000000u | ((b & 0xffffu) << 8) | (c >> 24);
        out[x + 3] = 0xff000000u | (c & 0xffffffu);
    }
    for (; x < width; ++x, line += 3)
        out[x] = 0xff000000u | (uint32_t(line[0]) << 16) | (uint32_t(line[1]) << 8) | line[2];
}

}  // namespace

bool PageBuilder::TooLarge(const SANE_Parameters& p) const {
    const uint64_t lines = p.lines > 0 ? uint64_t(p.lines) : 1;
    const uint64_t bytesPerLine = p.bytes_per_line > 0 ? uint64_t(p.bytes_per_line) : 0;
    const uint64_t pixels = p.pixels_per_line > 0 ? uint64_t(p.pixels_per_line) : 0;
    return lines * bytesPerLine > frameLimit_ || lines * pixels * sizeof(QRgb) > frameLimit_;
}

bool PageBuilder::BeginFrame(const SANE_Parameters& p) {
    size_ = 0;
    if (!KnownFormat(p.format) || TooLarge(p)) return false;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || p.lines == 0 || p.lines < -1)
        return false;
    const qint64 bitsNeeded = qint64(p.pixels_per_line) * ChannelsOf(p.format) * p.depth;
    if (qint64(p.bytes_per_line) * 8 < bitsNeeded) return false;
    if (frames_ > 0 && image_.width() != p.pixels_per_line) return false;
    if (frames_ == 0) {
        sourceFormat_ = p.format;
        sourceDepth_ = p.depth;
    }
    frame_ = p;
    // The whole frame and room for one more read, so reading it never moves the bytes.
    if (p.lines > 0) Room(size_t(p.lines) * size_t(p.bytes_per_line) + kReadSlack);
    return true;
}

SANE_Byte* PageBuilder::Room(size_t size) {
    if (size_ + size > capacity_) {
        const size_t capacity = std::max(size_ + size, capacity_ * 2);
        std::unique_ptr<SANE_Byte[]> larger(new SANE_Byte[capacity]);  // left uninitialised
        if (size_) std::memcpy(larger.get(), data_.get(), size_);
        data_ = std::move(larger);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

void PageBuilder::Append(const SANE_Byte* data, size_t size) {
    if (size == 0) return;  // nothing to copy, and no buffer yet before the first bytes
    std::memcpy(Room(size), data, size);
    size_ += size;
}

QImage PageBuilder::TakeImage() {
    // The builder keeps its own reference: once the receivers let go of the page, a later page of
    // the same size is written into the same memory instead of fresh pages of the address space
    // (which cost more to fault in than the page costs to convert).
    QImage page = image_;
    taken_[nextTaken_].swap(image_);
    image_ = QImage();
    nextTaken_ = (nextTaken_ + 1) % kKeptPages;
    frames_ = 0;
    size_ = 0;
    return page;
}

void PageBuilder::ForgetPages() {
    for (QImage& page : taken_) page = QImage();
    image_ = QImage();
}

void PageBuilder::EndFrame() {
    const int bytesPerLine = frame_.bytes_per_line;
    const int width = frame_.pixels_per_line;
    const int received = static_cast<int>(size_ / size_t(bytesPerLine));
    const int height = frame_.lines > 0 ? frame_.lines : received;
    const bool first = frames_ == 0;
    if (first) {
        const QSize size(width, std::max(height, 1));
        if (image_.size() != size || !image_.isDetached()) {
            image_ = QImage();
            for (QImage& page : taken_) {
                if (page.size() == size && page.isDetached()) {
                    image_.swap(page);
                    break;
                }
            }
            if (image_.isNull()) image_ = NewLargeImage(size, QImage::Format_RGB32);
        }
    }
    const int rows = std::min(received, image_.height());
    if (first) {
        for (int y = rows; y < image_.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(image_.scanLine(y)), width, 0xffffffffu);
    }
    const int depth = frame_.depth;
    for (int y = 0; y < rows; ++y) {
        const SANE_Byte* line = data_.get() + size_t(y) * size_t(bytesPerLine);
        QRgb* out = reinterpret_cast<QRgb*>(image_.scanLine(y));
        switch (frame_.format) {
            case SANE_FRAME_GRAY:
                if (depth == 8) {
                    for (int x = 0; x < width; ++x) out[x] = 0xff000000u | (line[x] * 0x010101u);
                } else {
                    for (int x = 0; x < width; ++x)
                        out[x] = 0xff000000u | (Sample(line, x, depth, true) * 0x010101u);
                }
                break;
            case SANE_FRAME_RGB:
                if (depth == 8) {
                    RgbToWords(line, out, width);
                } else {
                    for (int x = 0; x < width; ++x)
                        out[x] = qRgb(Sample(line, 3 * x, depth, false),
                                      Sample(line, 3 * x + 1, depth, false),
                                      Sample(line, 3 * x + 2, depth, false));
                }
                break;
            default: {  // one channel of a three-pass page
                // The first frame of a page sets its channel alone, the others add theirs.
                const int shift = 16 - 8 * (frame_.format - SANE_FRAME_RED);
                const uint32_t keep = ~(0xffu << shift);
                for (int x = 0; x < width; ++x) {
                    const uint32_t others = first ? 0xff000000u : (out[x] & keep);
                    out[x] = others | (uint32_t(Sample(line, x, depth, false)) << shift);
                }
                break;
            }
        }
    }
    ++frames_;
    size_ = 0;
}
