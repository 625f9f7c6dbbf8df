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
    QByteArray bytes;
    for (float length : lengths) bytes += Encode(LengthRecord{length, 1000.0f / length});
    return bytes;
}

JournalEntry Made(const QString& image, int minute = 0) {
    JournalEntry entry;
    entry.madeAt = QDateTime(QDate(2026, 12, 16), QTime(10, minute, 5));
    entry.loadKgf = 0.2;
    entry.scaleName = QStringLiteral("Объектив 40x; новый");
    entry.umPerPixel = 0.3125f;
    entry.imageFile = image;
    entry.tool = JournalToolName(IndenterKind::Rhombic);
    return entry;
}

// The image file of each record as the journal shows it; "-" where it has no line.
QStringList Images(const std::vector<std::optional<JournalFields>>& aligned) {
    QStringList images;
    for (const auto& fields : aligned) images << (fields ? fields->at(4) : QStringLiteral("-"));
    return images;
}

// A journal written by appending these records one by one, each with its image "a", "b", ...
QByteArray JournalOf(const QByteArray& database) {
    QByteArray journal;
    for (int r = 0; r < database.size() / LengthRecord::kSize; ++r)
        journal += JournalLine(r + 1, Made(QString(QChar('a' + r))),
                               RecordFingerprint(database.constData() + r * 28, 28));
    return journal;
}

}  // namespace

TEST(Journal, ALineIsShownOnlyBesideTheRecordItWasWrittenFor) {
    const QByteArray five = Rhombic({10, 20, 30, 40, 50});
    const QByteArray journal = JournalOf(five);
    const struct {
        const char* what;
        QByteArray database;
        QByteArray journal;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Images(AlignJournal(IndenterKind::Rhombic, c.database, c.journal)), c.images);
    }
}

TEST(Journal, IdenticalRecordsKeepTheirOwnLinesInOrder) {
    const QByteArray same = Rhombic({25, 25, 25});
    EXPECT_EQ(Images(AlignJournal(IndenterKind::Rhombic, same, JournalOf(same))),
              (QStringList{"a", "b", "c"}));
}

TEST(Journal, FieldsWithSemicolonsQuotesAndLineBreaksStayOneLine) {
    JournalEntry entry = Made(QStringLiteral("/снимки/образец \"А\";\n2.bmp"));
    const QByteArray record = Rhombic({10});
    const QByteArray line = JournalLine(1, entry, RecordFingerprint(record.constData(), 28));
    EXPECT_EQ(line.count('\n'), 1);
    const auto aligned = AlignJournal(IndenterKind::Rhombic, record, line);
    ASSERT_TRUE(aligned[0]);
    EXPECT_EQ(*aligned[0], (QStringList{"16.12.2026 10:00:05", "0,200", "Объектив 40x; новый",
                                        "0,3125", "/снимки/образец \"А\"; 2.bmp", "отрезок", ""}));
}

class JournalFiles : public ::testing::Test {
  protected:
    void Append(const QByteArray& record, const QString& image) {
        const QString db = folder.File("Data/Rhombic.dat");
        ASSERT_TRUE(AppendRecord(db, record, 28));
        ASSERT_TRUE(JournalAppended(folder.Path(), IndenterKind::Rhombic,
                                    folder.Read("Data/Rhombic.dat"), Made(image)));
    }
    QStringList Shown() {
        return Images(
            ReadJournal(folder.Path(), IndenterKind::Rhombic, folder.Read("Data/Rhombic.dat")));
    }
    QByteArray Journal() { return folder.Read("Data/Rhombic.journal.csv"); }
    // The numbers at the start of the journal's lines.
    QStringList Numbers() {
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
    const QByteArray two = Journal();
    Append(Rhombic({30}), "c");
    EXPECT_TRUE(Journal().startsWith(two)) << "the lines before stay as they were";
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3"}));

    // Records stored while no journal was kept, then a line left by an append that failed.
    QFile db(folder.File("Data/Rhombic.dat"));
    ASSERT_TRUE(db.open(QIODevice::Append));
    db.write(Rhombic({40, 50}));
    db.close();
    folder.Write(
        "Data/Rhombic.journal.csv",
        Journal() + JournalLine(6, Made("lost"), RecordFingerprint(Rhombic({99}).constData(), 28)));
    Append(Rhombic({60}), "f");
    EXPECT_EQ(Shown(), (QStringList{"a", "b", "c", "-", "-", "f"}));
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3", "4", "5", "6"})) << "line N for record N";
}

// An append looks only at the journal's line count and last line; a journal whose lines are one
// per record but whose last line is not the last record's is written anew, and a stray line
// further up stays as it is but is never shown beside a record.
TEST_F(JournalFiles, AnAppendJudgesTheJournalByItsCountAndLastLine) {
    const QByteArray three = Rhombic({10, 20, 30});
    const QByteArray lines = JournalOf(three);
    const QList<QByteArray> line = lines.split('\n');  // a, b, c and an empty rest
    const QByteArray other = Rhombic({99});
    const QByteArray stray = RecordFingerprint(other.constData(), 28);
    const struct {
        const char* what;
        QByteArray journal;
        QStringList shown;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("Data/Rhombic.dat", three);
        folder.Write("Data/Rhombic.journal.csv", c.journal);
        Append(Rhombic({40}), "d");
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3", "4"})) << "line N for record N";
        EXPECT_EQ(Journal().startsWith(c.journal), !c.rewritten);
    }
}

TEST_F(JournalFiles, DeletionsAndClearingTakeTheJournalAlong) {
    folder.Write("Data/Rhombic.dat", QByteArray());
    for (int i = 0; i < 5; ++i) Append(Rhombic({10.0f * (i + 1)}), QString(QChar('a' + i)));

    ASSERT_EQ(DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 1, 2).outcome,
              DeleteOutcome::Deleted);
    EXPECT_EQ(Shown(), (QStringList{"a", "d", "e"}));
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3"})) << "line N describes record N";
    EXPECT_EQ(
        AlignJournal(IndenterKind::Rhombic, folder.Read("Data/Rhombic.dat"), Journal()).size(), 3u);

