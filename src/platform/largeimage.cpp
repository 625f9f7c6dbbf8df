#include "largeimage.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace {

// Below this a picture is left to the allocator.
constexpr qsizetype kLargeBytes = 4 << 20;
constexpr size_t kLargePage = 2 << 20;

void DeleteBuffer(void* info) { delete static_cast<LargeBuffer*>(info); }

}  // namespace

LargeBuffer::LargeBuffer(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePage) return;
    // One large page more than needed, so that the memory can start on a large page's boundary.
    const size_t length = (bytes + kLargePage - 1) / kLargePage * kLargePage + kLargePage;
    void* mapping =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    const uintptr_t aligned =
        (reinterpret_cast<uintptr_t>(mapping) + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the memory is the same, in small pages.
    (void)::madvise(reinterpret_cast<void*>(aligned),
                    length - (aligned - reinterpret_cast<uintptr_t>(mapping)), MADV_HUGEPAGE);
#endif
    mapping_ = mapping;
    mappingLength_ = length;
    data_ = reinterpret_cast<unsigned char*>(aligned);
    size_ = bytes;
}

LargeBuffer::~LargeBuffer() {
    if (mapping_) ::munmap(mapping_, mappingLength_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingLength_(std::exchange(other.mappingLength_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        if (mapping_) ::munmap(mapping_, mappingLength_);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingLength_ = std::exchange(other.mappingLength_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

QImage NewLargeImage(QSize size, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth <= 0) return QImage(size, format);
    // QImage's own rows: each a whole number of 32-bit words.
    const qsizetype bytesPerLine = (qsizetype(size.width()) * depth + 31) / 32 * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    if (bytes < kLargeBytes || bytes / size.height() != bytesPerLine) return QImage(size, format);
    auto* buffer = new LargeBuffer(size_t(bytes));
    if (buffer->empty()) {
        delete buffer;
        return QImage(size, format);
    }
    QImage image(buffer->data(), size.width(), size.height(), bytesPerLine, format, DeleteBuffer,
                 buffer);
    if (image.isNull()) {  // a picture QImage refused never calls its clean-up
        delete buffer;
        return QImage(size, format);
    }
    return image;
}
