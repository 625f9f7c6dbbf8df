/*
 * Checks that pairs of a name and its patterns, separated by bars, become one Qt filter each, with
 * the patterns in brackets and single blanks between them.
 */
#include "filechooser.h"

#include <gtest/gtest.h>

TEST(FileChooser, FiltersBecomeQtFiltersWithBlankSeparatedPatterns) {
    const QStringList filters = ToQtFilters(
        "All (*.bmp;*.jpg; *.jpeg)|*.bmp;*.jpg; *.jpeg|Bitmaps (*.bmp)|*.bmp|JPEG Image (*.jpg; "
        "*.jpeg)|*.jpg;*.jpeg");
    const QStringList expected = {"All (*.bmp *.jpg *.jpeg)", "Bitmaps (*.bmp)",
                                  "JPEG Image (*.jpg *.jpeg)"};
    EXPECT_EQ(filters, expected);
    // A name without brackets gets them from the pattern half of its pair.
    EXPECT_EQ(ToQtFilters("Архивы|*.pvq"), QStringList{"Архивы (*.pvq)"});
}
