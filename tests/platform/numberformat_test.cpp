/*
 * Checks number text in both directions: FormatNumber and FormatFixed write values with the
 * default locale's separator, and ParseDecimal reads text that has either a point or a comma. The
 * first test sets no locale itself, so its commas depend on a comma locale being the default when
 * it starts. The locale test changes that shared default and puts Russian in place before it ends.
 */
#include "numberformat.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

namespace {

struct FormatCase {
    float value;
    int code;
    const char* expected;
};

}  // namespace

TEST(FormatNumber, FixedDecimalsWithTheLocaleSeparatorAndTruncatedIntegers) {
    // A negative code is a count of decimals, so 0.5 with -3 gives 0,500; from 0 up the fraction
    // is cut off, so -7.9 gives -7. A half rounds away from zero (0.25 gives 0,3), but 99.95f is
    // stored slightly below 99.95 and gives 99,9. A result of zero carries no minus sign.
    const FormatCase cases[] = {
        {228.83f, -1, "228,8"},
        {0.25f, -1, "0,3"},
        {-0.25f, -1, "-0,3"},
        {0.5f, -3, "0,500"},
        {1.0f, -6, "1,000000"},
        {0.0004f, -3, "0,000"},
        {-0.04f, -1, "0,0"},
        {12.3456f, -2, "12,35"},
        {99.95f, -1, "99,9"},
        {228.83f, 0, "228"},
        {-7.9f, 0, "-7"},
        {7.9f, 5, "7"},
        {3e9f, 0, "3000000000"},
        {0.098f, -3, "0,098"},
        // Values a damaged file may hold: never "nan" or "inf", and no overflowing integer.
        {NAN, -1, "—"},
        {INFINITY, 0, "—"},
        {-INFINITY, -3, "—"},
        {1e30f, 0, "1000000015047466219876688855040"},
        {-1e30f, -1, "-1000000015047466219876688855040,0"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.code), QString::fromUtf8(c.expected))
            << c.value << " code " << c.code;
}

TEST(FormatNumber, FollowsTheDefaultLocale) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatNumber(1.5f, -2), QStringLiteral("1.50"));
    EXPECT_EQ(FormatFixed(0.25, 4), QStringLiteral("0.2500"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(FormatFixed(0.25, 4), QStringLiteral("0,2500"));
}

TEST(ParseDecimal, ReadsAPointOrACommaAndTheLongestNumberPrefix) {
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"0,098", 0.098f}, {"0.098", 0.098f}, {"  12.5", 12.5f}, {"3,5 кгс", 3.5f},
        {"-1,25", -1.25f}, {"1e2", 100.0f},   {"+7", 7.0f},      {"5.", 5.0f},
        {"1,2,3", 1.2f},   {"0", 0.0f},
    };
    for (const auto& c : cases) {
        const auto value = ParseDecimal(QString::fromUtf8(c.text));
        // Ends the test on an empty result, because the next line dereferences it.
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_FLOAT_EQ(*value, c.expected) << c.text;
    }
}

TEST(ParseDecimal, TextWithoutALeadingNumberIsNoNumber) {
    for (const char* text : {"", "   ", "abc", "кгс 5", ",", "-"})
        EXPECT_FALSE(ParseDecimal(QString::fromUtf8(text)).has_value()) << text;
}

TEST(ParseDecimal, DoesNotDependOnTheProcessNumericLocale) {
    // Qt applications take LC_NUMERIC from the environment; a Russian one must not change parsing.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    EXPECT_FLOAT_EQ(*ParseDecimal(QStringLiteral("2.5")), 2.5f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}
