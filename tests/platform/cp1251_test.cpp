/*
 * Checks the conversion between QString and Windows-1251 bytes in both directions, and the
 * fixed-size char fields written and read with it.
 */
#include "cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryCharacterOfTheCodePageSurvivesARoundTrip) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue;  // unassigned in the code page
        const QByteArray one(1, static_cast<char>(b));
        EXPECT_EQ(EncodeCp1251(DecodeCp1251(one)), one) << "byte " << b;
    }
}

TEST(Cp1251, KnownBytesOfACyrillicName) {
    // The blank after \xe2 also ends that escape; digits following it directly would be taken as
    // part of the number.
    const QByteArray bytes("\xce\xe1\xfa\xe5\xea\xf2\xe8\xe2 40x\xa8\xb8");
    EXPECT_EQ(DecodeCp1251(bytes), QStringLiteral("Объектив 40xЁё"));
    EXPECT_EQ(EncodeCp1251(QStringLiteral("Объектив 40xЁё")), bytes);
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
    // The second character is a surrogate pair, two QChars, yet it gives a single question mark.
    EXPECT_EQ(EncodeCp1251(QStringLiteral("a\u4e2d\U0001F600b")), QByteArray("a??b"));
}

TEST(Cp1251, FieldsAreZeroTerminatedAndCutToFit) {
    char field[8];
    std::memset(field, 'x', sizeof field);
    WriteCp1251Field(field, 8, QStringLiteral("Шкала-длинная"));
    // Seven characters fit into eight bytes, as the last byte is kept for the zero.
    EXPECT_EQ(QByteArray(field, 8), QByteArray("\xd8\xea\xe0\xeb\xe0-\xe4\0", 8));
    EXPECT_EQ(ReadCp1251Field(field, 8), QStringLiteral("Шкала-д"));

    WriteCp1251Field(field, 8, QStringLiteral("ab"));
    // The whole rest is zeroed, so nothing of the longer text remains behind the new one.
    EXPECT_EQ(QByteArray(field, 8), QByteArray("ab\0\0\0\0\0\0", 8));

    // A field with no terminator is read to its end, never beyond.
    std::memset(field, 'z', sizeof field);
    EXPECT_EQ(ReadCp1251Field(field, 8), QStringLiteral("zzzzzzzz"));
}
