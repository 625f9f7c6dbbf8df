#include "pagebuilder.h"

#include <algorithm>
#include <cstring>

namespace {

int ChannelsOf(SANE_Frame format) { return format == SANE_FRAME_RGB ? 3 : 1; }

bool KnownFormat(SANE_Frame format) {
    return format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB || format == SANE_FRAME_RED ||
           format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// Sample `index` of a line as an 8-bit intensity. At depth 1 a set bit of a gray frame is black
// (line art); a set bit of a colour sample is its full intensity.
inline uint8_t Sample(const SANE_Byte* line, int index, int depth, bool gray) {
    switch (depth) {
        case 8: return line[index];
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

}  // namespace

bool PageBuilder::BeginFrame(const SANE_Parameters& p) {
    data_.clear();
    if (!KnownFormat(p.format)) return false;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || p.lines == 0 || p.lines < -1) return false;
    const qint64 bitsNeeded = qint64(p.pixels_per_line) * ChannelsOf(p.format) * p.depth;
    if (qint64(p.bytes_per_line) * 8 < bitsNeeded) return false;
    if (!image_.isNull() && image_.width() != p.pixels_per_line) return false;
    if (frames_ == 0) {
        sourceFormat_ = p.format;
        sourceDepth_ = p.depth;
    }
    frame_ = p;
    if (p.lines > 0) data_.reserve(size_t(p.lines) * size_t(p.bytes_per_line));
    return true;
}

void PageBuilder::Append(const SANE_Byte* data, size_t size) {
    data_.insert(data_.end(), data, data + size);
}

void PageBuilder::EndFrame() {
    const int bytesPerLine = frame_.bytes_per_line;
    const int width = frame_.pixels_per_line;
    const int received = static_cast<int>(data_.size() / size_t(bytesPerLine));
    const int height = frame_.lines > 0 ? frame_.lines : received;
    if (image_.isNull()) {
        image_ = QImage(width, std::max(height, 1), QImage::Format_RGB888);
        image_.fill(Qt::white);
    }
    const int rows = std::min(received, image_.height());
    const int depth = frame_.depth;
    for (int y = 0; y < rows; ++y) {
        const SANE_Byte* line = data_.data() + size_t(y) * size_t(bytesPerLine);
        uchar* out = image_.scanLine(y);
        switch (frame_.format) {
            case SANE_FRAME_GRAY:
                for (int x = 0; x < width; ++x) {
                    const uint8_t v = Sample(line, x, depth, true);
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
                }
                break;
            case SANE_FRAME_RGB:
                if (depth == 8) {
                    std::memcpy(out, line, size_t(width) * 3);
                } else {
                    for (int i = 0; i < 3 * width; ++i) out[i] = Sample(line, i, depth, false);
                }
                break;
            default: {  // one channel of a three-pass page
                const int channel = frame_.format - SANE_FRAME_RED;
                for (int x = 0; x < width; ++x) out[3 * x + channel] = Sample(line, x, depth, false);
                break;
            }
        }
    }
    ++frames_;
    data_.clear();
    data_.shrink_to_fit();
}
