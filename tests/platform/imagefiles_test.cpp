/*
 * Checks how picture files are named, recognised, saved and loaded, and how the memory of large
 * pictures behaves. The disk tests write a file through SaveImageFile, Qt or raw bytes and read it
 * back with LoadImageFile. Damaged files come from changing or cutting the bytes of a good one, or
 * from a header laid out by hand. They must give a null image, while the intact files beside them
 * must still open, so a check that is too strict fails here as well.
 */
#include "imagefiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageWriter>
#include <cstring>

#include "largeimage.h"
#include "tempappfolder.h"

TEST(MakeScanFileName, ExtensionByTypeAndOptionalNumber) {
    const struct {
        // Only a dot in the last part of the path begins an extension: "/a.d/noext" gets its
        // number and extension at the very end.
        const char* path;
        // 1, 2 and 3 choose .bmp, .jpg and .jpeg, replacing the extension the path had.
        int type;
        int number;
        // Decides whether the number is used at all, so 0 can be a real number: "Кадр" becomes
        // "Кадр0".
        bool numbered;
        const char* expected;
    } cases[] = {
        {"/img/NewImage.jpg", 1, 12, true, "/img/NewImage12.bmp"},
        {"/a/b.bmp", 2, 0, false, "/a/b.jpg"},
        {"/a/b.bmp", 5, 0, false, "/a/b.bmp"},
        {"/a/b.bmp", 3, 7, true, "/a/b7.jpeg"},
        {"/a.d/noext", 2, 3, true, "/a.d/noext3.jpg"},
        {"/папка/Кадр.jpg", 2, 0, true, "/папка/Кадр0.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeScanFileName(QString::fromUtf8(c.path), c.type, c.number, c.numbered),
                  QString::fromUtf8(c.expected))
            << c.path;
}

TEST(ImageFiles, KindIsTakenFromTheExtensionInAnyCase) {
    EXPECT_EQ(ImageKindOfPath("a.bmp"), ImageFileKind::Bitmap);
    EXPECT_EQ(ImageKindOfPath("a.BMP"), ImageFileKind::Bitmap);
    EXPECT_EQ(ImageKindOfPath("a.Jpg"), ImageFileKind::Jpeg);
    EXPECT_EQ(ImageKindOfPath("a.JPEG"), ImageFileKind::Jpeg);
    EXPECT_EQ(ImageKindOfPath("a.png"), ImageFileKind::Other);
    // The dot belongs to the folder, so the file has no extension.
    EXPECT_EQ(ImageKindOfPath("dir.jpg/file"), ImageFileKind::Other);
}

// GoogleTest builds the fixture anew for each test, so no test finds the files of another.
class ImageFilesOnDisk : public ::testing::Test {
  protected:
    TempAppFolder folder;
    // One flat colour keeps the JPEG loss small; the tolerance of 3 in the saving test relies on
    // that.
    QImage Colour() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(90, 120, 150));
        return image;
    }
};

TEST_F(ImageFilesOnDisk, BitmapsKeepTheirFormatAndJpegsBecomeTrueColour) {
    QImage gray(20, 10, QImage::Format_Indexed8);
    gray.setColorCount(256);
    for (int i = 0; i < 256; ++i) gray.setColor(i, qRgb(i, i, i));
    gray.fill(77);
    ASSERT_TRUE(SaveImageFile(gray, folder.File("серый.BMP")));
    const QImage bmp = LoadImageFile(folder.File("серый.BMP"));
    EXPECT_EQ(bmp.format(), QImage::Format_Indexed8);
    EXPECT_EQ(bmp.size(), QSize(20, 10));

    // A greyscale JPEG written by another tool opens as colour.
    QImageWriter writer(folder.File("gray.jpg"), "jpeg");
    ASSERT_TRUE(writer.write(QImage(8, 8, QImage::Format_Grayscale8)));
    // Qt decodes such a file as an 8-bit greyscale image, so RGB32 shows that loading converted
    // it.
    EXPECT_EQ(LoadImageFile(folder.File("gray.jpg")).format(), QImage::Format_RGB32);
}

TEST_F(ImageFilesOnDisk, SavesByExtensionAndRefusesOthers) {
    for (const char* name : {"a.jpg", "a.JPEG", "a.bmp", "Кадр.Jpg"}) {
        ASSERT_TRUE(SaveImageFile(Colour(), folder.File(name))) << name;
        const QImage back = LoadImageFile(folder.File(name));
        ASSERT_FALSE(back.isNull()) << name;
        EXPECT_EQ(back.size(), QSize(40, 30)) << name;
        EXPECT_LE(std::abs(qRed(back.pixel(5, 5)) - 90), 3) << name;
    }
    EXPECT_FALSE(SaveImageFile(Colour(), folder.File("a.png")));
    // The refusal must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(folder.File("a.png")));
}

