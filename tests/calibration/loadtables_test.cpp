/*
 * Checks how load and scale tables are turned into bytes and back, sorted, and shown in two combo
 * boxes. Both files start with the selected index and the count as 32-bit integers, followed by
 * room for 100 fixed-size entries. Helpers build such files, including ones whose header
 * contradicts the data, and the decoders must keep the usable entries, bring the selection into
 * range and report damage through an optional flag. Sorting and filling the boxes work on the
 * decoded structures.
 */
#include "loadtables.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <limits>
#include <vector>

#include "binaryio.h"

namespace {

// Writes the selected index at byte 0, the count at byte 4 and the loads from byte 8, four bytes
// apart, leaving the rest zero. The count is not checked against the loads given, so a test can
// make it wrong on purpose. A smaller size cuts the file off at that byte.
QByteArray LoadFile(int32_t selected, int32_t count, std::initializer_list<float> loads,
                    int size = LoadTable::kFileSize) {
    QByteArray bytes(LoadTable::kFileSize, '\0');
    binio::PutI32(bytes.data(), selected);
    binio::PutI32(bytes.data() + 4, count);
    int i = 0;
    for (float load : loads) binio::PutF32(bytes.data() + 8 + 4 * i++, load);
    return bytes.left(size);
}

ScaleTable Scales(std::initializer_list<std::pair<const char*, float>> entries, int selected = 0) {
    ScaleTable table;
    for (const auto& [name, value] : entries)
        table.entries[table.count++] = {QString::fromUtf8(name), value};
    table.selectedIndex = selected;
    return table;
}

}  // namespace

TEST(LoadTables, FileLayoutsAreLittleEndianWholeRecords) {
    LoadTable loads;
    loads.selectedIndex = 1;
    loads.count = 2;
    loads.loads[0] = 0.5f;
    loads.loads[1] = 1.0f;
    const QByteArray bytes = EncodeLoadTable(loads);
    ASSERT_EQ(bytes.size(), 408);
    // The explicit length of 16 is needed because the bytes contain zeros. The floats 0.5 and 1.0
    // are 3f000000 and 3f800000, stored lowest byte first.
    EXPECT_EQ(bytes.left(16), QByteArray("\x01\0\0\0\x02\0\0\0\0\0\0\x3f\0\0\x80\x3f", 16));

    const ScaleTable scales = Scales({{"Объектив 40x", 0.25f}});
    const QByteArray scaleBytes = EncodeScaleTable(scales);
    // An entry takes 56 bytes, 52 for the name and 4 for the scale, so 100 of them after the
    // 8-byte header make 5608.
    ASSERT_EQ(scaleBytes.size(), 5608);
    // The name is stored in Windows-1251, one byte per Cyrillic letter: 8 letters, 4 more
    // characters and the ending zero make 13.
    EXPECT_EQ(scaleBytes.mid(8, 13), QByteArray("\xce\xe1\xfa\xe5\xea\xf2\xe8\xe2 40x\0", 13));
    EXPECT_EQ(binio::GetF32(scaleBytes.constData() + 8 + 52), 0.25f);

    const ScaleTable back = DecodeScaleTable(scaleBytes);
    EXPECT_EQ(back.count, 1);
    EXPECT_EQ(back.entries[0].name, QStringLiteral("Объектив 40x"));
    EXPECT_EQ(back.entries[0].micrometresPerPixel, 0.25f);
}

TEST(LoadTables, UnsoundFilesAreReadOnlyAsFarAsTheyGo) {
    // Six bytes do not hold the 8-byte header, so nothing is read. The cut at 8 + 8 + 3 = 19 bytes
    // leaves two whole loads, and selection 2 drops to 1, the last one. With a count of 250 or -5
    // the entries themselves decide, and the zeros after the single load are not counted.
    // Selections 7 and -2 move to the nearest end, 2 and 0.
    const struct {
        const char* what;
        QByteArray bytes;
        int count;
        int selected;
    } cases[] = {
        {"whole file", LoadFile(1, 3, {1, 2, 3}), 3, 1},
        {"empty file", QByteArray(), 0, 0},
        {"header cut short", LoadFile(1, 3, {1, 2, 3}, 6), 0, 0},
        {"two whole loads of three", LoadFile(2, 3, {1, 2, 3}, 8 + 4 * 2 + 3), 2, 1},
        {"count above 100", LoadFile(0, 250, {1}), 1, 0},
        {"negative count", LoadFile(0, -5, {1}), 1, 0},
        {"selection past the end", LoadFile(7, 3, {1, 2, 3}), 3, 2},
        {"negative selection", LoadFile(-2, 3, {1, 2, 3}), 3, 0},
    };
    for (const auto& c : cases) {
        const LoadTable table = DecodeLoadTable(c.bytes);
        EXPECT_EQ(table.count, c.count) << c.what;
        EXPECT_EQ(table.selectedIndex, c.selected) << c.what;
    }
}

