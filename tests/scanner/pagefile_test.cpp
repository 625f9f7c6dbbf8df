#include "pagefile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cerrno>

#include "imagefiles.h"

namespace {

// A picture whose pixels tell the channels, the rows and the columns apart.
QImage Pattern(int width, int height, int dpi) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y) & 255, (y * 53 + x * 3) & 255, (x * y * 7) & 255));
    if (dpi > 0) {
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
    }
    return image;
}

// The file Qt's own writer makes of the picture, as the pages were written before.
QByteArray QtFile(const QImage& image, const char* format, int quality = -1) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

// The file the writer makes of the picture.
QByteArray Written(PageFileWriter& writer, const QImage& image, const QString& name) {
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    const FileStatus status = writer.Write(image, path);
    EXPECT_TRUE(status) << status.reason.toStdString();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Every row padding (width times three modulo four), a page larger than the pieces it is written
// in, a resolution given or the default one: the bitmap is the file the pages had before, byte for
// byte. One writer writes them all.
TEST(PageFile, BitmapIsTheFileAsBefore) {
    PageFileWriter writer;
    for (const QSize size :
         {QSize(1, 1), QSize(2, 7), QSize(3, 7), QSize(4, 1), QSize(5, 7), QSize(1001, 300)}) {
        for (int dpi : {0, 300}) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << " x " << size.height() << " at " << dpi);
            const QImage page = Pattern(size.width(), size.height(), dpi);
            EXPECT_EQ(Written(writer, page, "p.bmp"), QtFile(page, "bmp"));
        }
    }
    // A page of another format is written as 24-bit colour all the same.
    const QImage gray = Pattern(6, 4, 0).convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(Written(writer, gray, "p.BMP"),
              QtFile(gray.convertToFormat(QImage::Format_RGB32), "bmp"));
}

// At the quality the pages had before, the JPEG of a small page is the file it had, byte for
// byte: the same quantisation, chroma subsampling and DCT, and the page's resolution in its header.
TEST(PageFile, JpegIsTheFileAsBefore) {
    PageFileWriter writer;
    for (const QSize size : {QSize(1, 1), QSize(67, 45), QSize(256, 17)}) {
        for (int dpi : {0, 300}) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << " x " << size.height() << " at " << dpi);
            const QImage page = Pattern(size.width(), size.height(), dpi);
            EXPECT_EQ(Written(writer, page, "p.jpeg"),
                      QtFile(page, "jpeg", PageFileWriter::kJpegQuality));
        }
    }
    // A large page, encoded in strips at once, reads back as the very pixels of that file, with
    // its resolution.
    const QImage large = Pattern(1203, 1001, 300);
    QImage ours, theirs;
    ASSERT_TRUE(ours.loadFromData(Written(writer, large, "large.jpg"), "JPEG"));
    ASSERT_TRUE(theirs.loadFromData(QtFile(large, "jpeg", PageFileWriter::kJpegQuality), "JPEG"));
    EXPECT_TRUE(ours == theirs) << "the strips read back as other pixels";
    EXPECT_EQ(ours.dotsPerMeterX(), theirs.dotsPerMeterX());
}

// A file that cannot be written is not there at all, and the failure says why.
TEST(PageFile, WrittenWholeOrNotAtAllWithTheReason) {
    QTemporaryDir folder;
    PageFileWriter writer;
    const QImage page = Pattern(9, 5, 200);
    const QString bmp = folder.filePath("скан.bmp");
    ASSERT_TRUE(writer.Write(page, bmp));
    EXPECT_TRUE(LoadImageFile(bmp) == page);

    const struct {
        const char* what;
        QString path;
        QString reason;
    } refused[] = {
        {"another format", folder.filePath("p.png"),
         QStringLiteral("Неподдерживаемый формат изображения")},
        {"a folder that is not there", folder.filePath("нет/p.jpg"),
         QStringLiteral("Файл или папка не найдены")},
        {"the disk full as the rows are written", folder.filePath("full.bmp"),
         FileErrorText(ENOSPC)},
    };
    SetFileFaultHook([](FileStep step, const QString& path) {
        return step == FileStep::Write && path.endsWith("full.bmp") ? ENOSPC : 0;
    });
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const FileStatus status = writer.Write(page, c.path);
        EXPECT_FALSE(status);
        EXPECT_EQ(status.reason, c.reason);
    }
    SetFileFaultHook({});
    EXPECT_FALSE(writer.Write(QImage(), folder.filePath("null.bmp")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"скан.bmp"});
}
