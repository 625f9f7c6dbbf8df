/*
 * Checks how a ruler settings file is decoded and written, on byte arrays laid out by hand and on
 * a real file in a temporary folder. The decoding tests build 24 bytes with GridFile and pass them
 * whole or cut short; the writing test checks the raw bytes first and then reads the file back, so
 * that an error made alike in writer and reader would still show.
 */
#include "rulersettings.h"

#include <gtest/gtest.h>

#include "binaryio.h"
#include "tempappfolder.h"

namespace {

// Mode at byte 0, division at 8, unit at 16, and red, green, blue at 20 to 22.
QByteArray GridFile(uint8_t mode, double division, int32_t unit, uint8_t r, uint8_t g, uint8_t b) {
    QByteArray bytes(24, '\x55');  // reserved bytes hold noise: readers must not care
    binio::PutU8(bytes.data(), mode);
    binio::PutF64(bytes.data() + 8, division);
    binio::PutI32(bytes.data() + 16, unit);
    binio::PutU8(bytes.data() + 20, r);
    binio::PutU8(bytes.data() + 21, g);
    binio::PutU8(bytes.data() + 22, b);
    return bytes;
}

}  // namespace

TEST(RulerSettings, DecodesTheFileAndBuildsTheColourValue) {
    const RulerSettings s = DecodeRulerSettings(GridFile(3, 50.0, 4, 255, 0, 0));
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.division, 50.0);
    EXPECT_EQ(s.unitIndex, 4);
    EXPECT_EQ(s.color, 255u);
    // Red is the lowest byte: 1, 2, 3 gives 0x030201.
    EXPECT_EQ(DecodeRulerSettings(GridFile(1, 1, 0, 1, 2, 3)).color, 0x030201u);
}

TEST(RulerSettings, AShortFileKeepsTheDefaultsOfWhatItLacks) {
    const QByteArray whole = GridFile(2, 25.0, 5, 10, 20, 30);
    const struct {
        int size;
        uint8_t mode;
        double division;
        int32_t unit;
        uint32_t color;
    } cases[] = {
        {0, 1, 100.0, 3, 0}, {1, 2, 100.0, 3, 0},  {15, 2, 100.0, 3, 0},
        {16, 2, 25.0, 3, 0}, {21, 2, 25.0, 5, 10}, {24, 2, 25.0, 5, 10 + 20 * 256 + 30 * 65536},
    };
    // A field counts only when all its bytes are there: 15 bytes leave the division at 100, the
    // 16th brings 25. Colour bytes count singly, so 21 bytes give red 10 alone.
    for (const auto& c : cases) {
        const RulerSettings s = DecodeRulerSettings(whole.left(c.size));
        EXPECT_EQ(s.mode, c.mode) << c.size;
        EXPECT_EQ(s.division, c.division) << c.size;
        EXPECT_EQ(s.unitIndex, c.unit) << c.size;
        EXPECT_EQ(s.color, c.color) << c.size;
    }
}

TEST(RulerSettings, WritingTakesTheColourBytesFromTheColourValue) {
    TempAppFolder folder;
    RulerSettings s;
    s.mode = 2;
    s.division = 12.5;
    s.color = 0x00FF8000;  // blue 255, green 128, red 0
    ASSERT_TRUE(WriteRulerSettings(folder.File("Grid.data"), s));
    const QByteArray bytes = folder.Read("Grid.data");
    ASSERT_EQ(bytes.size(), 24);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes.mid(1, 7), QByteArray(7, '\0'));
    EXPECT_EQ(binio::GetF64(bytes.constData() + 8), 12.5);
    EXPECT_EQ(bytes.mid(20, 4), QByteArray("\x00\x80\xff\x00", 4));
    const RulerSettings back = ReadRulerSettings(folder.File("Grid.data"));
    EXPECT_EQ(back.color, 0x00FF8000u);
}
