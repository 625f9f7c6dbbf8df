/*
 * Follows measurement records from their binary layout to the results shown and to the database
 * files that hold them. Fixture files supply known bytes, which are decoded and encoded again,
 * turned into columns and statistics, or placed in a temporary folder where records are appended,
 * deleted and cleared. Records have a fixed size for each method, so positions here are multiples
 * of that size: 60 bytes for the square pyramid, 20 for Brinell and 28 for the rhombic one.
 */
#include "records.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "database.h"
#include "numberformat.h"
#include "results.h"
#include "tempappfolder.h"

namespace {

// The directory macro has to be a string literal, since it is joined to "/" at compile time. A
// fixture that cannot be opened is reported by name, but the function still returns, with an empty
// array, because a fatal assertion cannot be used in a function that returns a value.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The pointer to member picks which statistic to format, so one helper serves the mean, the
// deviation and both extremes. A column without statistics gives a null string and is not
// dereferenced.
QString Stat(const ResultsView& v, int row, float ColumnStats::*field) {
    return v.stats[row] ? FormatNumber((*v.stats[row]).*field, -1) : QString();
}

}  // namespace

TEST(Records, ReadFilesWrittenByAnotherTool) {
    const QByteArray q = Fixture("quadratic3.dat");
    ASSERT_EQ(q.size(), 3 * QuadraticRecord::kSize);
    const QuadraticRecord first = DecodeQuadratic(q.constData());
    EXPECT_FLOAT_EQ(first.d1, 30.5f);
    EXPECT_FLOAT_EQ(first.dm, 30.3f);
    EXPECT_EQ(first.hardness, 200.0f);
    EXPECT_EQ(first.x[2], 70);
    EXPECT_EQ(first.y[3], 80);
    EXPECT_EQ(Encode(first), q.left(60)) << "re-encoding gives the same bytes";

    const QByteArray b = Fixture("brinell2.dat");
    // The second record starts where the first one's 20 bytes end.
    const BrinellRecord second = DecodeBrinell(b.constData() + 20);
    EXPECT_EQ(second.diameterMm, 3.5f);
    EXPECT_EQ(second.cx, -5);
    EXPECT_EQ(Encode(second), b.mid(20, 20));

    const QByteArray r = Fixture("rhombic5.dat");
    // Four records of 28 bytes come before the fifth, so it starts at byte 112.
    EXPECT_EQ(DecodeLength(r.constData() + 28 * 4).hardness, 50.0f);
    EXPECT_EQ(Encode(DecodeLength(r.constData())), r.left(28));

    // The triangular layout is checked by a round trip on a record built here, with different
    // coordinates so that a swapped or shifted element would show.
    TriangularRecord t;
    t.h1 = 1;
    t.hm = 2;
    t.hardness = 3;
    t.x = {1, 2, 3};
    t.y = {4, 5, 6};
    const QByteArray tb = Encode(t);
    ASSERT_EQ(tb.size(), 48);
    const TriangularRecord back = DecodeTriangular(tb.constData());
    EXPECT_EQ(back.hardness, 3.0f);
    EXPECT_EQ(back.y[2], 6);
}

TEST(Results, ThreeSquarePyramidRecordsGiveTheirStatistics) {
    const ResultsView v = BuildResults(IndenterKind::Quadratic, Fixture("quadratic3.dat"), {});
    EXPECT_EQ(v.count, 3u);
    EXPECT_EQ(v.headers, (QStringList{"№№", "Dсред, мкм", "Dмакс, мкм", "Dмин, мкм", "HV"}));
    EXPECT_EQ(v.widths, (QList<int>{30, 68, 68, 68, 40}));
    EXPECT_EQ(v.statLabels, (QStringList{"Dсред, мкм", "Dмакс, мкм", "Dмин, мкм", "HV"}));
    EXPECT_EQ(Stat(v, 3, &ColumnStats::mean), "210,0");
    // This is the deviation of the mean, not of a single value: for 200, 210 and 220 the squared
    // differences add up to 200, divided by 3 * 2 they give 33.3, and the root is 5.77, shown as
    // 5,8.
    EXPECT_EQ(Stat(v, 3, &ColumnStats::deviation), "5,8");
    EXPECT_EQ(Stat(v, 3, &ColumnStats::minimum), "200,0");
    EXPECT_EQ(Stat(v, 3, &ColumnStats::maximum), "220,0");
    EXPECT_EQ(v.meanHardness, 210.0f);
    EXPECT_EQ(v.title, "Твердость по Виккерсу (HV)");
    EXPECT_EQ(v.hardnessCaption, "HV");
    EXPECT_TRUE(v.showConvertBar);
    EXPECT_EQ(v.graphValues, (std::vector<float>{200.0f, 210.0f, 220.0f}));
}

