#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "filestore.h"
#include "jpegencoder.h"

// Writes scanned pages into files, BMP or JPEG by the file's extension, each replacing the old
// file only when it is whole (but not waited for on the disk page by page). A BMP is 24 bits per
// pixel, bottom-up, its rows padded to four bytes and the page's resolution in the header; its rows
// are converted in one pass, piece by piece into a small buffer that is written as it fills. A JPEG
// is encoded by libjpeg-turbo at quality 90 with 4:2:0 chroma and the accurate DCT, its JFIF header
// carrying the page's resolution in dots per inch; a large page in strips at once, joined by
// restart markers. Both read back as the files Qt's own writers make of the page. The encoder and
// the buffers are kept from one page to the next. One writer is used by one thread at a time.
class PageFileWriter {
  public:
    static constexpr int kJpegQuality = 90;

    PageFileWriter();
    ~PageFileWriter();
    PageFileWriter(const PageFileWriter&) = delete;
    PageFileWriter& operator=(const PageFileWriter&) = delete;

    // Writes the page (any format; 24-bit colour is taken as it is). A failure says why: another
    // extension than BMP or JPEG, an encoder failure or the file's own.
    FileStatus Write(const QImage& page, const QString& path);

  private:
    FileStatus WriteBitmap(const QImage& page, const QString& path);

    QByteArray piece_;  // the BMP piece being filled
    JpegEncoder jpeg_;
};
