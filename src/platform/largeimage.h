#pragma once

#include <QImage>
#include <QSize>
#include <cstddef>

// Memory of many megabytes (a scanned page, a camera's full frame, a photograph, its JPEG) that
// the system may map in 2 MB pages: the first touch of a 35 MB page then costs a few dozen faults
// instead of nine thousand, which on some machines is most of the time it takes to show it.
class LargeBuffer {
  public:
    LargeBuffer() = default;
    // At least `bytes` bytes, zeroed; empty when the system has none to give.
    explicit LargeBuffer(size_t bytes);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return data_ == nullptr; }

  private:
    void* mapping_ = nullptr;  // what the system gave, of mappingLength_ bytes
    size_t mappingLength_ = 0;
    unsigned char* data_ = nullptr;  // from a large page's boundary
    size_t size_ = 0;
};

// A picture in such memory when it takes a few megabytes or more; smaller pictures, and any the
// memory cannot be had for, get a plain QImage. The memory is the picture's own, as
// QImage(size, format) gives; a copy of it is an ordinary QImage.
QImage NewLargeImage(QSize size, QImage::Format format);