TEST(Results, LayoutOfEveryMethod) {
    const struct {
        IndenterKind kind;
        QStringList headers;
        QStringList stats;
        const char* caption;
    } cases[] = {
        {IndenterKind::Triangular,
         {"№№", "Lсред, мкм", "H"},
         {"Lсред, мкм", "Твёрдость"},
         "Твердость"},
        {IndenterKind::Rhombic, {"№№", "L, мкм", "H"}, {"L, мкм", "Твёрдость"}, "Твердость"},
        {IndenterKind::BiCylindric, {"№№", "L, мкм", "H"}, {"L, мкм", "Твёрдость"}, "Твердость"},
        {IndenterKind::Brinell,
         {"№№", "d, мм", "HB"},
         {"d сред, мм", "Твёрдость, HB"},
         "Твердость, HB"},
    };
    for (const auto& c : cases) {
        // Two records of zero bytes are enough here, because the headers, labels and captions
        // depend on the method and not on the values.
        const ResultsView v = BuildResults(c.kind, QByteArray(RecordSize(c.kind) * 2, '\0'), {});
        EXPECT_EQ(v.headers, c.headers);
        EXPECT_EQ(v.statLabels, c.stats);
        EXPECT_EQ(v.hardnessCaption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(v.title.isEmpty());
        EXPECT_FALSE(v.showConvertBar);
        EXPECT_EQ(v.count, 2u);
    }
}

TEST(Results, ConversionColumnsFollowTheConversionBar) {
    Conversion conversion;
    conversion.enabled = true;
    conversion.scaleName = "HRC";
    // The limit of 215 falls between the fixture's second and third hardness: 200 and 210 become
    // 20 and 21, while 220 is out of the table and becomes 0.
    conversion.convert = [](float hv, bool& inTable) {
        inTable = hv < 215.0f;
        return inTable ? hv / 10.0f : 0.0f;
    };
    const QByteArray bytes = Fixture("quadratic3.dat");

    const ResultsView converted = BuildResults(IndenterKind::Quadratic, bytes, conversion);
    EXPECT_EQ(converted.headers,
              (QStringList{"№№", "Dсред, мкм", "Dмакс, мкм", "Dмин, мкм", "HRC"}));
    EXPECT_EQ(converted.widths.back(), 100);
    EXPECT_EQ(converted.statLabels.back(), "HRC");
    EXPECT_EQ(converted.title, "КОНВЕРТАЦИЯ: Tвердость по Виккерсу (HV) - HRC");
    EXPECT_EQ(converted.hardness, (std::vector<float>{20.0f, 21.0f, 0.0f}));
    EXPECT_EQ(converted.inTable, (std::vector<char>{1, 1, 0}));
    // The value out of the table still counts as 0 in the mean: (20 + 21 + 0) / 3, not 41 / 2.
    EXPECT_FLOAT_EQ(converted.meanHardness, 41.0f / 3.0f);

    conversion.showSource = true;
    const ResultsView both = BuildResults(IndenterKind::Quadratic, bytes, conversion);
    ASSERT_EQ(both.headers.size(), 6);
    EXPECT_EQ(both.headers[4], "HV");
    EXPECT_EQ(both.headers[5], "HRC");
    // Columns are numbered without the record number that leads the headers, so the converted
    // column is 4 here while its header is number 5.
    EXPECT_EQ(both.convertedColumn, 4);
    EXPECT_EQ(both.statColumns.back(), 4) << "statistics follow the converted values";
}

TEST(Results, OneRecordAndNoRecord) {
    const ResultsView one =
        BuildResults(IndenterKind::Quadratic, Fixture("quadratic3.dat").left(60), {});
    // One record has no spread, and n * (n - 1) would be zero, so the deviation has to come out as
    // a plain zero and not as a division by zero.
    EXPECT_EQ(Stat(one, 3, &ColumnStats::deviation), "0,0");
    EXPECT_EQ(Stat(one, 3, &ColumnStats::minimum), "200,0");
    EXPECT_EQ(Stat(one, 3, &ColumnStats::maximum), "200,0");

    const ResultsView none = BuildResults(IndenterKind::Brinell, QByteArray(), {});
    EXPECT_EQ(none.count, 0u);
    // An empty database keeps an entry for each of its two columns, but the entry holds no value,
    // so callers must test it before reading.
    ASSERT_EQ(none.stats.size(), 2u);
    EXPECT_FALSE(none.stats[0].has_value());
    EXPECT_EQ(none.meanHardness, 0.0f);

    // A trailing partial record is not a record.
    EXPECT_EQ(BuildResults(IndenterKind::Quadratic, Fixture("quadratic3.dat").left(125), {}).count,
              2u);
}

TEST(Statistics, DeviationOfTheMeanAndTruncationToTenths) {
    const float values[] = {1.0f, 2.0f, 3.0f, 4.0f};
    const ColumnStats s = ColumnStatistics(4, values);
    EXPECT_FLOAT_EQ(s.mean, 2.5f);
    // The squared differences from 2.5 are 2.25, 0.25, 0.25 and 2.25, which add up to 5; dividing
    // by 4 * 3 gives 5 / 12.
    EXPECT_FLOAT_EQ(s.deviation, std::sqrt(5.0f / 12.0f));
    EXPECT_FLOAT_EQ(s.sum, 10.0f);
    EXPECT_EQ(s.minimum, 1.0f);
    EXPECT_EQ(s.maximum, 4.0f);
    // The digits after the tenths are dropped, not rounded: 228.89 would round to 228.9. A
    // negative value moves towards zero, so -3.19 gives -3.1.
    EXPECT_FLOAT_EQ(TruncateToTenths(228.89f), 228.8f);
    EXPECT_FLOAT_EQ(TruncateToTenths(-3.19f), -3.1f);
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary folder and no databases left by another.
class Databases : public ::testing::Test {
  protected:
    TempAppFolder folder;
    QString Path(IndenterKind kind) { return folder.File(DatabaseName(kind)); }
    void Put(IndenterKind kind, const QByteArray& bytes) {
        folder.Write(DatabaseName(kind), bytes);
    }
};

TEST_F(Databases, AppendCutsAPartialRecordFirst) {
    const QByteArray three = Fixture("quadratic3.dat");
    Put(IndenterKind::Quadratic, three.left(60 + 17));  // a crash left 17 bytes of a record
    QuadraticRecord r;
    r.hardness = 999.0f;
    ASSERT_TRUE(AppendRecord(Path(IndenterKind::Quadratic), Encode(r), 60));
    const QByteArray after = *ReadDatabase(Path(IndenterKind::Quadratic));
    // Of the 77 bytes the last 17 are cut, and the new record follows the first: 60 + 60. Without
    // the cut the new record would start at byte 77 and be decoded out of step.
    ASSERT_EQ(after.size(), 120);
    EXPECT_EQ(after.left(60), three.left(60));
    EXPECT_EQ(DecodeQuadratic(after.constData() + 60).hardness, 999.0f);
}

TEST_F(Databases, AppendCreatesAMissingFileAndReportsOneThatCannotBeWritten) {
    QDir().mkpath(folder.File("Data"));
    BrinellRecord r;
    r.hardness = 228.8f;
    ASSERT_TRUE(AppendRecord(Path(IndenterKind::Brinell), Encode(r), 20));
    EXPECT_EQ(ReadDatabase(Path(IndenterKind::Brinell))->size(), 20);

    QString error;
    // Only the file may be missing: its folder is not created, so the append fails and has to give
    // a reason.
    EXPECT_FALSE(AppendRecord(folder.File("missing-folder/x.dat"), Encode(r), 20, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadDatabase(folder.File("missing-folder/x.dat")).has_value());
}

TEST_F(Databases, DeletionKeepsTheOtherRecordsInOrder) {
    const QByteArray five = Fixture("rhombic5.dat");
    const struct {
        int first, last;
        // The range to delete is 0-based and includes both ends, unlike these numbers: deleting
        // 1..2 removes measurements 2 and 3 and keeps 1, 4 and 5. An end past the last record, as
        // in 3..9, stops at the last one.
        std::vector<int> kept;  // 1-based measurement numbers
    } cases[] = {
        {1, 2, {1, 4, 5}}, {0, 0, {2, 3, 4, 5}}, {4, 4, {1, 2, 3, 4}},
        {0, 4, {}},        {3, 9, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        Put(IndenterKind::Rhombic, five);
        const DeleteResult result =
            DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, c.first, c.last);
        EXPECT_EQ(result.outcome, DeleteOutcome::Deleted);
        EXPECT_FALSE(QFile::exists(folder.File("Temp/Rhombic.tmp")));
        const auto after = ReadDatabase(Path(IndenterKind::Rhombic));
        if (c.kept.empty()) {
            EXPECT_FALSE(after.has_value()) << "deleting every record removes the database";
            continue;
        }
        ASSERT_TRUE(after.has_value());
        QByteArray expected;
        // Comparing whole records, not just their number, shows that the right ones were kept and
        // that their order held.
        for (int number : c.kept) expected += five.mid((number - 1) * 28, 28);
        EXPECT_EQ(*after, expected) << c.first << ".." << c.last;
    }
}

TEST_F(Databases, AFailedRewriteRestoresTheDatabaseAndSaysWhy) {
    const QByteArray five = Fixture("rhombic5.dat");
    Put(IndenterKind::Rhombic, five);
    // Takes the place of the function that writes the remaining records, so the rewrite fails
    // without a full disk.
    const auto diskFull = [](const QString&, const QByteArray&, QString* error) {
        *error = QStringLiteral("No space left on device");
        return false;
    };
    const DeleteResult result =
        DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 1, 2, diskFull);
    EXPECT_EQ(result.outcome, DeleteOutcome::Failed);
    EXPECT_TRUE(result.error.contains("Rhombic.dat"));
    EXPECT_TRUE(result.error.contains("No space left"));
    EXPECT_EQ(*ReadDatabase(Path(IndenterKind::Rhombic)), five) << "no record lost";
    EXPECT_FALSE(QFile::exists(folder.File("Temp/Rhombic.tmp")));
}

TEST_F(Databases, MissingDatabaseOrBlockedTemporaryNameChangesNothing) {
    EXPECT_EQ(DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 0, 0).outcome,
              DeleteOutcome::NoDatabase);
    const QByteArray five = Fixture("rhombic5.dat");
    Put(IndenterKind::Rhombic, five);
    // The folder inside keeps this one from being empty, so it cannot be removed as an empty
    // folder to free the name.
    QDir().mkpath(folder.File("Temp/Rhombic.tmp/inside"));  // a folder holds the temporary name
    EXPECT_EQ(DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 0, 0).outcome,
              DeleteOutcome::MoveFailed);
    EXPECT_EQ(*ReadDatabase(Path(IndenterKind::Rhombic)), five);
}

TEST_F(Databases, ClearingRemovesDiamondDatabasesOnly) {
    for (IndenterKind kind :
         {IndenterKind::Quadratic, IndenterKind::Triangular, IndenterKind::Rhombic,
          IndenterKind::BiCylindric, IndenterKind::Brinell}) {
        Put(kind, QByteArray(RecordSize(kind), '\0'));
        // Clearing the Brinell database also reports success, although its file stays; the result
        // alone does not tell that a file was removed.
        EXPECT_TRUE(ClearDatabase(folder.Path(), kind));
        EXPECT_EQ(QFile::exists(Path(kind)), kind == IndenterKind::Brinell);
    }
}