TEST(LoadTables, DamagedFilesKeepOnlyPositiveFiniteEntriesAndSaySo) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // When the selected load is dropped, the selection becomes the number of kept loads before it.
    // In 0, 0.5, -1, NaN, 2 the selected index 3 is the NaN; only 0.5 is kept before it, so the
    // result is 1, the load 2.
    const struct {
        const char* what;
        QByteArray bytes;
        std::vector<float> kept;
        int selected;
        bool damaged;
    } cases[] = {
        {"sound file", LoadFile(1, 2, {0.2f, 1.0f}), {0.2f, 1.0f}, 1, false},
        {"largest count", LoadFile(0, 0x7fffffff, {0.2f, 1.0f}), {0.2f, 1.0f}, 0, true},
        {"one past the limit", LoadFile(1, 101, {0.2f, 1.0f}), {0.2f, 1.0f}, 1, true},
        {"zero, negative and NaN loads within the count",
         LoadFile(3, 5, {0, 0.5f, -1, nan, 2}),
         {0.5f, 2},
         1,
         true},
        {"the selected load dropped", LoadFile(0, 2, {nan, 3}), {3}, 0, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the decoder has to write the flag for
        // sound files too.
        bool damaged = !c.damaged;
        const LoadTable table = DecodeLoadTable(c.bytes, &damaged);
        EXPECT_EQ(damaged, c.damaged) << c.what;
        EXPECT_EQ(std::vector<float>(table.loads.begin(), table.loads.begin() + table.count),
                  c.kept)
            << c.what;
        EXPECT_EQ(table.selectedIndex, c.selected) << c.what;
    }

    // The nameless middle entry with scale 0 is dropped, so C moves from index 2 to 1 and the
    // selection moves with it.
    ScaleTable scales = Scales({{"A", 1}, {"", 0}, {"C", 3}}, 2);
    QByteArray bytes = EncodeScaleTable(scales);
    binio::PutI32(bytes.data() + 4, 0x7fffffff);
    bool damaged = false;
    const ScaleTable kept = DecodeScaleTable(bytes, &damaged);
    EXPECT_TRUE(damaged);
    ASSERT_EQ(kept.count, 2);
    EXPECT_EQ(kept.entries[1].name, "C");
    EXPECT_EQ(kept.selectedIndex, 1) << "follows its entry";
}

TEST(LoadTables, AShortScaleFileKeepsOnlyItsWholeEntries) {
    QByteArray bytes = EncodeScaleTable(Scales({{"A", 1}, {"B", 2}, {"C", 3}}, 2));
    // The header, two entries of 56 bytes and 10 bytes of the third: C is lost, and the selection
    // moves back from 2 to 1.
    const ScaleTable table = DecodeScaleTable(bytes.left(8 + 56 * 2 + 10));
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table.selectedIndex, 1);
    EXPECT_EQ(table.entries[1].name, QStringLiteral("B"));
}

TEST(LoadTables, SortingIsStableAndLeavesTheSelectedIndex) {
    LoadTable loads;
    for (float v : {1.0f, 2.0f, 0.5f}) loads.loads[loads.count++] = v;
    // The index is a position and does not follow its load: it pointed at 0.5 before sorting and
    // points at 2.0 afterwards.
    loads.selectedIndex = 2;
    // a1 and a2 have the same scale, so only a stable sort is sure to keep them in this order.
    ScaleTable scales = Scales({{"b", 0.5f}, {"a1", 0.25f}, {"a2", 0.25f}, {"c", 0.1f}}, 1);
    SortTables(loads, scales);
    EXPECT_EQ(loads.loads[0], 0.5f);
    EXPECT_EQ(loads.loads[1], 1.0f);
    EXPECT_EQ(loads.loads[2], 2.0f);
    EXPECT_EQ(loads.selectedIndex, 2);
    QStringList names;
    for (int i = 0; i < scales.count; ++i) names << scales.entries[i].name;
    EXPECT_EQ(names, (QStringList{"c", "a1", "a2", "b"}));
    EXPECT_EQ(scales.selectedIndex, 1);
}

TEST(LoadTables, SelectorsShowLoadsWithThreeDecimalsAndScalesByName) {
    LoadTable loads;
    loads.loads[loads.count++] = 0.098f;
    loads.loads[loads.count++] = 10.0f;
    loads.selectedIndex = 1;
    const ScaleTable scales = Scales({{"Объектив 40x", 0.25f}}, 0);
    QComboBox loadBox, scaleBox;
    // An item from before must be gone after filling, since the count below is exactly 2.
    loadBox.addItem("old");
    FillSelectors(loadBox, scaleBox, loads, scales);
    ASSERT_EQ(loadBox.count(), 2);
    EXPECT_EQ(loadBox.itemText(0), QStringLiteral("0,098 кгс"));
    EXPECT_EQ(loadBox.itemText(1), QStringLiteral("10,000 кгс"));
    EXPECT_EQ(loadBox.currentIndex(), 1);
    EXPECT_EQ(scaleBox.itemText(0), QStringLiteral("Объектив 40x"));
    EXPECT_EQ(scaleBox.currentIndex(), 0);

    LoadTable empty;
    // With empty tables the box has no items, and its current index is -1, whatever the table's
    // selected index says.
    FillSelectors(loadBox, scaleBox, empty, ScaleTable{});
    EXPECT_EQ(loadBox.count(), 0);
    EXPECT_EQ(loadBox.currentIndex(), -1);
}
