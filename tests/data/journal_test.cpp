/*
 * Checks that the journal, a semicolon-separated text kept beside a binary database of fixed-size
 * records, is matched to the records by fingerprint and not by line position. The first tests
 * build databases and journals in memory and hand them straight to the matching functions. The
 * JournalFiles tests work on files in a temporary folder, where appending, deleting, clearing and
 * opening an archive change database and journal together. Image names serve as labels throughout,
 * so a list such as a, -, c tells which record found which line. A record is stored before its
 * journal line, and the file tests keep to that order.
 */
#include "journal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "archive.h"
#include "database.h"
#include "diskfull.h"
#include "records.h"
#include "scripted.h"
#include "tempappfolder.h"

namespace {

// Rhombic records with the lengths given; each length makes a distinct record.
QByteArray Rhombic(std::initializer_list<float> lengths) {
    // The second value is derived from the length, so equal lengths give equal bytes and therefore
    // equal fingerprints. Tests that need records to be told apart must pass different lengths;
    // the one about identical records repeats a length on purpose. A length of zero would divide
    // by zero.
    QByteArray bytes;
    for (float length : lengths) bytes += Encode(LengthRecord{length, 1000.0f / length});
    return bytes;
}

// Entries differ in their image alone unless a test changes more, so whatever else differs between
// two lines comes from the record number, the fingerprint or the field under test. The ball, the
// place and the particulars stay unset here.
JournalEntry Made(const QString& image, int minute = 0) {
    JournalEntry entry;
    entry.madeAt = QDateTime(QDate(2026, 12, 16), QTime(10, minute, 5));
    entry.loadKgf = 0.2;
    // The name holds the field separator, so each line built from this entry needs quoting to be
    // read back; without it the fields after the name, the image among them, would shift by one.
    entry.scaleName = QStringLiteral("Объектив 40x; новый");
    entry.umPerPixel = 0.3125f;
    entry.imageFile = image;
    entry.tool = JournalToolName(IndenterKind::Rhombic);
    return entry;
}

// The image file of each record as the journal shows it; "-" where it has no line.
QStringList Images(const std::vector<std::optional<JournalFields>>& aligned) {
    QStringList images;
    // Index 4 is the image: time, load, scale name and scale value stand before it, the tool and
    // the ball after it. The record number and the fingerprint are not among the fields.
    for (const auto& fields : aligned) images << (fields ? fields->at(4) : QStringLiteral("-"));
    return images;
}

// A journal written by appending these records one by one, each with its image "a", "b", ...
QByteArray JournalOf(const QByteArray& database) {
    QByteArray journal;
    // Records are counted from 0 and lines from 1, so the record at byte 28 gets line number 2 and
    // image "b". The fingerprint is taken over the 28 bytes of that one record.
    for (int r = 0; r < database.size() / LengthRecord::kSize; ++r)
        journal += JournalLine(r + 1, Made(QString(QChar('a' + r))),
                               RecordFingerprint(database.constData() + r * 28, 28));
    return journal;
}

// Line i of a journal, with its line feed.
QByteArray Line(const QByteArray& journal, int i) { return journal.split('\n').at(i) + '\n'; }

// Blank lines filling more than the journal of `records` records is ever read for.
QByteArray PastTheBound(qsizetype records) {
    // For three records this is four line limits and one byte. Line feeds make the padding a run
    // of blank lines, which are skipped wherever they stand, so a line after it is lost by its
    // distance alone and not by being joined to damage.
    return QByteArray((records + 1) * kJournalLineLimit + 1, '\n');
}

}  // namespace