TEST_F(ImageFilesOnDisk, JpegQualityIsTheCallers) {
    // Pixels that change this quickly compress badly, so the quality setting shows clearly in the
    // file size.
    QImage noisy(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, y));
    ASSERT_TRUE(SaveImageFileQuality(noisy, folder.File("low.jpg"), 10));
    ASSERT_TRUE(SaveImageFile(noisy, folder.File("ninety.jpg")));
    EXPECT_LT(QFile(folder.File("low.jpg")).size(), QFile(folder.File("ninety.jpg")).size());
}

TEST_F(ImageFilesOnDisk, UndecodableOrUnknownFilesGiveNoImage) {
    folder.Write("broken.jpg", QByteArray("not a jpeg at all"));
    EXPECT_TRUE(LoadImageFile(folder.File("broken.jpg")).isNull());
    EXPECT_TRUE(LoadImageFile(folder.File("missing.bmp")).isNull());
    folder.Write("notes.txt", QByteArray("text"));
    EXPECT_TRUE(LoadImageFile(folder.File("notes.txt")).isNull());
    // A JPEG under another extension is still recognised by its content.
    ASSERT_TRUE(SaveImageFile(Colour(), folder.File("photo.jpg")));
    QFile::copy(folder.File("photo.jpg"), folder.File("photo.dat"));
    EXPECT_EQ(LoadImageFile(folder.File("photo.dat")).size(), QSize(40, 30));
}

