#include "pagebuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

SANE_Parameters Frame(SANE_Frame format, int depth, int width, int lines, int bytesPerLine,
                      bool last = true) {
    SANE_Parameters p{};
    p.format = format;
    p.last_frame = last ? SANE_TRUE : SANE_FALSE;
    p.depth = depth;
    p.pixels_per_line = width;
    p.lines = lines;
    p.bytes_per_line = bytesPerLine;
    return p;
}

std::vector<SANE_Byte> Words16(std::initializer_list<uint16_t> values) {
    std::vector<SANE_Byte> bytes(values.size() * 2);
    size_t i = 0;
    for (uint16_t v : values) {
        std::memcpy(bytes.data() + i, &v, 2);  // the host's byte order, as SANE sends it
        i += 2;
    }
    return bytes;
}

QString Pixels(const QImage& image) {
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QStringList row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row << QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
        }
        rows << row.join(' ');
    }
    return rows.join(" | ");
}

struct FrameCase {
    const char* name;
    SANE_Parameters parameters;
    std::vector<SANE_Byte> data;
    const char* expected;  // pixels, rows separated by " | "
};

class SingleFrame : public ::testing::TestWithParam<FrameCase> {};

}  // namespace

TEST_P(SingleFrame, BecomesA24BitImage) {
    const FrameCase& c = GetParam();
    PageBuilder builder;
    ASSERT_TRUE(builder.BeginFrame(c.parameters));
    // Chunks of three bytes: lines and samples split across reads.
    for (size_t i = 0; i < c.data.size(); i += 3)
        builder.Append(c.data.data() + i, std::min<size_t>(3, c.data.size() - i));
    builder.EndFrame();
    EXPECT_EQ(builder.Image().format(), QImage::Format_RGB32);
    EXPECT_EQ(Pixels(builder.Image()), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SingleFrame,
    ::testing::Values(
        FrameCase{"Gray8",
                  Frame(SANE_FRAME_GRAY, 8, 2, 2, 2),
                  {0, 255, 17, 128},
                  "0,0,0 255,255,255 | 17,17,17 128,128,128"},
        // A set bit is black; the eight pixels of the first byte come most significant first, and
        // the unused bits of the line's last byte are skipped.
        FrameCase{"LineArt",
                  Frame(SANE_FRAME_GRAY, 1, 10, 1, 2),
                  {0b10100000, 0b01000000},
                  "0,0,0 255,255,255 0,0,0 255,255,255 255,255,255 255,255,255 255,255,255 "
                  "255,255,255 255,255,255 0,0,0"},
        // In colour a set bit is the channel at full intensity.
        FrameCase{"Rgb1",
                  Frame(SANE_FRAME_RGB, 1, 3, 1, 2),
                  {0b10001101, 0b10000000},
                  "255,0,0 0,255,255 0,255,255"},
        FrameCase{"Gray16", Frame(SANE_FRAME_GRAY, 16, 3, 1, 6), Words16({0x0000, 0xFF00, 0x80FF}),
                  "0,0,0 255,255,255 128,128,128"},
        FrameCase{"Rgb8",
                  Frame(SANE_FRAME_RGB, 8, 2, 1, 6),
                  {10, 20, 30, 40, 50, 60},
                  "10,20,30 40,50,60"},
        FrameCase{"Rgb16", Frame(SANE_FRAME_RGB, 16, 1, 1, 6), Words16({0x1234, 0xAB00, 0x00FF}),
                  "18,171,0"},
        // Padding at the end of each line (bytes_per_line larger than the pixels need).
        FrameCase{"PaddedLines",
                  Frame(SANE_FRAME_GRAY, 8, 2, 2, 4),
                  {1, 2, 99, 99, 3, 4, 99, 99},
                  "1,1,1 2,2,2 | 3,3,3 4,4,4"},
        // A hand scanner does not know its height: the data decides it.
        FrameCase{"UnknownHeight",
                  Frame(SANE_FRAME_GRAY, 8, 1, -1, 1),
                  {5, 6, 7},
                  "5,5,5 | 6,6,6 | 7,7,7"},
        // A backend that sends more lines than it announced: the page keeps its height.
        FrameCase{"LongData",
                  Frame(SANE_FRAME_RGB, 8, 1, 2, 3),
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                  "1,2,3 | 4,5,6"},
        // A backend that stops early: the missing lines stay white.
        FrameCase{"ShortData",
                  Frame(SANE_FRAME_GRAY, 8, 1, 3, 1),
                  {5},
                  "5,5,5 | 255,255,255 | 255,255,255"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageBuilder, ThreePassFramesFillTheirOwnChannels) {
    PageBuilder builder;
    // Frames may come in any order: blue, red, green.
    const std::pair<SANE_Frame, std::vector<SANE_Byte>> frames[] = {
        {SANE_FRAME_BLUE, {30, 31}}, {SANE_FRAME_RED, {10, 11}}, {SANE_FRAME_GREEN, {20, 21}}};
    for (size_t i = 0; i < std::size(frames); ++i) {
        ASSERT_TRUE(builder.BeginFrame(Frame(frames[i].first, 8, 2, 1, 2, i == 2)));
        builder.Append(frames[i].second.data(), frames[i].second.size());
        builder.EndFrame();
    }
    EXPECT_EQ(Pixels(builder.Image()), "10,20,30 11,21,31");
    EXPECT_EQ(builder.SourceFormat(), SANE_FRAME_BLUE);
}

TEST(PageBuilder, RefusesParametersThatCannotMakeAnImage) {
    const SANE_Parameters bad[] = {
        Frame(static_cast<SANE_Frame>(7), 8, 2, 1, 2),         // unknown format
        Frame(SANE_FRAME_GRAY, 4, 2, 1, 2),                    // unknown depth
        Frame(SANE_FRAME_RGB, 8, 2, 1, 5),                     // line too short for its pixels
        Frame(SANE_FRAME_GRAY, 8, 0, 1, 2),                    // no pixels
        Frame(SANE_FRAME_GRAY, 8, 2, -5, 2),                   // nonsense height
        Frame(SANE_FRAME_GRAY, 8, 1 << 20, 1 << 20, 1 << 20),  // a terabyte: refused, not allocated
        Frame(SANE_FRAME_GRAY, 8, 1 << 30, -1, 1 << 30),       // one line already too large
    };
    for (const SANE_Parameters& p : bad) {
        PageBuilder builder;
        EXPECT_FALSE(builder.BeginFrame(p)) << p.format << " " << p.depth << " " << p.lines;
    }
    // A later frame of a three-pass page with another width.
    PageBuilder builder;
    ASSERT_TRUE(builder.BeginFrame(Frame(SANE_FRAME_RED, 8, 2, 1, 2, false)));
    const SANE_Byte red[] = {1, 2};
    builder.Append(red, 2);
    builder.EndFrame();
    EXPECT_FALSE(builder.BeginFrame(Frame(SANE_FRAME_GREEN, 8, 3, 1, 3, false)));
}

TEST(PageBuilder, KeepsFramesWithinItsLimit) {
    PageBuilder builder;
    builder.SetFrameLimit(64);
    EXPECT_TRUE(builder.TooLarge(Frame(SANE_FRAME_GRAY, 8, 8, 9, 8)));  // 72 bytes declared
    EXPECT_TRUE(builder.TooLarge(Frame(SANE_FRAME_GRAY, 8, 8, 3, 8)));  // 96 bytes of picture
    EXPECT_FALSE(builder.TooLarge(Frame(SANE_FRAME_GRAY, 8, 4, 4, 4)));

    // A frame of unknown length that ends before any data is a blank line, not a fault.
    ASSERT_TRUE(builder.BeginFrame(Frame(SANE_FRAME_GRAY, 8, 2, -1, 2)));
    builder.Append(nullptr, 0);
    builder.EndFrame();
    EXPECT_EQ(Pixels(builder.TakeImage()), "255,255,255 255,255,255");

    // One that goes on beyond the limit says so, for the scan to stop.
    ASSERT_TRUE(builder.BeginFrame(Frame(SANE_FRAME_GRAY, 8, 4, -1, 4)));
    const std::vector<SANE_Byte> data(60, 7);
    builder.Append(data.data(), data.size());
    EXPECT_FALSE(builder.Overfull());
    builder.Append(data.data(), data.size());
    EXPECT_TRUE(builder.Overfull());
}

// While a page arrives, the one before may be held by its writer and the one before that by the
// picture shown: a page let go is written again even while the two after it are still held.
TEST(PageBuilder, ReusesAPageLetGoWhileLaterOnesAreHeld) {
    PageBuilder builder;
    const auto page = [&builder](SANE_Byte value) {
        EXPECT_TRUE(builder.BeginFrame(Frame(SANE_FRAME_GRAY, 8, 2, 1, 2, true)));
        const SANE_Byte data[] = {value, value};
        builder.Append(data, 2);
        builder.EndFrame();
        return builder.TakeImage();
    };
    QImage first = page(10);
    const QImage second = page(20);
    const QImage third = page(30);
    const uchar* memory = first.constBits();
    first = QImage();
    // Takes the memory just let go, unless the builder still holds it.
    const QImage other(2, 1, QImage::Format_RGB32);
    const QImage fourth = page(40);
    EXPECT_EQ(fourth.constBits(), memory);
    EXPECT_EQ(Pixels(second), "20,20,20 20,20,20");
    EXPECT_EQ(Pixels(third), "30,30,30 30,30,30");
    EXPECT_EQ(Pixels(fourth), "40,40,40 40,40,40");
}

TEST(PageBuilder, NextPageReusesMemoryOnlyWhenThePreviousPageIsLetGo) {
    PageBuilder builder;
    const auto page = [&builder](SANE_Frame format, SANE_Byte value, bool last = true) {
        EXPECT_TRUE(builder.BeginFrame(Frame(format, 8, 2, 1, 2, last)));
        const SANE_Byte data[] = {value, value};
        builder.Append(data, 2);
        builder.EndFrame();
    };
    page(SANE_FRAME_GRAY, 10);
    const QImage kept = builder.TakeImage();
    page(SANE_FRAME_GRAY, 20);
    QImage second = builder.TakeImage();
    EXPECT_EQ(Pixels(kept), "10,10,10 10,10,10") << "a page still held is never written over";
    EXPECT_EQ(Pixels(second), "20,20,20 20,20,20");

    const uchar* memory = second.constBits();
    second = QImage();
    // A three-pass page into the memory of a gray one: nothing of the old page may show through.
    page(SANE_FRAME_GREEN, 50, false);
    page(SANE_FRAME_RED, 40, false);
    page(SANE_FRAME_BLUE, 60);
    const QImage third = builder.TakeImage();
    EXPECT_EQ(Pixels(third), "40,50,60 40,50,60");
    EXPECT_EQ(third.constBits(), memory);

    // Another width is another page, not a mismatched frame.
    EXPECT_TRUE(builder.BeginFrame(Frame(SANE_FRAME_GRAY, 8, 3, 1, 3)));
}
