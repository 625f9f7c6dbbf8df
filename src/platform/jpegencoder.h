#pragma once

#include <QByteArrayView>
#include <QImage>

// Encodes pictures as baseline JPEG with 4:2:0 chroma and the accurate DCT through libjpeg-turbo's
// TurboJPEG, straight from the picture's 32-bit colour words, with the picture's resolution in
// dots per inch in the JFIF header. The compressor and its buffer are kept from one picture to the
// next; one encoder is used by one thread at a time.
class JpegEncoder {
  public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Encodes the picture (24-bit colour words are taken as they are, any other format is
    // converted; an alpha channel is ignored); false when it is null or the encoder fails.
    bool Encode(const QImage& picture, int quality);
    // The last picture encoded, valid until the next Encode.
    QByteArrayView Bytes() const;

  private:
    void* handle_ = nullptr;  // the compressor, made at the first picture
    unsigned char* buffer_ = nullptr;
    unsigned long capacity_ = 0;
    unsigned long size_ = 0;
};
