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
    received_ = 0;
    streaming_ = false;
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
    // A gray or colour page in one frame of known height goes into its picture line by line;
    // any other frame is kept whole, with room for one more read, so reading it never moves the
    // bytes.
    streaming_ = frames_ == 0 && p.last_frame && p.lines > 0 &&
                 (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB);
    if (streaming_) {
        PrepareImage(QSize(p.pixels_per_line, p.lines));
        rowsDone_ = 0;
        Room(size_t(p.bytes_per_line) + kReadSlack);
    } else if (p.lines > 0) {
        Room(size_t(p.lines) * size_t(p.bytes_per_line) + kReadSlack);
    }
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
    Commit(size);
}

void PageBuilder::Commit(size_t size) {
    size_ += size;
    received_ += size;
    if (!streaming_) return;
    const size_t bytesPerLine = size_t(frame_.bytes_per_line);
    const size_t lines = size_ / bytesPerLine;
    ConvertRows(data_.get(), lines);
    // The unfinished line moves to the front for the next read to complete it.
    const size_t used = lines * bytesPerLine;
    if (used > 0 && used < size_) std::memmove(data_.get(), data_.get() + used, size_ - used);
    size_ -= used;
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

void PageBuilder::PrepareImage(const QSize& size) {
    if (image_.size() == size && image_.isDetached()) return;
    image_ = QImage();
    for (QImage& page : taken_) {
        if (page.size() == size && page.isDetached()) {
            image_.swap(page);
            break;
        }
    }
    if (image_.isNull()) image_ = NewLargeImage(size, QImage::Format_RGB32);
}

void PageBuilder::ConvertRows(const SANE_Byte* data, size_t lines) {
    const int bytesPerLine = frame_.bytes_per_line;
    const int width = frame_.pixels_per_line;
    const int rows = int(std::min<size_t>(lines, size_t(std::max(image_.height() - rowsDone_, 0))));
    const bool first = frames_ == 0;
    const int depth = frame_.depth;
    for (int i = 0; i < rows; ++i) {
        const SANE_Byte* line = data + size_t(i) * size_t(bytesPerLine);
        QRgb* out = reinterpret_cast<QRgb*>(image_.scanLine(rowsDone_ + i));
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
    rowsDone_ += rows;
}

void PageBuilder::EndFrame() {
    const int width = frame_.pixels_per_line;
    const bool first = frames_ == 0;
    if (!streaming_) {
        const int received = static_cast<int>(size_ / size_t(frame_.bytes_per_line));
        const int height = frame_.lines > 0 ? frame_.lines : received;
        if (first) PrepareImage(QSize(width, std::max(height, 1)));
        rowsDone_ = 0;
        ConvertRows(data_.get(), size_t(received));
    }
    // Lines the backend did not send stay white.
    if (first) {
        for (int y = rowsDone_; y < image_.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(image_.scanLine(y)), width, 0xffffffffu);
    }
    streaming_ = false;
    ++frames_;
    size_ = 0;
}