// AlignJournal gives one slot per record, in database order. The reversed journal shows that the
// number at the start of a line does not decide: its first line says 5 and still goes to the fifth
// record, because the fingerprint at its end is that record's.
TEST(Journal, ALineIsShownOnlyBesideTheRecordItWasWrittenFor) {
    // Five records take 140 bytes, so the cuts in the table fall on record borders: left(28) plus
    // mid(84) keeps records 1, 4 and 5, left(84) the first three, left(56) the first two.
    const QByteArray five = Rhombic({10, 20, 30, 40, 50});
    const QByteArray journal = JournalOf(five);
    const struct {
        const char* what;
        QByteArray database;
        QByteArray journal;
        // Expected images stand in the order of the records, not of the lines. With the last 3
        // bytes chopped off, the fifth line loses its feed and the end of its fingerprint, so it
        // matches nothing and its record shows "-", while the four lines before it are untouched.
        QStringList images;
    } cases[] = {
        {"in step", five, journal, {"a", "b", "c", "d", "e"}},
        {"no journal: an older database or an archive", five, {}, {"-", "-", "-", "-", "-"}},
        {"a journal rewrite after deleting records 2-3 that did not happen",
         five.left(28) + five.mid(84),
         journal,
         {"a", "d", "e"}},
        {"a line written for a record whose append then failed",
         five.left(84),
         journal,
         {"a", "b", "c"}},
        {"a last line cut short by a crash", five, journal.chopped(3), {"a", "b", "c", "d", "-"}},
        {"a line that is not the journal's",
         five,
         journal.left(journal.indexOf('\n') + 1) + "junk;line\n" +
             journal.mid(journal.indexOf('\n') + 1),
         {"a", "b", "c", "d", "e"}},
        {"records appended without a journal line",
         five + Rhombic({60}),
         journal,
         {"a", "b", "c", "d", "e", "-"}},
        {"an archive of other measurements", Rhombic({11, 12}), journal, {"-", "-"}},
        {"the line of the third record standing first",
         five,
         Line(journal, 2) + Line(journal, 0) + Line(journal, 1) + Line(journal, 3) +
             Line(journal, 4),
         {"a", "b", "c", "d", "e"}},
        {"the lines in reverse order",
         five,
         Line(journal, 4) + Line(journal, 3) + Line(journal, 2) + Line(journal, 1) +
             Line(journal, 0),
         {"a", "b", "c", "d", "e"}},
        {"blank lines and lines of other records between",
         five.left(56),
         "\n\n" + Line(journal, 4) + "\r\n" + Line(journal, 1) + "\n" + Line(journal, 0),
         {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole lists checks the number of slots too: two records against a journal of
        // five foreign lines must give two dashes, not five.
        EXPECT_EQ(Images(AlignJournal(IndenterKind::Rhombic, c.database, c.journal)), c.images);
    }
}

// Records with the same bytes share a fingerprint: each takes a line of its own, in order, wherever
// their lines stand.
TEST(Journal, IdenticalRecordsKeepTheirOwnLinesInOrder) {
    // Three equal records give three equal fingerprints, so the order of the lines is all that can
    // tell which belongs to which.
    const QByteArray same = Rhombic({25, 25, 25});
    const QByteArray lines = JournalOf(same);
    // This line also carries number 1 and image "a", like the first real one. Were it handed to
    // the first record, the list after a stray line would read a, a, b instead of a, b, c.
    const QByteArray stray = JournalOf(Rhombic({99}));
    const struct {
        const char* what;
        QByteArray journal;
        QStringList images;
    } cases[] = {
        {"in step", lines, {"a", "b", "c"}},
        {"after a stray line", stray + lines, {"a", "b", "c"}},
        {"with stray lines between",
         Line(lines, 0) + stray + Line(lines, 1) + stray + Line(lines, 2),
         {"a", "b", "c"}},
        {"one line short after a stray line",
         stray + Line(lines, 0) + Line(lines, 1),
         {"a", "b", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A line is used once. With two lines for three equal records the third shows "-"; it does
        // not share the second one's line, although the fingerprint would fit.
        EXPECT_EQ(Images(AlignJournal(IndenterKind::Rhombic, same, c.journal)), c.images);
    }
}

TEST(Journal, FieldsWithSemicolonsQuotesAndLineBreaksStayOneLine) {
    // The path holds the separator, quotes and a line feed. The first two must survive as they
    // are; the feed is written as a space, since readers cut the journal at line feeds and a feed
    // inside a field would break the line in two.
    JournalEntry entry = Made(QStringLiteral("/снимки/образец \"А\";\n2.bmp"));
    const QByteArray record = Rhombic({10});
    const QByteArray line = JournalLine(1, entry, RecordFingerprint(record.constData(), 28));
    // The one feed counted is the line's own ending.
    EXPECT_EQ(line.count('\n'), 1);
    const auto aligned = AlignJournal(IndenterKind::Rhombic, record, line);
    // An assertion rather than an expectation, because the next check dereferences the optional
    // and an empty one must not be read.
    ASSERT_TRUE(aligned[0]);
    // Numbers are written with a decimal comma and fixed decimals, three for the load and four for
    // the scale. 0.3125 is exact in binary, so the float brings no rounding into the text. The
    // seventh field is the ball, empty because the entry has none.
    EXPECT_EQ(*aligned[0], (QStringList{"16.12.2026 10:00:05", "0,200", "Объектив 40x; новый",
                                        "0,3125", "/снимки/образец \"А\"; 2.bmp", "отрезок", ""}));
}

// The particulars follow the ball; the fields before them, the shown text and the fingerprint read
// as in a line without them, whatever semicolons and quotes the particulars hold.
TEST(Journal, ParticularsFollowTheBallAndLeaveTheOtherFieldsAsTheyWere) {
    const QByteArray database = Rhombic({10, 20, 30});
    // Every awkward spot is covered: a separator inside a value, quotes at its end, and two
    // separators in a row at its end, where a naive split would count extra empty fields.
    const TestParticulars tricky{QStringLiteral("Вал; №3"), QStringLiteral("Сталь \"45\""),
                                 QStringLiteral("ООО «Заказ»;;"), QStringLiteral("ivanov")};
    const struct {
        const char* what;
        TestParticulars particulars;
        std::optional<TestParticulars> read;
    } cases[] = {
        {"none: the line as before", {}, std::nullopt},
        {"plain",
         {"Образец 1", "Сталь 45", "Заказ 17", "petrov"},
         TestParticulars{"Образец 1", "Сталь 45", "Заказ 17", "petrov"}},
        {"semicolons and quotes", tricky, tricky},
        {"only the operator", {"", "", "", "petrov"}, TestParticulars{"", "", "", "petrov"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray journal;
        for (int r = 0; r < 3; ++r) {
            JournalEntry entry = Made(QString(QChar('a' + r)));
            // The middle record serves as the reference: its line stays without particulars in
            // each case, and its shown text is compared with the first line's below.
            if (r != 1) entry.particulars = c.particulars;  // one line of the three without them
            journal +=
                JournalLine(r + 1, entry, RecordFingerprint(database.constData() + r * 28, 28));
        }
        const JournalMatch match = MatchJournal(IndenterKind::Rhombic, database, journal);
        EXPECT_EQ(Images(AlignJournal(IndenterKind::Rhombic, database, journal)),
                  (QStringList{"a", "b", "c"}));
        // Particulars that are empty throughout read back as no particulars at all, not as four
        // empty texts. One filled value, such as the operator alone, is enough to bring back the
        // whole set with its blanks.
        EXPECT_EQ(JournalParticulars(match, 0), c.read);
        // The neighbours on both sides may have particulars; none of them may leak into this
        // record.
        EXPECT_EQ(JournalParticulars(match, 1), std::nullopt);
        EXPECT_EQ(JournalParticulars(match, 2), c.read);
        // The two lines differ in image, number, fingerprint and particulars. Swapping the image
        // letter b for a must make the shown texts equal, which holds only if the other three are
        // left out of them.
        EXPECT_EQ(
            ShownJournalText(IndenterKind::Rhombic, match, 0),
            ShownJournalText(IndenterKind::Rhombic, match, 1).toByteArray().replace('b', 'a'));
    }
    // Brinell shows its ball, never the particulars after it.
    const QByteArray brinell = Encode(BrinellRecord{1.2f, 250.0f, 10, 20});
    JournalEntry entry = Made("a");
    entry.ballMm = 2.5;
    entry.particulars = tricky;
    const JournalMatch match = MatchJournal(
        IndenterKind::Brinell, brinell,
        JournalLine(1, entry, RecordFingerprint(brinell.constData(), int(brinell.size()))));
    // The ball is the last thing shown for this kind, and 2.5 appears as "2,5" without padding
    // zeros. Particulars stand after it in the line, so any that slipped through would change the
    // ending.
    EXPECT_TRUE(ShownJournalText(IndenterKind::Brinell, match, 0).toByteArray().endsWith(";2,5"));
    EXPECT_EQ(JournalParticulars(match, 0), tricky);
}

// A measurement of a stage series carries its cell and stage position after the ball; the shown
// fields stay the seven of every line, with or without a ball beside the place.
TEST(Journal, APlaceFollowsTheBallAndLeavesTheShownFieldsAsTheyAre) {
    const JournalPlace place{3, 2, 8250.5, -120};
    EXPECT_EQ(JournalPlaceText(place), QStringLiteral("ячейка 3:2 X=8250,5 мкм Y=-120,0 мкм"));
    // Coordinates are written with one decimal, and both values here fit that exactly, so the
    // round trip can be compared for equality. A value such as 0.25 could not come back unchanged.
    EXPECT_EQ(ParseJournalPlace(JournalPlaceText(place)), place);
    // A bare number in the manner of a ball diameter must not pass for a place, since the ball and
    // the place are neighbours in the line.
    EXPECT_FALSE(ParseJournalPlace(QStringLiteral("2,500000")));

    const QByteArray record = Rhombic({10});
    const QByteArray fingerprint = RecordFingerprint(record.constData(), 28);
    const struct {
        IndenterKind kind;
        std::optional<double> ballMm;
        QString ball;
    } cases[] = {{IndenterKind::Rhombic, std::nullopt, QString()},
                 {IndenterKind::Brinell, 2.5, QStringLiteral("2,5")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ball.toStdString());
        JournalEntry entry = Made("a");
        entry.ballMm = c.ballMm;
        // Taken before the place is set, so the two lines made from this entry differ in the place
        // alone.
        const QByteArray plain = JournalLine(1, entry, fingerprint);
        entry.place = place;
        const QByteArray placed = JournalLine(1, entry, fingerprint);
        EXPECT_TRUE(placed.endsWith(";ячейка 3:2 X=8250,5 мкм Y=-120,0 мкм;" + fingerprint + "\n"));

        // Records of a method other than Rhombic are matched by their own size: the fields are
        // read from a Rhombic record here, the shown part by the kind.
        const auto before = AlignJournal(IndenterKind::Rhombic, record, plain);
        const auto after = AlignJournal(IndenterKind::Rhombic, record, placed);
        ASSERT_TRUE(before[0] && after[0]);
        // The place comes as an eighth field behind the usual seven; a line without one has just
        // the seven.
        ASSERT_EQ(after[0]->size(), kJournalFieldCount + 1);
        EXPECT_EQ(after[0]->mid(0, kJournalFieldCount), *before[0]);
        // An absent ball still keeps its empty field at index 6. Without that, the place would
        // move up and be read as the ball.
        EXPECT_EQ(after[0]->at(kJournalFieldCount - 1), c.ball);
        EXPECT_EQ(ParseJournalPlace(after[0]->last()), place);
        // Shown fields depend on the kind given here and not on the size of the list, so the extra
        // eighth field makes no difference to them.
        EXPECT_EQ(ShownJournalFields(c.kind, *after[0]), ShownJournalFields(c.kind, *before[0]));

        const JournalMatch withPlace = MatchJournal(IndenterKind::Rhombic, record, placed);
        const JournalMatch without = MatchJournal(IndenterKind::Rhombic, record, plain);
        EXPECT_EQ(ShownJournalText(c.kind, withPlace, 0), ShownJournalText(c.kind, without, 0));
    }
}

// A place and the particulars together: the place first, each read back as when alone.
TEST(Journal, APlaceAndTheParticularsTogetherReadBackEachAsAlone) {
    const QByteArray record = Rhombic({10});
    const QByteArray fingerprint = RecordFingerprint(record.constData(), 28);
    const JournalPlace place{1, 4, 50, 0};
    const TestParticulars particulars{QStringLiteral("Вал; №3"), QStringLiteral("Сталь 45"),
                                      QString(), QStringLiteral("petrov")};
    JournalEntry entry = Made("a");
    const QByteArray plain = JournalLine(1, entry, fingerprint);
    entry.place = place;
    entry.particulars = particulars;
    const QByteArray both = JournalLine(1, entry, fingerprint);
    // The place needs no quotes, having no separator in it, while the specimen does. Their order
    // in the line is fixed: place first, then particulars.
    EXPECT_TRUE(both.contains(";ячейка 1:4 X=50,0 мкм Y=0,0 мкм;\"Вал; №3\";"));
    const auto fields = AlignJournal(IndenterKind::Rhombic, record, both);
    const auto before = AlignJournal(IndenterKind::Rhombic, record, plain);
    ASSERT_TRUE(fields[0] && before[0]);
    // Still one field more than usual: the place is handed out with the fields, but the
    // particulars are not and have to be asked for through JournalParticulars.
    ASSERT_EQ(fields[0]->size(), kJournalFieldCount + 1);
    EXPECT_EQ(fields[0]->mid(0, kJournalFieldCount), *before[0]);
    EXPECT_EQ(ParseJournalPlace(fields[0]->last()), place);
    const JournalMatch match = MatchJournal(IndenterKind::Rhombic, record, both);
    EXPECT_EQ(JournalParticulars(match, 0), particulars);
    EXPECT_EQ(ShownJournalText(IndenterKind::Rhombic, match, 0),
              ShownJournalText(IndenterKind::Rhombic,
                               MatchJournal(IndenterKind::Rhombic, record, plain), 0));

    // Shown in detail after the journal's own columns; a plain line leaves them empty.
    const JournalDetails details = DetailsOf(IndenterKind::Rhombic, match);
    const QStringList extra{"Точка", "Образец", "Материал", "Заказчик", "Оператор"};
    ASSERT_EQ(details.headers, JournalHeaders(IndenterKind::Rhombic) + extra);
    ASSERT_EQ(details.rows.size(), 1u);
    // A Rhombic row begins with six cells of its own, as the ball has no column for this kind, so
    // mid(6) leaves the five extra ones. The customer is blank in this line and still keeps an
    // empty cell, which holds the operator under its own header.
    EXPECT_EQ(details.rows[0].mid(6),
              (QStringList{JournalPlaceText(place), "Вал; №3", "Сталь 45", "", "petrov"}));
    EXPECT_EQ(DetailsOf(IndenterKind::Rhombic, MatchJournal(IndenterKind::Rhombic, record, plain))
                  .headers,
              JournalHeaders(IndenterKind::Rhombic))
        << "no columns that no line fills";
}

// Each test gets a new fixture and so a new temporary folder; nothing carries over between tests.
// The helpers read the files again at every call and hold no copy, so they show what the last
// operation left on disk.
class JournalFiles : public ::testing::Test {
  protected:
    // The record has to be in the database first: JournalAppended is given neither the record nor
    // its fingerprint and can learn of it only from the file. A failed assertion in here leaves
    // this helper but not the test that called it, so later checks still run.
    void Append(const QByteArray& record, const QString& image) {
        const QString db = folder.File("Data/Rhombic.dat");
        ASSERT_TRUE(AppendRecord(db, record, 28));
        ASSERT_TRUE(JournalAppended(folder.Path(), IndenterKind::Rhombic, Made(image)));
    }
    QStringList Shown() {
        return Images(
            ReadJournal(folder.Path(), IndenterKind::Rhombic, folder.Read("Data/Rhombic.dat")));
    }
    QByteArray Journal() { return folder.Read("Data/Rhombic.journal.csv"); }
    // The numbers at the start of the journal's lines.
    QStringList Numbers() {
        // Splitting at line feeds leaves an empty piece after the last line, and blank lines give
        // more of them; they carry no number and are passed over.
        QStringList numbers;
        for (const QByteArray& line : Journal().split('\n'))
            if (!line.isEmpty()) numbers << QString::fromUtf8(line.left(line.indexOf(';')));
        return numbers;
    }
    TempAppFolder folder;
};

TEST_F(JournalFiles, AnAppendAddsOneLineOrBringsTheJournalInStep) {
    QDir().mkpath(folder.File("Data"));
    Append(Rhombic({10}), "a");
    Append(Rhombic({20}), "b");
    // Kept to prove that the third append adds to the file: a journal written anew need not begin
    // with the same bytes.
    const QByteArray two = Journal();
    Append(Rhombic({30}), "c");
    EXPECT_TRUE(Journal().startsWith(two)) << "the lines before stay as they were";
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3"}));

    // Records stored while no journal was kept, then a line left by an append that failed.
    QFile db(folder.File("Data/Rhombic.dat"));
    // Writing to the database directly goes round the journal, which leaves records 4 and 5
    // without lines.
    ASSERT_TRUE(db.open(QIODevice::Append));
    db.write(Rhombic({40, 50}));
    // QFile buffers what it writes. Closing puts the two records on disk before the next append
    // looks at the size of the file.
    db.close();
    folder.Write(
        "Data/Rhombic.journal.csv",
        Journal() + JournalLine(6, Made("lost"), RecordFingerprint(Rhombic({99}).constData(), 28)));
    Append(Rhombic({60}), "f");
    EXPECT_EQ(Shown(), (QStringList{"a", "b", "c", "-", "-", "f"}));
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3", "4", "5", "6"})) << "line N for record N";
}

// A last line with particulars is in step like any other: the next measurement's line is added
// after it, and a rewrite keeps the particulars of every line.
TEST_F(JournalFiles, LinesWithParticularsAreAppendedToAndKeptByARewrite) {
    QDir().mkpath(folder.File("Data"));
    const QString db = folder.File("Data/Rhombic.dat");
    JournalEntry entry = Made("a");
    entry.particulars = {"Вал; 3", "Сталь", "", "petrov"};
    ASSERT_TRUE(AppendRecord(db, Rhombic({10}), 28));
    ASSERT_TRUE(JournalAppended(folder.Path(), IndenterKind::Rhombic, entry));
    const QByteArray first = Journal();
    Append(Rhombic({20}), "b");
    EXPECT_TRUE(Journal().startsWith(first)) << "appended, not written anew";
    EXPECT_EQ(Shown(), (QStringList{"a", "b"}));

    const QByteArray database = folder.Read("Data/Rhombic.dat");
    const JournalMatch match = ReadJournalMatch(folder.Path(), IndenterKind::Rhombic, database);
    // The match was read against both records and supplies the lines to keep, while the database
    // passed here is already cut to its first record, as after a deletion.
    ASSERT_TRUE(JournalReplaced(folder.Path(), IndenterKind::Rhombic, database.left(28), match,
                                match.lineOf));
    // The file on disk still holds two records, so the journal is read against the same shortened
    // bytes it was rewritten for.
    const JournalMatch kept =
        ReadJournalMatch(folder.Path(), IndenterKind::Rhombic, database.left(28));
    EXPECT_EQ(JournalParticulars(kept, 0), entry.particulars);
}

// Particulars of any length never cost a line its details: they are cut to their bound, and a line
// the journal could not take back (an image path of thousands of characters besides) is written
// shortened and marked, never left empty by the next append.
TEST_F(JournalFiles, LongParticularsAndPathsAreShortenedNeverBlanked) {
    QDir().mkpath(folder.File("Data"));
    const QString db = folder.File("Data/Rhombic.dat");
    const struct {
        const char* name;
        QString image;
        bool marked;
    } cases[] = {
        {"an 18 KB specimen", QStringLiteral("a"), false},
        // Longer than any system's path: the net under the bounds.
        {"and a path of 9000 quotes", QString(9000, QLatin1Char('"')), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go, or the second case would add to the records of the first and look at the
        // wrong line.
        QFile::remove(db);
        QFile::remove(folder.File("Data/Rhombic.journal.csv"));
        JournalEntry entry = Made(c.image);
        entry.particulars = {QString(9000, QChar(0x0416)), "Сталь", QString(9000, QLatin1Char(';')),
                             "petrov"};  // "ЖЖЖ…": 18 000 bytes
        ASSERT_TRUE(AppendRecord(db, Rhombic({10}), 28));
        ASSERT_TRUE(JournalAppended(folder.Path(), IndenterKind::Rhombic, entry));
        // This append is the real trial: it reads the line before it, and a line it could not
        // recognise would be replaced by one without details.
        Append(Rhombic({20}), "b");
        const JournalMatch match =
            ReadJournalMatch(folder.Path(), IndenterKind::Rhombic, folder.Read("Data/Rhombic.dat"));
        const std::optional<TestParticulars> kept = JournalParticulars(match, 0);
        ASSERT_TRUE(kept.has_value()) << "the first line keeps its details";
        // Half the bound is the least that must survive, as a line that is still too long may have
        // its texts cut further. The next check gives the upper end.
        EXPECT_TRUE(kept->specimen.startsWith(QString(kMaxParticularLength / 2, QChar(0x0416))));
        EXPECT_LE(kept->specimen.size(), kMaxParticularLength);
        EXPECT_EQ(kept->material, QStringLiteral("Сталь"));
        EXPECT_EQ(kept->operatorName, QStringLiteral("petrov"));
        // value() gives an empty text when there is no such entry, so a missing line fails the
        // check below and does not stop the whole run.
        const QString image = Shown().value(0);
        EXPECT_EQ(image.endsWith(QStringLiteral(" …(сокращено)")), c.marked) << image.size();
        EXPECT_EQ(Shown().value(1), QStringLiteral("b"));
        // split() has taken the line feed away; the 1 puts it back, since the limit counts it.
        for (const QByteArray& line : Journal().split('\n'))
            EXPECT_LE(line.size() + 1, kJournalLineLimit);
    }
}

// An append looks only at the journal's last line and size; a journal whose last line is not the
// last record's, or whose size no journal of its records can have, is written anew; a line out of
// step further up stays as it is but is never shown beside a record.
TEST_F(JournalFiles, AnAppendJudgesTheJournalByItsLastLineAndSize) {
    const QByteArray three = Rhombic({10, 20, 30});
    const QByteArray lines = JournalOf(three);
    const QList<QByteArray> line = lines.split('\n');  // a, b, c and an empty rest
    const QByteArray other = Rhombic({99});
    const QByteArray stray = RecordFingerprint(other.constData(), 28);
    const struct {
        const char* what;
        QByteArray journal;
        QStringList shown;
        // What is shown and whether the file is rewritten are separate matters. A last line
        // numbered 7 instead of 3 forces a rewrite, yet c keeps its details because its
        // fingerprint is intact. A foreign line in second place costs b its details and forces
        // nothing.
        bool rewritten;
    } cases[] = {
        {"in step", lines, {"a", "b", "c", "d"}, false},
        {"the last line is another record's",
         line[0] + "\n" + line[1] + "\n" + JournalLine(3, Made("x"), stray),
         {"a", "b", "-", "d"},
         true},
        {"the last line carries another number",
         line[0] + "\n" + line[1] + "\n7" + line[2].mid(1) + "\n",
         {"a", "b", "c", "d"},
         true},
        {"a line further up is another record's",
         line[0] + "\n" + JournalLine(2, Made("x"), stray) + line[2] + "\n",
         {"a", "-", "c", "d"},
         false},
        {"the last line cut short", lines.chopped(4), {"a", "b", "-", "d"}, true},
        {"one line too many", lines + JournalLine(4, Made("x"), stray), {"a", "b", "c", "d"}, true},
        {"a blank line further up",
         line[0] + "\n\n" + line[1] + "\n" + line[2] + "\n",
         {"a", "b", "c", "d"},
         false},
        {"damage further up than three lines can fill",
         line[0] + "\n" + line[1] + "\n" + PastTheBound(3) + line[2] + "\n",
         {"a", "b", "-", "d"},
         true},
        {"shorter than three lines can be",
         "3;;;" + line[2].mid(line[2].lastIndexOf(';') + 1) + "\n",
         {"-", "-", "-", "d"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("Data/Rhombic.dat", three);
        folder.Write("Data/Rhombic.journal.csv", c.journal);
        // While this runs, the database has four records and the journal should still end with the
        // line of the third. That is why an extra line numbered 4 counts as out of step even
        // though a fourth record has just arrived.
        Append(Rhombic({40}), "d");
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3", "4"})) << "line N for record N";
        // If the old bytes still begin the file, the new line was merely added after them; if not,
        // the journal was written anew.
        EXPECT_EQ(Journal().startsWith(c.journal), !c.rewritten);
    }
}

// Lines are kept by their fingerprints wherever they stand; a journal is read no further than its
// records can fill, and what lies beyond is damage that the next rewrite drops.
TEST_F(JournalFiles, ARewriteKeepsEveryLineOfARecordAndDropsTheDamage) {
    const QByteArray four = Rhombic({10, 20, 30, 40});
    const QByteArray lines = JournalOf(four);
    const struct {
        const char* what;
        QByteArray journal;
        QStringList shown;  // before the deletion
        QStringList kept;   // after deleting the second record
    } cases[] = {
        {"the third record's line standing first",
         Line(lines, 2) + Line(lines, 0) + Line(lines, 1) + Line(lines, 3),
         {"a", "b", "c", "d"},
         {"a", "c", "d"}},
        {"a line beyond what four lines can fill",
         Line(lines, 0) + Line(lines, 1) + Line(lines, 2) + PastTheBound(4) + Line(lines, 3),
         {"a", "b", "c", "-"},
         {"a", "c", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("Data/Rhombic.dat", four);
        folder.Write("Data/Rhombic.journal.csv", c.journal);
        EXPECT_EQ(Shown(), c.shown);
        // The two numbers are the first and the last position, counted from 0 and both included,
        // so 1, 1 removes the second record alone.
        ASSERT_EQ(DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 1, 1).outcome,
                  DeleteOutcome::Deleted);
        // The line beyond the bound is not found again by the rewrite: d stays in the database,
        // but its details are gone and it shows "-".
        EXPECT_EQ(Shown(), c.kept);
        EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3"})) << "line N for record N";
        // Three lines of about a hundred bytes fit easily, whereas the padding alone takes five
        // line limits and a byte.
        EXPECT_LT(Journal().size(), 1000) << "the damage is gone";
    }
}

// The journal file is read in pieces of a mebibyte: a line too long to be a journal line, whose
// end looks like the last record's line, stands across the first mark, journal lines across the
// next ones; every record finds its own line.
TEST_F(JournalFiles, ALongJournalIsReadWholeAcrossThePiecesItIsReadIn) {
    // Enough lines of about a hundred bytes for more than two pieces.
    constexpr int kRecords = int(2 * kJournalReadPiece / 90);
    QByteArray database;
    QStringList images;
    for (int r = 0; r < kRecords; ++r) {
        // Lengths run from 10 to about 243. A step of 0.01 is far above the spacing of floats in
        // that range, so no two records are equal and each has a single right line.
        database += Rhombic({10.0f + float(r) * 0.01f});
        images << QString::number(r);
    }
    const auto fingerprint = [&](int r) {
        return RecordFingerprint(database.constData() + r * 28, 28);
    };
    // The run of x is not closed by a feed, so it forms one overlong line with the text after it.
    // A reader that started afresh in its middle would find what looks like a proper line for the
    // last record and show "damage" there.
    const QByteArray damage = QByteArray(kJournalLineLimit + 100, 'x') +
                              JournalLine(kRecords, Made("damage"), fingerprint(kRecords - 1));
    // The run is 100 bytes longer than the line limit and starts the limit and 50 bytes before the
    // first mark, so it ends 50 bytes past the mark. The forged line thus begins in the second
    // piece and its overlong start lies in the first.
    const qsizetype damageAt = kJournalReadPiece - kJournalLineLimit - 50;
    QByteArray journal;
    for (int r = 0; r < kRecords; ++r) {
        journal += JournalLine(r + 1, Made(images[r]), fingerprint(r));
        // Runs once, at the first line that ends within 200 bytes of the chosen spot; lines are
        // shorter than that, so the window cannot be jumped over. The filler and its feed bring
        // the size to exactly damageAt, and adding the damage takes it beyond, which makes the
        // condition false from then on.
        if (journal.size() + 200 > damageAt && journal.size() < damageAt)
            journal += QByteArray(damageAt - journal.size() - 1, 'x') + '\n' + damage;
    }
    // Guards the estimate behind kRecords: were the lines shorter than 90 bytes, the journal might
    // not reach a third piece and the test would prove less than it claims.
    ASSERT_GT(journal.size(), 2 * kJournalReadPiece);
    folder.Write("Data/Rhombic.dat", database);
    folder.Write("Data/Rhombic.journal.csv", journal);
    EXPECT_EQ(Shown(), images);
}

TEST_F(JournalFiles, DeletionsAndClearingTakeTheJournalAlong) {
    folder.Write("Data/Rhombic.dat", QByteArray());
    for (int i = 0; i < 5; ++i) Append(Rhombic({10.0f * (i + 1)}), QString(QChar('a' + i)));

    // Positions 1 to 2 are b and c, the last one included; a, d and e remain and are numbered
    // afresh.
    ASSERT_EQ(DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 1, 2).outcome,
              DeleteOutcome::Deleted);
    EXPECT_EQ(Shown(), (QStringList{"a", "d", "e"}));
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3"})) << "line N describes record N";
    EXPECT_EQ(
        AlignJournal(IndenterKind::Rhombic, folder.Read("Data/Rhombic.dat"), Journal()).size(), 3u);

    // Three records are left, so 0 to 2 takes them all. With an empty database the journal file is
    // removed and not left behind empty.
    ASSERT_EQ(DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 0, 2).outcome,
              DeleteOutcome::Deleted);
    EXPECT_FALSE(QFile::exists(folder.File("Data/Rhombic.journal.csv")));

    // A journal has to exist again before clearing can be shown to remove it.
    for (int i = 0; i < 2; ++i) Append(Rhombic({10.0f * (i + 1)}), "x");
    ASSERT_TRUE(ClearDatabase(folder.Path(), IndenterKind::Rhombic));
    EXPECT_FALSE(QFile::exists(folder.File("Data/Rhombic.journal.csv")));
}

TEST_F(JournalFiles, AJournalThatCannotBeRewrittenNeverShowsALineBesideTheWrongRecord) {
    folder.Write("Data/Rhombic.dat", QByteArray());
    for (int i = 0; i < 4; ++i) Append(Rhombic({10.0f * (i + 1)}), QString(QChar('a' + i)));
    const QByteArray before = Journal();
    DeleteResult result;
    {
        // The failure lasts for this block and strikes the journal but not the database, so the
        // deletion itself goes through and the error is reported beside a successful outcome.
        FailingDisk disk("journal");
        result = DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 1, 1);
    }
    EXPECT_EQ(result.outcome, DeleteOutcome::Deleted) << "the database is the truth";
    EXPECT_TRUE(result.journalError.contains("Rhombic.journal.csv"));
    EXPECT_TRUE(result.journalError.contains("Недостаточно места на диске"));
    EXPECT_EQ(Journal(), before);
    EXPECT_EQ(Shown(), (QStringList{"a", "c", "d"}));
    // The last line belongs to d but still says 4, while d has become record 3. That mismatch
    // makes this append write the journal anew.
    Append(Rhombic({50}), "e");
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3", "4"})) << "the next append puts it in step";
    EXPECT_EQ(Shown(), (QStringList{"a", "c", "d", "e"}));
}

TEST_F(JournalFiles, OpeningAnArchiveKeepsTheDatabaseItReplacesAndTheLinesOfRecordsItHolds) {
    folder.Write("Data/Rhombic.dat", QByteArray());
    for (int i = 0; i < 3; ++i) Append(Rhombic({10.0f * (i + 1)}), QString(QChar('a' + i)));
    const QByteArray three = folder.Read("Data/Rhombic.dat");
    const QString archive = folder.File("другой.pvq");
    // The archive holds the second and third records of the database and one it has never seen, so
    // two of its three records have lines to be found.
    folder.Write("другой.pvq", EncodeArchive(IndenterKind::Rhombic, three.mid(28) + Rhombic({70})));

    QString archiveFolder = folder.File("Archives");
    ArchiveCounters counters;
    ScriptedFileChooser chooser;
    chooser.answers.push_back(Chosen({archive}));
    const ArchiveSession session{folder.Path(), archiveFolder, counters, chooser};
    // The time is passed in so that the name of the automatic archive, which contains it, can be
    // checked.
    const ArchiveResult result =
        LoadArchive(session, QDateTime(QDate(2026, 12, 16), QTime(11, 0, 0)));
    ASSERT_EQ(result.outcome, ArchiveOutcome::Done);
    EXPECT_TRUE(result.autoArchive.endsWith("Archives/Автосохранение Hr 2026-12-16 11-00-00.pvq"));
    // Three records of 28 bytes and 8 bytes besides make 92: the replaced database was saved
    // whole, including record a, which the opened archive lacks.
    EXPECT_EQ(QFile(result.autoArchive).size(), 8 + 3 * 28);
    EXPECT_EQ(Shown(), (QStringList{"b", "c", "-"}));
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3"}));
}

TEST_F(JournalFiles, AnArchiveIsNotOpenedOverRecordsThatCannotBeKept) {
    const QByteArray mine = Rhombic({10, 20});
    folder.Write("Data/Rhombic.dat", mine);
    folder.Write("a.pvq", EncodeArchive(IndenterKind::Rhombic, Rhombic({70})));
    folder.Write("Data/Quadratic.dat", QByteArray());  // empty: nothing to keep
    folder.Write("q.pvq", EncodeArchive(IndenterKind::Quadratic, QByteArray(60, '\0')));
    QString archiveFolder = folder.File("Archives");
    ArchiveCounters counters;
    ScriptedFileChooser chooser;
    // LoadArchive takes one answer per call, in this order: first the archive that must be
    // refused, then the one that may be opened.
    chooser.answers.push_back(Chosen({folder.File("a.pvq")}));
    chooser.answers.push_back(Chosen({folder.File("q.pvq")}));
    const ArchiveSession session{folder.Path(), archiveFolder, counters, chooser};
    {
        FailingDisk disk("Archives");
        const ArchiveResult refused = LoadArchive(session);
        EXPECT_EQ(refused.outcome, ArchiveOutcome::Failed);
        EXPECT_TRUE(refused.message.startsWith("Архив не открыт")) << refused.message.toStdString();
        EXPECT_TRUE(refused.message.endsWith("Недостаточно места на диске"));
        // The records already there have to be saved before they are replaced. As that save fails,
        // the database must keep its old bytes.
        EXPECT_EQ(folder.Read("Data/Rhombic.dat"), mine);
        // The disk still fails in the same way, but the Quadratic database is empty, so no
        // automatic archive is needed and its path stays blank.
        const ArchiveResult opened = LoadArchive(session);
        EXPECT_EQ(opened.outcome, ArchiveOutcome::Done);
        EXPECT_TRUE(opened.autoArchive.isEmpty());
    }
}
