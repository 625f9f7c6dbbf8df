/*
 * Checks the conversion of HV hardness to other scales through binary table files of 852 bytes.
 * Many of the tests lay out such files by hand, write them to a temporary HardBase folder and take
 * them through ScanTables, FillScaleList and SelectScale, in that order, before asking
 * ConvertValue for a number. Item 0 of the resulting list is HV itself, and the tables follow from
 * item 1. Two more tests cover the encoder of the binary layout and the parser of tables kept as
 * CSV text. The last group reads the tables in the program's output folder and compares them with
 * their CSV sources.
 */
#include "hardconverter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "binaryio.h"
#include "conversiontable.h"
#include "numberformat.h"
#include "tempappfolder.h"

namespace {

using Rows = std::vector<std::pair<float, float>>;

// A table file laid out by hand: the name bytes at 20, HV values at 40, target values at 440, the
// row count at 848; the two uninterpreted areas filled with noise.
QByteArray TableFile(const QByteArray& nameBytes, const Rows& rows, int32_t rowCount) {
    // The areas follow each other without gaps: 20 bytes of noise, 20 of name, 100 floats of HV,
    // 100 floats of target values, 8 bytes of noise and the 4-byte count make 852.
    QByteArray b(852, '\0');
    std::memset(b.data(), 'x', 20);
    std::memset(b.data() + 840, 'y', 8);
    // The name may take at most the 20 bytes before the HV values, and the rows at most 100; a
    // shorter name is followed by the zeros the buffer was filled with.
    std::memcpy(b.data() + 20, nameBytes.constData(), nameBytes.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        binio::PutF32(b.data() + 40 + 4 * i, rows[i].first);
        binio::PutF32(b.data() + 440 + 4 * i, rows[i].second);
    }
    // The count is written as given and need not agree with the rows, which lets a test claim more
    // or fewer than it stored.
    binio::PutI32(b.data() + 848, rowCount);
    return b;
}

QByteArray TableFile(const QByteArray& nameBytes, const Rows& rows) {
    return TableFile(nameBytes, rows, static_cast<int32_t>(rows.size()));
}

// The two intervals have different slopes, 0.1 and 0.2 per HV, so using the wrong one shows: HV
// 250 gives 30 by the second interval but would give 25 by the first.
const Rows kSpecimenRows = {{100, 10}, {200, 20}, {300, 40}};

// A converter with exactly one table, chosen.
HardConverter OneTable(const TempAppFolder& app, const QByteArray& file) {
    app.Write("HardBase/table.cvh", file);
    HardConverter converter;
    converter.ScanTables(app.File("HardBase"));
    // HV plus one table makes two items, which is why item 1 is the table. EXPECT is used because
    // the ASSERT macros return without a value and compile only in void functions.
    EXPECT_EQ(converter.FillScaleList().size(), 2);
    EXPECT_TRUE(converter.SelectScale(1));
    return converter;
}

}  // namespace

TEST(HardConverter, InterpolatesBetweenRowsAndGivesZeroOutside) {
    TempAppFolder app;
    const HardConverter converter = OneTable(app, TableFile("T", kSpecimenRows));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The range is closed below and open above: HV 100 converts to its row's value, while HV 300,
    // the last row, counts as outside. NaN must also end up outside, although every ordering
    // comparison with it is false.
    const struct {
        float hv, converted;
        bool inTable;
    } cases[] = {
        {150, 15, true},       {250, 30, true}, {200, 20, true},  {100, 10, true},
        {299.5f, 39.9f, true},  // 20 + 99.5 * 0.2
        {300, 0, false},       {99, 0, false},  {1000, 0, false}, {nan, 0, false},
    };
    for (const auto& c : cases) {
        // The flag starts as the opposite of the expected answer, so a call that left it unwritten
        // would fail.
        bool inTable = !c.inTable;
        EXPECT_FLOAT_EQ(converter.ConvertValue(c.hv, 1, inTable), c.converted) << c.hv;
        EXPECT_EQ(inTable, c.inTable) << c.hv;
    }
    // HV 1000 lies outside the table and gave 0 as item 1 above; as item 0 it comes back unchanged
    // and counts as inside.
    bool inTable = false;
    EXPECT_EQ(converter.ConvertValue(1000, 0, inTable), 1000.0f) << "item 0 is HV itself";
    EXPECT_TRUE(inTable);
}

