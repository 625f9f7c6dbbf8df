/*
 * Checks the text that measurement results become when they leave the program, as a CSV export or
 * as grid cells copied to tab-separated text. The export tests encode records into the bytes of a
 * database, turn them into a view with BuildResults and compare what ResultsCsv writes; where a
 * journal matters, MatchJournal first pairs its lines with the records. Number formatting is
 * tested against the grid's own FormatFixed, and the later row tests then build their expected
 * text with the same AppendDecimalComma, so they rely on that first test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QItemSelection>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <cmath>
#include <limits>

#include "csvexport.h"
#include "csvtext.h"
#include "gridcopy.h"
#include "journal.h"
#include "numberformat.h"
#include "records.h"
#include "results.h"
#include "statistics.h"

namespace {

QByteArray Fixture(const char* name) {
    // A fixture that cannot be opened records a failure but does not end the test: the caller goes
    // on with an empty array.
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

// The exported numbers must read as the grid shows them, whatever the program's locale.
TEST(CsvText, NumbersAreThoseOfTheGridWithADecimalComma) {
    // The list mixes an exact binary tie (0.25 to one decimal) with a near one (0.45f is stored
    // slightly below 0.45), a carry (9.96 becomes 10,0), small negatives that round to zero, and
    // magnitudes up to 3e20.
    const float values[] = {0.0f,        0.05f, 0.25f,  -0.04f, -2.25f, 206.04f,   1234.5f,
                            99.95f,      1e10f, -1e-7f, 9.96f,  -9.96f, -0.25f,    0.45f,
                            16777216.0f, 8e17f, -9e17f, 1e18f,  -3e20f, 123456.75f};
    for (float value : values) {
        for (int decimals : {0, 1, 3, 6}) {
            QByteArray out;
            AppendDecimalComma(out, value, decimals);
            // FormatFixed writes the decimal point of the default locale, so that character is
            // replaced by a comma before comparing; where the locale already has a comma, the
            // replacement changes nothing.
            EXPECT_EQ(QString::fromLatin1(out),
                      FormatFixed(value, decimals).replace(QLocale().decimalPoint(), ","))
                << value << " with " << decimals;
        }
    }
    QByteArray odd;
    // The two calls share one array because the function appends and must keep what is already
    // there. For values that are not finite, the number of decimals adds nothing to the text.
    AppendDecimalComma(odd, std::numeric_limits<float>::quiet_NaN(), 1);
    AppendDecimalComma(odd, -std::numeric_limits<float>::infinity(), 1);
    EXPECT_EQ(odd, "nan-inf");
}

TEST(CsvText, FieldsSurviveTheirWayThroughALine) {
    // Each field brings one difficulty: emptiness, the separator, quotes, a line break. The last
    // is a separator between two quotes, which a splitter that loses track of doubled quotes would
    // cut in two.
    const QStringList fields{"", "plain", "a;b", "say \"hi\"", "two\nlines", "\";\""};
    QStringList written;
    for (const QString& field : fields) written << CsvField(field);
    const QString line = written.join(';');
    // The round trip is exact but for the line break, which CsvField turns into a space so that
    // one record stays on one line of text; hence the changed fifth expectation.
    EXPECT_FALSE(line.contains('\n'));
    QStringList expected = fields;
    expected[4] = "two lines";
    EXPECT_EQ(SplitCsvLine(line), expected);
}

TEST(CsvExport, HeaderBlockResultsWithTheirJournalAndStatistics) {
    Conversion conversion;
    conversion.enabled = true;
    conversion.showSource = true;
    conversion.scaleName = "HRC";
    conversion.convert = [](float hv, bool& inTable) {
        inTable = true;
        return hv / 10.0f;
    };
    const ResultsView view =
        BuildResults(IndenterKind::Quadratic, Fixture("quadratic3.dat"), conversion);
    ExportHeader header;
    header.title = view.title;
    header.loadKgf = 0.1;
    header.scaleName = "Объектив 40x";
    header.umPerPixel = 0.25f;
    header.conversion = "HRC";
    header.exportedAt = QDateTime(QDate(2026, 12, 16), QTime(17, 5, 0));
    // A journal line for the second record only.
    const QByteArray database = Fixture("quadratic3.dat");
    // The image name contains a semicolon, so its field has to come out in quotes.
    JournalEntry made;
    made.madeAt = QDateTime(QDate(2026, 12, 16), QTime(10, 0, 5));
    made.loadKgf = 0.1;
    made.scaleName = "Объектив 40x";
    made.umPerPixel = 0.25f;
    made.imageFile = "C:\\снимки\\a;1.bmp";
    made.tool = "4 вершины";
    // JournalLine numbers records from 1 while the bytes are counted from 0: record 2 of 60 bytes
    // starts at offset 60. The fingerprint has to be taken over that same record.
    const JournalMatch journal =
        MatchJournal(IndenterKind::Quadratic, database,
                     JournalLine(2, made, RecordFingerprint(database.constData() + 60, 60)));
    const QByteArray csv = ResultsCsv(IndenterKind::Quadratic, view, journal, header);
    // The export opens with the three-byte UTF-8 byte order mark, which is cut off before the text
    // is split into lines.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
    // Rows 1 and 3 have no journal line and end in six empty fields. In the statistics, "Откл" is
    // the deviation of the mean and "СКО" that of single values: for HRC 20, 21, 22 the latter is
    // 1,0 and the former 1/√3 = 0,577, shown as 0,6. The closing empty string is what the split
    // leaves after the final line end.
    const QStringList expected{
        "КОНВЕРТАЦИЯ: Tвердость по Виккерсу (HV) - HRC",
        "Нагрузка, кгс;0,100",
        "Шкала;Объектив 40x;0,25;мкм/пиксель",
        "Конвертация;HRC",
        "Дата экспорта;16.12.2026 17:05:00",
        "",
        "№№;Dсред, мкм;Dмакс, мкм;Dмин, мкм;HV;HRC;Дата и время;Нагрузка, кгс;Шкала;мкм/пиксель;"
        "Изображение;Инструмент",
        "1;30,3;30,5;30,1;200,0;20,0;;;;;;",
        "2;29,7;29,9;29,5;210,0;21,0;16.12.2026 10:00:05;0,100;Объектив 40x;0,25;"
        "\"C:\\снимки\\a;1.bmp\";4 вершины",
        "3;29,0;29,1;28,9;220,0;22,0;;;;;;",
        "",
        "Параметр;Среднее;Откл;Мин;Макс;СКО",
        "Dсред, мкм;29,7;0,4;29,0;30,3;0,7",
        "Dмакс, мкм;29,8;0,4;29,1;30,5;0,7",
        "Dмин, мкм;29,5;0,3;28,9;30,1;0,6",
        "HRC;21,0;0,6;20,0;22,0;1,0",
        "",
        "Всего измерений;3",
        "",
    };
    // Joined into one string, so that a failure prints a line-by-line difference.
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

// Every value of a row as the grid shows it, whatever its column holds besides: values that carry
// into one more digit, values too large for the usual form, values that are not numbers.
TEST(CsvExport, RowsHoldEveryValueAsTheGridShowsIt) {
    const struct {
        const char* what;
        std::vector<std::pair<float, float>> records;  // length, hardness
    } cases[] = {
        {"carried and negative", {{9.96f, -0.04f}, {99.95f, -2.25f}, {0.05f, 1234.5f}}},
        {"huge", {{3e20f, 1.0f}, {-3.4e38f, 2.0f}, {1e15f, 9e17f}}},
        {"not numbers",
         {{std::numeric_limits<float>::quiet_NaN(), 5.0f},
          {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray database;
        for (const auto& [length, hardness] : c.records) {
            LengthRecord r;
            r.length = length;
            r.hardness = hardness;
            database += Encode(r);
        }
        const ResultsView view = BuildResults(IndenterKind::Rhombic, database, Conversion{});
        const QString csv = QString::fromUtf8(ResultsCsv(IndenterKind::Rhombic, view, {}, {}));
        QStringList rows;
        for (size_t r = 0; r < c.records.size(); ++r) {
            QString row = QString::number(r + 1);
            for (float value : {c.records[r].first, c.records[r].second}) {
                QByteArray text;
                AppendDecimalComma(text, value, 1);
                row += ';' + QString::fromLatin1(text);
            }
            // One separator for each journal column, since a record without a journal line still
            // fills the full width of the table.
            rows << row + QString(JournalHeaders(IndenterKind::Rhombic).size(), ';');
        }
        // The match runs from the last heading through the rows to the statistics, so an extra,
        // missing or misplaced row breaks it.
        EXPECT_TRUE(csv.contains("Инструмент\r\n" + rows.join("\r\n") + "\r\n\r\nПараметр"))
            << csv.toStdString();
    }
}

// One export's bytes stay as they are while the caller holds them, whatever is exported next.
TEST(CsvExport, AnExportHeldByItsCallerIsNeverWrittenOver) {
    const ResultsView three =
        BuildResults(IndenterKind::Quadratic, Fixture("quadratic3.dat"), Conversion{});
    const ResultsView none = BuildResults(IndenterKind::Quadratic, QByteArray(), Conversion{});
    const QByteArray first = ResultsCsv(IndenterKind::Quadratic, three, {}, {});
    // QByteArray shares its bytes between copies, so a plain assignment would change along with
    // the original and hide an overwrite. Building from pointer and size duplicates the bytes.
    const QByteArray copy(first.constData(), first.size());
    const QByteArray other = ResultsCsv(IndenterKind::Quadratic, none, {}, {});
    EXPECT_EQ(first, copy);
    EXPECT_NE(other, first);
    // A third export after the different second one must also equal the first, so nothing of the
    // empty export may linger in it.
    EXPECT_EQ(ResultsCsv(IndenterKind::Quadratic, three, {}, {}), copy);
}

TEST(CsvExport, AnEmptyDatabaseHasEmptyStatistics) {
    const ResultsView view = BuildResults(IndenterKind::Brinell, QByteArray(), Conversion{});
    // With no records, the five statistics of a column are left empty rather than shown as zeros,
    // and the count still closes the file.
    ExportHeader header;
    header.ballMm = 2.5;
    const QString csv = QString::fromUtf8(ResultsCsv(IndenterKind::Brinell, view, {}, header));
    EXPECT_TRUE(csv.contains("\r\nШарик, мм;2,5\r\n"));
    EXPECT_TRUE(csv.contains(";Инструмент;Шарик, мм\r\n")) << "the ball of each Brinell record";
    EXPECT_TRUE(csv.contains("\r\nd сред, мм;;;;;\r\n"));
    EXPECT_TRUE(csv.endsWith("Всего измерений;0\r\n"));
}

// The filled particulars follow the title; a record's particulars in its journal line add no
// column to its row.
TEST(CsvExport, TheParticularsHeadTheTableAndAddNoColumn) {
    const QByteArray database = Encode(BrinellRecord{1.2f, 250.0f, 0, 0});
    const ResultsView view = BuildResults(IndenterKind::Brinell, database, Conversion{});
    ExportHeader header;
    header.title = "Бринелль";
    // The second particular is empty and gets no line of its own, so the customer's line directly
    // follows the specimen's. The specimen's semicolon forces quotes.
    header.particulars = {"Вал; 3", "", "Заказ 5", "petrov"};
    JournalEntry made;
    made.madeAt = QDateTime(QDate(2026, 12, 16), QTime(10, 0, 5));
    made.tool = "окружность по 3 точкам";
    made.ballMm = 2.5;
    made.particulars = {"Вал; 3", "Сталь", "Заказ 5", "petrov"};
    const JournalMatch journal = MatchJournal(
        IndenterKind::Brinell, database,
        JournalLine(1, made, RecordFingerprint(database.constData(), BrinellRecord::kSize)));
    const QStringList lines =
        QString::fromUtf8(ResultsCsv(IndenterKind::Brinell, view, journal, header).mid(3))
            .split("\r\n");
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"Бринелль", "Образец;\"Вал; 3\"",
                                            "Заказчик / заказ;Заказ 5", "Оператор;petrov"}));
    // The list search needs the expression to match a whole line, hence the trailing ".*". The
    // assertion after it keeps a result of -1 from being used as an index.
    const qsizetype row = lines.indexOf(QRegularExpression("^1;.*"));
    ASSERT_GE(row, 0);
    // A journal line with unset values writes them as they are: load 0,000, an empty scale, 0 um
    // per pixel, no image. The ball stands last, so a column added for the particulars after it
    // would show here.
    EXPECT_TRUE(lines[row].endsWith(";0,000;;0;;окружность по 3 точкам;2,5"))
        << lines[row].toStdString();
}

// The last statistic of each column is the spread of its single values (divided by n - 1), not
// that of their mean.
TEST(CsvExport, StatisticsEndWithTheSampleDeviationOfEachColumn) {
    // For 1 and 3 the mean is 2 and the squared deviations add up to 2; divided by n - 1 = 1 that
    // gives √2, shown as 1,4, while the deviation of the mean is 1,0. A single record has n - 1 =
    // 0 and must still give 0,0.
    const struct {
        const char* what;
        std::vector<std::pair<float, float>> records;  // length, hardness
        QStringList statistics;
    } cases[] = {
        {"one record",
         {{10.0f, 300.0f}},
         {"L, мкм;10,0;0,0;10,0;10,0;0,0", "Твёрдость;300,0;0,0;300,0;300,0;0,0"}},
        {"two records",
         {{1.0f, 100.0f}, {3.0f, 104.0f}},
         {"L, мкм;2,0;1,0;1,0;3,0;1,4", "Твёрдость;102,0;2,0;100,0;104,0;2,8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray database;
        for (const auto& [length, hardness] : c.records) {
            LengthRecord r;
            r.length = length;
            r.hardness = hardness;
            database += Encode(r);
        }
        const ResultsView view = BuildResults(IndenterKind::Rhombic, database, Conversion{});
        const QString csv = QString::fromUtf8(ResultsCsv(IndenterKind::Rhombic, view, {}, {}));
        const qsizetype table = csv.indexOf("Параметр;Среднее;Откл;Мин;Макс;СКО\r\n");
        ASSERT_GE(table, 0);
        // Skips the heading and takes the two rows after it, length and hardness.
        const QStringList lines = csv.mid(table).split("\r\n").mid(1, 2);
        EXPECT_EQ(lines.join('\n').toStdString(), c.statistics.join('\n').toStdString());
    }
}

// Many results are written in parts at once: every row still stands in its place, numbered in
// order across the parts' seams, with its own journal line or none, and each statistics row is
// that of its own column.
TEST(CsvExport, AManyThousandRowExportKeepsEveryRowInOrderWithItsOwnLine) {
    constexpr int kRecords = 50000;
    QByteArray database;
    std::vector<float> dm, d1, d2, hv;
    for (int r = 0; r < kRecords; ++r) {
        // The four columns keep to separate ranges (d1 from 30, d2 from 20, dm from 25, hardness
        // from 180), so swapped columns cannot pass for each other. Their remainders repeat after
        // 97, 89 and 400 records, so neighbouring columns drift apart from row to row.
        QuadraticRecord record;
        record.d1 = 30.0f + float(r % 97) * 0.01f;
        record.d2 = 20.0f + float(r % 89) * 0.01f;
        record.dm = (record.d1 + record.d2) / 2;
        record.hardness = 180.0f + float((r * 37) % 400) * 0.1f;
        record.x = {r, 0, 0, 0};  // each record distinct
        database += Encode(record);
        dm.push_back(record.dm);
        d1.push_back(record.d1);
        d2.push_back(record.d2);
        hv.push_back(record.hardness);
    }
    QByteArray journal;
    JournalEntry entry;
    entry.madeAt = QDateTime(QDate(2026, 12, 16), QTime(9, 0));
    entry.tool = JournalToolName(IndenterKind::Quadratic);
    for (int r = 0; r < kRecords; r += 3) {  // every third record has its line
        entry.imageFile = QStringLiteral("образец %1.bmp").arg(r);
        journal += JournalLine(r + 1, entry, RecordFingerprint(database.constData() + r * 60, 60));
    }
    const JournalMatch match = MatchJournal(IndenterKind::Quadratic, database, journal);
    const ResultsView view = BuildResults(IndenterKind::Quadratic, database, Conversion{});
    const QByteArray csv = ResultsCsv(IndenterKind::Quadratic, view, match, {});

    const qsizetype first = csv.indexOf("\r\n1;");
    ASSERT_GE(first, 0);
    // Splitting at the line feed alone leaves the carriage return on each line, which is why the
    // comparisons below add it.
    const QList<QByteArray> lines = csv.mid(first + 2).split('\n');
    ASSERT_GT(lines.size(), kRecords);
    // One fewer than the number of columns, because the separator before the first journal field
    // is appended on its own below.
    const qsizetype emptyFields = JournalHeaders(IndenterKind::Quadratic).size() - 1;
    int wrong = 0;
    // Stops after five wrong rows, so that one shifted part does not report thousands of failures.
    for (int r = 0; r < kRecords && wrong < 5; ++r) {
        QByteArray row = QByteArray::number(r + 1);
        for (float value : {dm[r], d1[r], d2[r], hv[r]}) {
            row += ';';
            AppendDecimalComma(row, value, 1);
        }
        row += ';';
        row += r % 3 == 0
                   ? ShownJournalText(IndenterKind::Quadratic, match, size_t(r)).toByteArray()
                   : QByteArray(emptyFields, ';');
        // Checks the expected row itself: if the journal had not matched, both sides could lack
        // the image name and still agree.
        ASSERT_EQ(r % 3 == 0, row.contains("образец")) << r;
        if (lines[r] != row + '\r') {
            ++wrong;
            ADD_FAILURE() << "row " << r + 1 << ": " << lines[r].toStdString();
        }
    }
    EXPECT_EQ(lines[kRecords], "\r");  // the empty line before the statistics

    const QList<QByteArray> statistics = csv.mid(csv.indexOf("Параметр;")).split('\n');
    // In the order of the grid's columns, which is also that of the statistics rows.
    const std::vector<float>* columns[] = {&dm, &d1, &d2, &hv};
    for (int s = 0; s < 4; ++s) {
        const ColumnStats expected = ColumnStatistics(size_t(kRecords), columns[s]->data());
        QByteArray values;
        for (float value :
             {expected.mean, expected.deviation, expected.minimum, expected.maximum}) {
            values += ';';
            AppendDecimalComma(values, value, 1);
        }
        // The separators at both ends make the four values match as whole fields. The index skips
        // the heading row.
        EXPECT_TRUE(statistics[s + 1].contains(values + ';'))
            << s << statistics[s + 1].toStdString();
    }
    EXPECT_TRUE(csv.endsWith("Всего измерений;50000\r\n"));
}

TEST(GridCopy, SelectedCellsUnderTheirHeaders) {
    QStandardItemModel model(4, 4);
    // Each cell's text is its row and column digit, so "21" is row 2, column 1. The one cell with
    // a tab and a line break must come out with spaces, as those characters separate cells and
    // rows in the copied text.
    model.setHorizontalHeaderLabels({"№№", "L, мкм", "H", "Изображение"});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            model.setItem(r, c, new QStandardItem(QString("%1%2").arg(r).arg(c)));
    model.item(2, 3)->setText("a\tb\nc");
    const auto at = [&](int r, int c) { return model.index(r, c); };
    // The copy follows the grid's order, not the selection's. For cells (1,1) and (3,2) only
    // columns 1 and 2 and rows 1 and 3 appear, and the unselected corners stay empty to keep the
    // columns aligned. An empty selection gives no headers either.
    const struct {
        const char* what;
        QModelIndexList cells;
        QString text;
    } cases[] = {
        {"whole rows, in any order",
         {at(2, 0), at(2, 1), at(2, 2), at(2, 3), at(0, 0), at(0, 1), at(0, 2), at(0, 3)},
         "№№\tL, мкм\tH\tИзображение\n00\t01\t02\t03\n20\t21\t22\ta b c\n"},
        {"cells that are not a rectangle", {at(1, 1), at(3, 2)}, "L, мкм\tH\n11\t\n\t32\n"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SelectionAsTsv(model, c.cells), c.text);
    }
}
