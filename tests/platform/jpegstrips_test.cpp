#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>

#include "jpegencoder.h"

namespace {

// A picture with detail everywhere, so that every strip's coded data differs.
QImage Detailed(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, int(random.bounded(256))));
    picture.setDotsPerMeterX(11811);  // 300 dpi
    picture.setDotsPerMeterY(5906);   // 150 dpi
    return picture;
}

QImage Decoded(const QByteArray& jpeg) {
    QImage picture;
    EXPECT_TRUE(picture.loadFromData(jpeg, "JPEG"));
    return picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// A picture encoded in strips at once decodes, in another decoder (Qt's), to the very pixels of
// the picture encoded in one piece: whatever the number of strips, a last strip shorter than the
// others, more strips than there are restart markers, or strips of a single row of units.
TEST(JpegStrips, DecodeToThePixelsOfTheOnePieceEncoding) {
    const struct {
        int width, height, strips;
    } cases[] = {{640, 480, 2}, {640, 480, 3}, {333, 47, 2}, {17, 300, 9},
                 {64, 160, 10}, {2000, 40, 4}, {16, 16, 5},  {100, 100, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.strips);
        const QImage picture = Detailed(c.width, c.height);
        JpegEncoder whole;
        ASSERT_TRUE(whole.Encode(picture, 92));
        const QByteArray striped = EncodeJpegInStrips(picture, 92, c.strips);
        ASSERT_FALSE(striped.isEmpty());
        const QImage expected = Decoded(whole.Bytes().toByteArray());
        const QImage got = Decoded(striped);
        ASSERT_EQ(got.size(), picture.size());
        EXPECT_TRUE(got == expected) << "the strips decode to other pixels";
        EXPECT_EQ(got.dotsPerMeterX(), expected.dotsPerMeterX());
        EXPECT_EQ(got.dotsPerMeterY(), expected.dotsPerMeterY());
        const bool restarts = striped.contains("\xFF\xDD");
        EXPECT_EQ(restarts, c.strips > 1 && (c.height + 15) / 16 > 1);
    }
    EXPECT_TRUE(EncodeJpegInStrips(QImage(), 92, 4).isEmpty());
}

// An encoder its environment sets to optimise its tables, to restart markers of its own, or to
// progressive or arithmetic coding makes strips that cannot be joined: the picture is then
// encoded in one piece, never lost.
TEST(JpegStrips, AnEncoderSetOtherwiseByItsEnvironmentGivesTheOnePieceFile) {
    const QImage picture = Detailed(320, 200);
    for (const char* variable : {"TJ_OPTIMIZE", "TJ_RESTART", "TJ_PROGRESSIVE", "TJ_ARITHMETIC"}) {
        SCOPED_TRACE(variable);
        qputenv(variable, "1");
        JpegEncoder whole;
        ASSERT_TRUE(whole.Encode(picture, 92));
        const QByteArray striped = EncodeJpegInStrips(picture, 92, 4);
        qunsetenv(variable);
        ASSERT_FALSE(striped.isEmpty());
        QImage expected, got;
        if (!expected.loadFromData(whole.Bytes().toByteArray(), "JPEG")) continue;  // no decoder
        ASSERT_TRUE(got.loadFromData(striped, "JPEG"));
        EXPECT_TRUE(got == expected);
    }
}