TEST(HardConverter, RowCountIsNeverTrustedBeyondTheFile) {
    Rows full;  // 100 rows: HV 0, 10, ..., 990 to 0, 1, ..., 99
    for (int i = 0; i < 100; ++i) full.emplace_back(10.0f * i, float(i));
    // At least two rows in use are needed to form an interval. With a count of 2 the table ends at
    // HV 200, so 250 is outside although a third row is stored. With the count cut to 100, HV 985
    // lies between 980 and 990 and gives 98 + 5 * 0.1 = 98.5.
    const struct {
        const char* what;
        Rows rows;
        int32_t count;
        float hv, converted;
        bool inTable;
    } cases[] = {
        {"one row in use", kSpecimenRows, 1, 150, 0, false},
        {"no row in use", kSpecimenRows, 0, 150, 0, false},
        {"a negative count", kSpecimenRows, -5, 150, 0, false},
        {"two rows in use leave the third out", kSpecimenRows, 2, 250, 0, false},
        {"a huge count stops at row 100", full, 100000, 985, 98.5f, true},
        {"the last of 100 rows is the end", full, 100000, 990, 0, false},
        {"the most negative count", full, std::numeric_limits<int32_t>::min(), 985, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder app;
        const HardConverter converter = OneTable(app, TableFile("T", c.rows, c.count));
        bool inTable = !c.inTable;
        EXPECT_FLOAT_EQ(converter.ConvertValue(c.hv, 1, inTable), c.converted);
        EXPECT_EQ(inTable, c.inTable);
    }
}

TEST(HardConverter, ListsOrdinaryTableFilesByNameAndDropsUnreadableOnes) {
    TempAppFolder app;
    app.Write("HardBase/b.cvh", TableFile("B", kSpecimenRows));
    app.Write("HardBase/A.CVH", TableFile("Rm, \xCC\xCF\xE0", kSpecimenRows));  // "МПа" in cp1251
    // Bytes after the first 852 are accepted and ignored, while the next file, one byte short of
    // 852, is refused.
    app.Write("HardBase/long.cvh", TableFile("Long", kSpecimenRows) + QByteArray(48, 'z'));
    app.Write("HardBase/short.cvh", TableFile("Short", kSpecimenRows).left(851));
    app.Write("HardBase/.hidden.cvh", TableFile("Hidden", kSpecimenRows));
    app.Write("HardBase/notes.txt", TableFile("Text", kSpecimenRows));
    QDir().mkpath(app.File("HardBase/folder.cvh"));

    HardConverter converter;
    converter.ScanTables(app.File("HardBase"));
    const QString dir = app.File("HardBase") + "/";
    // Scanning goes by directory entry alone: the hidden file, the other extension and the folder
    // are left out, but the short file is still listed because nothing has been read yet.
    EXPECT_EQ(converter.TableList(),
              (QStringList{dir + "A.CVH", dir + "b.cvh", dir + "long.cvh", dir + "short.cvh"}));
    // Filling the scale list reads each file for its name and removes the unreadable ones from
    // TableList too. That keeps the two lists in step: item i of the scales is path i - 1.
    EXPECT_EQ(converter.FillScaleList(), (QStringList{"HV", "Rm, МПа", "B", "Long"}));
    EXPECT_EQ(converter.TableList(), (QStringList{dir + "A.CVH", dir + "b.cvh", dir + "long.cvh"}));
    EXPECT_EQ(converter.Table().name, "Long") << "the last table read stays loaded";

    EXPECT_TRUE(converter.SelectScale(2));
    EXPECT_EQ(converter.Table().name, "B");
    EXPECT_TRUE(converter.SelectScale(0));
    EXPECT_EQ(converter.Table().name, "B") << "item 0 loads nothing";
}

TEST(HardConverter, ATableThatCannotBeReadNeverStandsInForAnother) {
    TempAppFolder app;
    app.Write("HardBase/good.cvh", TableFile("Good", kSpecimenRows));
    // 400 bytes end inside the HV values, before any target value or the row count.
    app.Write("HardBase/short.cvh", TableFile("Short", kSpecimenRows).left(400));
    HardConverter converter;
    EXPECT_TRUE(converter.LoadTableFile(app.File("HardBase/good.cvh")));
    // A failed LoadTableFile leaves the table loaded earlier in place, whereas a failed
    // SelectScale further down empties it.
    EXPECT_FALSE(converter.LoadTableFile(app.File("HardBase/short.cvh")));
    EXPECT_FALSE(converter.LoadTableFile(app.File("HardBase/missing.cvh")));
    EXPECT_EQ(converter.Table().name, "Good");
    EXPECT_FLOAT_EQ(converter.ConvertValue(150, 1), 15.0f);

    // Removed after the start: choosing it empties the table rather than keep "Good" under its
    // name.
    converter.ScanTables(app.File("HardBase"));
    // The list has to be filled while the file still exists; otherwise there would be no item 1 to
    // choose after the removal.
    ASSERT_EQ(converter.FillScaleList(), (QStringList{"HV", "Good"}));
    QFile::remove(app.File("HardBase/good.cvh"));
    EXPECT_FALSE(converter.SelectScale(1));
    bool inTable = true;
    EXPECT_EQ(converter.ConvertValue(150, 1, inTable), 0.0f);
    EXPECT_FALSE(inTable);
    EXPECT_FALSE(converter.SelectScale(7)) << "no such item";
}

TEST(HardConverter, NoFolderGivesOnlyHv) {
    TempAppFolder app;
    HardConverter converter;
    // Nothing has been written under HardBase, and the list still starts with HV, so unconverted
    // values stay available.
    converter.ScanTables(app.File("HardBase"));
    EXPECT_EQ(converter.FillScaleList(), QStringList{"HV"});
    EXPECT_EQ(converter.ConvertValue(512.5f, 0), 512.5f);
}

TEST(ConversionTable, EncodesTheLayoutOfTheFile) {
    ConversionTable t;
    t.name = "Rm, МПа";
    for (size_t i = 0; i < kSpecimenRows.size(); ++i) {
        t.hv[i] = kSpecimenRows[i].first;
        t.value[i] = kSpecimenRows[i].second;
    }
    t.rows = 3;
    // The encoder has to store the name in cp1251, one byte for each Cyrillic letter, and leave
    // zeros where hand-made files carry noise. Rows 4 to 100 are zeros on both sides.
    QByteArray expected = TableFile("Rm, \xCC\xCF\xE0", kSpecimenRows);
    std::memset(expected.data(), 0, 20);
    std::memset(expected.data() + 840, 0, 8);
    EXPECT_EQ(EncodeConversionTable(t), expected);
}

TEST(ConversionTable, ReadsTablesWrittenAsText) {
    // Windows line ends, a blank line, spaces around fields and a last line without a line break
    // are all accepted; the blank line does not count as a row.
    const std::optional<ConversionTable> t =
        ParseConversionCsv("HV,value\r\n240,20.3\r\n\r\n 245 , 21.3 \r\n250,22.2");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows, 3);
    EXPECT_EQ(t->hv[1], 245.0f);
    EXPECT_EQ(t->value[0], 20.3f);
    EXPECT_EQ(t->value[2], 22.2f);

    QByteArray tooLong = "HV,value\n";
    for (int i = 1; i <= 101; ++i) tooLong += QByteArray::number(i) + ",1\n";
    const struct {
        const char* what;
        QByteArray text;
        const char* error;
    } bad[] = {
        {"no header", "240,20.3\n245,21.3\n", "line 1: expected the header HV,value"},
        {"a decimal comma", "HV,value\n240,20.3\n245,21,3\n", "line 3: expected two fields"},
        {"not a number", "HV,value\n240,20.3\n245,abc\n", "line 3: not a number"},
        {"not finite", "HV,value\n240,inf\n245,1\n", "line 2: not a number"},
        {"HV repeated", "HV,value\n240,20.3\n240,21.3\n", "line 3: HV not ascending"},
        {"HV descending", "HV,value\n245,20.3\n240,21.3\n", "line 3: HV not ascending"},
        {"one row", "HV,value\n240,20.3\n", "line 3: fewer than two rows"},
        {"101 rows", tooLong, "line 102: more than 100 rows"},
    };
    for (const auto& c : bad) {
        QString error;
        EXPECT_FALSE(ParseConversionCsv(c.text, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// The tables built into the program's folder, read as the program reads them at start.
class ShippedTables : public ::testing::Test {
  protected:
    // The directory macro is a string literal that joins with the text after it. The scan must
    // come before the list, whose positions Convert uses as item numbers.
    void SetUp() override {
        converter.ScanTables(QStringLiteral(HARDNESS_OUTPUT_DIR "/HardBase"));
        scales = converter.FillScaleList();
    }
    float Convert(const QString& scale, float hv, bool& inTable) {
        // A missing scale gives -1, and 0 would be HV itself, so a real table needs at least 1.
        // Looking the scale up by name keeps the tests independent of the list order.
        const int item = static_cast<int>(scales.indexOf(scale));
        EXPECT_GE(item, 1) << scale.toStdString();
        EXPECT_TRUE(converter.SelectScale(item));
        return converter.ConvertValue(hv, item, inTable);
    }
    HardConverter converter;
    QStringList scales;
};

TEST_F(ShippedTables, OfferEveryScale) {
    EXPECT_EQ(scales, (QStringList{"HV", "HB", "HK", "HR15N", "HR30N", "HR45N", "HRA", "HRB", "HRC",
                                   "Rm, МПа"}));
    for (const QString& path : converter.TableList())
        EXPECT_EQ(QFileInfo(path).size(), 852) << path.toStdString();
}

TEST_F(ShippedTables, ConvertSteelHardness) {
    const struct {
        const char* scale;
        float hv;
        const char* shown;  // with one decimal, as the results table shows it
        bool inTable;
    } cases[] = {
        {"HRC", 500, "49,1", true}, {"HRC", 503, "49,3", true},  // 49.1 + 3 * (49.8 - 49.1) / 10
        {"HRC", 239, "0,0", false},                              // below the first row, HV 240
        {"HRC", 940, "0,0", false},                              // the last row
        {"HB", 500, "475,0", true}, {"Rm, МПа", 500, "1630,0", true}, {"HK", 238, "251,0", true},
    };
    for (const auto& c : cases) {
        bool inTable = !c.inTable;
        // The number is compared as shown text, rounded and with a decimal comma: 49.31 for HV 503
        // reads "49,3".
        EXPECT_EQ(FormatNumber(Convert(QString::fromUtf8(c.scale), c.hv, inTable), -1), c.shown)
            << c.scale << " " << c.hv;
        EXPECT_EQ(inTable, c.inTable) << c.scale << " " << c.hv;
    }
    bool inTable = false;
    // At a row's own HV the stored float comes back exactly; EXPECT_EQ allows no tolerance here.
    EXPECT_EQ(Convert("HRC", 500, inTable), 49.1f);
}

TEST_F(ShippedTables, HoldEveryRowOfTheirText) {
    const QDir source(QStringLiteral(HARDNESS_FIXTURES_DIR "/../../HardBase"));
    const struct {
        const char* csv;
        const char* scale;
    } tables[] = {
        {"hv_to_hb.csv", "HB"},       {"hv_to_hk.csv", "HK"},       {"hv_to_hr15n.csv", "HR15N"},
        {"hv_to_hr30n.csv", "HR30N"}, {"hv_to_hr45n.csv", "HR45N"}, {"hv_to_hra.csv", "HRA"},
        {"hv_to_hrb.csv", "HRB"},     {"hv_to_hrc.csv", "HRC"},     {"hv_to_rm.csv", "Rm, МПа"},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.csv);
        QFile file(source.filePath(t.csv));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Skipping empty parts drops the rest after the last line feed, so every line but the
        // header must match a row in the table.
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        const int item = static_cast<int>(scales.indexOf(QString::fromUtf8(t.scale)));
        ASSERT_TRUE(converter.SelectScale(item));
        const ConversionTable& table = converter.Table();
        ASSERT_EQ(table.rows, lines.size() - 1);
        for (int r = 1; r < lines.size(); ++r) {
            const QStringList fields = lines[r].trimmed().split(',');
            // The text and the table are compared as exact floats. Trimming removes a carriage
            // return that would otherwise stay on the last field and make toFloat give 0.
            EXPECT_EQ(table.hv[r - 1], fields[0].toFloat()) << r;
            EXPECT_EQ(table.value[r - 1], fields[1].toFloat()) << r;
        }
    }
}