    ASSERT_EQ(DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 0, 2).outcome,
              DeleteOutcome::Deleted);
    EXPECT_FALSE(QFile::exists(folder.File("Data/Rhombic.journal.csv")));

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
        FailingDisk disk("journal");
        result = DeleteMeasurements(folder.Path(), IndenterKind::Rhombic, 1, 1);
    }
    EXPECT_EQ(result.outcome, DeleteOutcome::Deleted) << "the database is the truth";
    EXPECT_TRUE(result.journalError.contains("Rhombic.journal.csv"));
    EXPECT_TRUE(result.journalError.contains("Недостаточно места на диске"));
    EXPECT_EQ(Journal(), before);
    EXPECT_EQ(Shown(), (QStringList{"a", "c", "d"}));
    Append(Rhombic({50}), "e");
    EXPECT_EQ(Numbers(), (QStringList{"1", "2", "3", "4"})) << "the next append puts it in step";
    EXPECT_EQ(Shown(), (QStringList{"a", "c", "d", "e"}));
}

TEST_F(JournalFiles, OpeningAnArchiveKeepsTheDatabaseItReplacesAndTheLinesOfRecordsItHolds) {
    folder.Write("Data/Rhombic.dat", QByteArray());
    for (int i = 0; i < 3; ++i) Append(Rhombic({10.0f * (i + 1)}), QString(QChar('a' + i)));
    const QByteArray three = folder.Read("Data/Rhombic.dat");
    const QString archive = folder.File("другой.pvq");
    folder.Write("другой.pvq", EncodeArchive(IndenterKind::Rhombic, three.mid(28) + Rhombic({70})));

    QString archiveFolder = folder.File("Archives");
    ArchiveCounters counters;
    ScriptedFileChooser chooser;
    chooser.answers.push_back(Chosen({archive}));
    const ArchiveSession session{folder.Path(), archiveFolder, counters, chooser};
    const ArchiveResult result =
        LoadArchive(session, QDateTime(QDate(2026, 12, 16), QTime(11, 0, 0)));
    ASSERT_EQ(result.outcome, ArchiveOutcome::Done);
    EXPECT_TRUE(result.autoArchive.endsWith("Archives/Автосохранение Hr 2026-12-16 11-00-00.pvq"));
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
    chooser.answers.push_back(Chosen({folder.File("a.pvq")}));
    chooser.answers.push_back(Chosen({folder.File("q.pvq")}));
    const ArchiveSession session{folder.Path(), archiveFolder, counters, chooser};
    {
        FailingDisk disk("Archives");
        const ArchiveResult refused = LoadArchive(session);
        EXPECT_EQ(refused.outcome, ArchiveOutcome::Failed);
        EXPECT_TRUE(refused.message.startsWith("Архив не открыт")) << refused.message.toStdString();
        EXPECT_TRUE(refused.message.endsWith("Недостаточно места на диске"));
        EXPECT_EQ(folder.Read("Data/Rhombic.dat"), mine);
        const ArchiveResult opened = LoadArchive(session);
        EXPECT_EQ(opened.outcome, ArchiveOutcome::Done);
        EXPECT_TRUE(opened.autoArchive.isEmpty());
    }
}