// A bitmap of a plausible size whose pixel data ends early: the decoder would fill the missing
// rows with black and open it as if it were whole.
TEST_F(ImageFilesOnDisk, BitmapsWithTheirPixelDataCutAreRefused) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(90, 120, 150));
    ASSERT_TRUE(SaveImageFile(picture, folder.File("whole.bmp")));
    QFile file(folder.File("whole.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    const qsizetype pixels = 54;  // a 24-bit bitmap: no palette
    // A row takes 400 x 3 = 1200 bytes, already a multiple of four, so there is no padding and the
    // file is 54 + 360000 bytes long. The cuts below rely on this.
    ASSERT_EQ(whole.size(), pixels + 400 * 3 * 300);
    QByteArray topDown = whole;  // the same rows stored from the top
    const int32_t negative = -300;
    // The height is stored at byte 22, and a negative one means that the rows run from the top.
    // The copy uses the host's byte order, which matches the format on little-endian machines.
    std::memcpy(topDown.data() + 22, &negative, 4);
    const struct {
        const char* what;
        // The cuts leave the header whole and claiming the full size; the half file ends after 54
        // + 180000 bytes.
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"whole", whole, true},
        {"whole, top-down", topDown, true},
        {"one byte short", whole.left(whole.size() - 1), false},
        {"pixel data cut to half", whole.left(pixels + (whole.size() - pixels) / 2), false},
        {"top-down, pixel data cut to half", topDown.left(pixels + (whole.size() - pixels) / 2),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("cut.bmp", c.bytes);
        const QImage image = LoadImageFile(folder.File("cut.bmp"));
        EXPECT_EQ(image.isNull(), !c.opens);
        if (c.opens) EXPECT_EQ(image.size(), QSize(400, 300));
    }
}

TEST_F(ImageFilesOnDisk, ImagesBeyondQtsDefaultAllocationLimitOpen) {
    // Decoded, the picture takes 8000 x 6000 x 4 = 192 million bytes.
    QImage large(8000, 6000, QImage::Format_RGB32);
    large.fill(qRgb(128, 128, 128));
    ASSERT_TRUE(SaveImageFile(large, folder.File("large.jpg")));
    // Releases the source first, so that two pictures of this size are not held at once.
    large = QImage();
    EXPECT_EQ(LoadImageFile(folder.File("large.jpg")).size(), QSize(8000, 6000));
}

// A small JPEG whose frame header is rewritten to claim a far larger picture: the decoder would
// allocate the claimed size and fill it from nothing.
TEST_F(ImageFilesOnDisk, PicturesClaimingMorePixelsThanTheirBytesHoldAreRefused) {
    QImageWriter writer(folder.File("small.jpg"), "jpeg");
    ASSERT_TRUE(writer.write(Colour()));
    QFile file(folder.File("small.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray small = file.readAll();
    file.close();
    // FF C0 marks a baseline frame header. Two length bytes and one precision byte follow, so the
    // height is at offset 5 and the width at offset 7, both high byte first.
    const qsizetype frame = small.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GE(frame, 0);
    const struct {
        // The file really holds 40 x 30 pixels. A moderately larger claim such as 200 x 200 still
        // opens; 20000 x 20000, 400 million pixels from so few bytes, does not.
        int side;
        bool opens;
    } cases[] = {{40, true}, {200, true}, {20000, false}};
    for (const auto& c : cases) {
        QByteArray claimed = small;
        claimed[frame + 5] = char(c.side >> 8);
        claimed[frame + 6] = char(c.side & 0xff);
        claimed[frame + 7] = char(c.side >> 8);
        claimed[frame + 8] = char(c.side & 0xff);
        folder.Write("claimed.jpg", claimed);
        EXPECT_EQ(LoadImageFile(folder.File("claimed.jpg")).isNull(), !c.opens) << c.side;
    }
    // A bitmap header alone claiming the largest sizes it can hold: refused, the size arithmetic
    // staying within its integers.
    for (const int32_t height : {int32_t(0x7fffffff), int32_t(-0x7fffffff - 1), int32_t(2)}) {
        QByteArray header("BM", 2);
        // Appends the low byte first, as bitmap headers store their numbers, whatever the host's
        // byte order.
        auto put32 = [&header](uint32_t v) {
            for (int i = 0; i < 4; ++i) header += char((v >> (8 * i)) & 0xff);
        };
        put32(54 + 8);
        put32(0);
        put32(54);
        put32(40);
        put32(0x7fffffff);
        // The smallest value, -2147483648, has no positive counterpart in 32 bits, so even taking
        // its size needs a wider type. With a height of 2 the width alone goes too far: 2147483647
        // x 4 bytes in a row.
        put32(uint32_t(height));
        header += QByteArray("\x01\x00\x20\x00", 4);  // one plane, 32 bits
        put32(0);
        // 34 bytes are written so far, so 20 zeros complete the header of 54.
        header += QByteArray(54 - header.size(), '\0');
        header += QByteArray(8, 'p');
        folder.Write("claimed.bmp", header);
        EXPECT_TRUE(LoadImageFile(folder.File("claimed.bmp")).isNull()) << height;
    }
    // 41 bytes that the decoder reads as a top-down bitmap (negative height) of 11008 x 13824.
    folder.Write("top-down.bmp",
                 QByteArray("\x42\x4d\x4e\x00\x00\x00\x00\x00\x00\x36\xff\xff\xff\xff\xff\xff"
                            "\xff\x19\x00\x2b\x00\xca\x01\x00\x18\x00\x00\x00\x50\xa0\x21\x00"
                            "\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                            41));
    // 41 bytes cannot hold the roughly 152 million pixels claimed, and the negative height must
    // not slip past the comparison.
    EXPECT_TRUE(LoadImageFile(folder.File("top-down.bmp")).isNull());
}

// A large picture's memory of its own behaves as a QImage's: the rows QImage would give it, every
// pixel writable, and a copy that leaves it alone once changed; a small one is a plain picture.
TEST(LargeImage, BehavesAsAPictureOfItsOwn) {
    const struct {
        QSize size;
        QImage::Format format;
    } cases[] = {
        {{10, 10}, QImage::Format_RGB32},
        {{2480, 3508}, QImage::Format_RGB32},
        {{2481, 1755}, QImage::Format_RGB888},  // rows padded to whole words
        {{4001, 1201}, QImage::Format_Grayscale8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width());
        QImage image = NewLargeImage(c.size, c.format);
        ASSERT_EQ(image.size(), c.size);
        ASSERT_EQ(image.format(), c.format);
        // Code that walks the rows depends on this length: 2481 pixels of 3 bytes are 7443, padded
        // to 7444.
        EXPECT_EQ(image.bytesPerLine(), QImage(c.size, c.format).bytesPerLine());
        EXPECT_TRUE(image.isDetached());
        image.fill(Qt::white);
        // The last pixel lies at the far end of the memory, where a wrong row length or size would
        // show.
        const QPoint last(c.size.width() - 1, c.size.height() - 1);
        image.setPixelColor(last, Qt::black);
        // Copying a QImage shares its pixels until one side is changed. The write to the copy must
        // therefore detach it first, leaving the original black.
        QImage copy = image;
        copy.setPixelColor(last, Qt::red);
        EXPECT_EQ(image.pixelColor(last), QColor(Qt::black)) << "the copy changed the original";
        // Detaching has to bring the earlier contents along, not just make room for them.
        EXPECT_EQ(copy.pixelColor(QPoint(0, 0)), QColor(Qt::white));
    }
}
