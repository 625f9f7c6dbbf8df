/*
 * Checks that a measurement database can be saved to an archive file and loaded back unchanged,
 * and that files which do not fit are refused. Each test puts files into a temporary application
 * folder, queues the file chooser's answers, calls SaveArchive or LoadArchive and compares the
 * outcome and the bytes on disk. An archive is an eight-byte header, carrying a method code,
 * followed by whole raw records. The chosen folder and the name counters live in the fixture, so
 * within one test each call starts from what the previous calls left.
 */
#include "archive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "records.h"
#include "scripted.h"
#include "tempappfolder.h"

namespace {

// Records whose every byte differs, reserved bytes included: copied, never re-encoded.
QByteArray Patterned(int bytes, int seed) {
    QByteArray b(bytes, '\0');
    // 37 is odd, so it shares no factor with 256 and the bytes repeat only after 256 positions.
    // The seed shifts the start: seed 1 gives 16, 53, 90. Different seeds thus make databases that
    // cannot be mistaken for each other.
    for (int i = 0; i < bytes; ++i) b[i] = static_cast<char>((i * 37 + seed * 11 + 5) & 0xFF);
    return b;
}

// The length 4 is given explicitly because the fourth byte is a zero, at which a plain C string
// would end. The code follows as four bytes with the lowest first, so "02000000" stands for 2.
QByteArray Header(const char* codeHex) {
    return QByteArray("HRD\0", 4) + QByteArray::fromHex(codeHex);
}

class Archives : public ::testing::Test {
  protected:
    // A new session is made for each call, but changes to the folder and the counters arrive in
    // the fixture's members, which is how the tests observe them.
    ArchiveSession Session() { return {app.Path(), archiveFolder, counters, chooser}; }
    QString DatabasePath(IndenterKind kind) const { return app.File(DatabaseName(kind)); }

    TempAppFolder app;
    // Must stay below app, whose File is called to initialise it.
    QString archiveFolder = app.File("Archives");
    ArchiveCounters counters;
    ScriptedFileChooser chooser;
    // A fixed date, so the proposed names do not depend on the day the tests run.
    const QDate today{2024, 3, 5};
};

}  // namespace

TEST_F(Archives, SavingAndOpeningRestoresTheDatabaseByteForByte) {
    QDir().mkpath(app.File("Archives"));
    const struct {
        int toolMode;
        IndenterKind kind;
        int records;
        const char* codeHex;
        const char* title;
    } methods[] = {
        {1, IndenterKind::Quadratic, 3, "01000000",
         "Четырёхгранная пирамида с квадратным основанием"},
        {2, IndenterKind::Triangular, 3, "02000000",
         "Трёхгранная пирамида с основанием в виде правильного треугольника"},
        {3, IndenterKind::Rhombic, 5, "03000000",
         "Четырёхгранная пирамида с ромбическим основанием"},
        {4, IndenterKind::BiCylindric, 1, "04000000", "Бицилиндрический наконечник"},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(m.toolMode);
        const int size = RecordSize(m.kind);
        // For the quadratic method a record is 60 bytes: 180 bytes of whole records plus 59 stray
        // ones are written as the database, and the archive must hold 8 + 180 bytes.
        const QByteArray records = Patterned(m.records * size, m.toolMode);
        // A partial record left by an interrupted write stays out of the archive.
        app.Write(DatabaseName(m.kind), records + QByteArray(size - 1, '\x7f'));
        const QString path = app.File(QStringLiteral("Archives/m%1.pvq").arg(m.toolMode));

        chooser.answers.push_back(Chosen({path}));
        const ArchiveResult saved = SaveArchive(Session(), m.toolMode, today);
        ASSERT_EQ(saved.outcome, ArchiveOutcome::Done);
        EXPECT_EQ(app.Read(QStringLiteral("Archives/m%1.pvq").arg(m.toolMode)),
                  Header(m.codeHex) + records);

        // Seven records of another pattern replace the database, so loading has to change the
        // contents and also shorten the file; a tail left from the longer one would fail the
        // comparison.
        app.Write(DatabaseName(m.kind), Patterned(7 * size, 99));  // measured on after saving
        chooser.answers.push_back(Chosen({path}));
        const ArchiveResult opened = LoadArchive(Session());
        ASSERT_EQ(opened.outcome, ArchiveOutcome::Done);
        EXPECT_EQ(opened.kind, m.kind);
        EXPECT_EQ(opened.title, QString::fromUtf8(m.title));
        EXPECT_EQ(app.Read(DatabaseName(m.kind)), records);
    }
}

TEST_F(Archives, DefaultNamesCountPerMethod) {
    for (int i = 0; i < 2; ++i) {
        // An empty answer stands for a cancelled chooser.
        chooser.answers.push_back({});  // cancelled: the counter has moved on all the same
        EXPECT_EQ(SaveArchive(Session(), 3, today).outcome, ArchiveOutcome::Cancelled);
    }
    // The outcome is not checked, as this call serves to record the name proposed for another
    // method and date.
    SaveArchive(Session(), 1, QDate(2025, 12, 31));
    ASSERT_EQ(chooser.requests.size(), 3);
    // The start path passed to the chooser ends in the proposed name; the part before it is the
    // archive folder, checked further down.
    const auto proposed = [&](int i) {
        return QFileInfo(chooser.requests[i].startFolder).fileName();
    };
    EXPECT_EQ(proposed(0), "Hr 2024-3-5 (1)");
    EXPECT_EQ(proposed(1), "Hr 2024-3-5 (2)");
    EXPECT_EQ(proposed(2), "Hq 2025-12-31 (1)");
    // One counter per method, starting at 1, in the order of tool modes 1 to 4. Two saves in mode
    // 3 take the third slot from 1 to 3, and one in mode 1 takes the first slot to 2.
    EXPECT_EQ(counters.next, (std::array<int, 4>{2, 1, 3, 1}));

    EXPECT_EQ(chooser.requests[0].title, "Сохранить архив");
    EXPECT_EQ(chooser.requests[0].filter, "Микротвёрдость (*.pvq)|*.pvq");
    EXPECT_EQ(QFileInfo(chooser.requests[0].startFolder).absolutePath(), app.File("Archives"));

    // The number is passed in directly here, so no counter is involved. Month and day carry no
    // leading zero.
    EXPECT_EQ(DefaultArchiveName(IndenterKind::Triangular, today, 12), "Ht 2024-3-5 (12)");
    EXPECT_EQ(DefaultArchiveName(IndenterKind::BiCylindric, today, 1), "Hb 2024-3-5 (1)");
}

TEST_F(Archives, PointerLineAndBrinellSaveNothing) {
    // A Brinell database does exist, so the refusal of mode 5 comes from the method and not from a
    // missing file.
    app.Write(DatabaseName(IndenterKind::Brinell), Patterned(40, 1));
    for (int toolMode : {-1, 0, 5}) {
        EXPECT_EQ(SaveArchive(Session(), toolMode, today).outcome, ArchiveOutcome::NoMethod)
            << toolMode;
    }
    EXPECT_TRUE(chooser.requests.isEmpty()) << "no dialog shown";
    EXPECT_EQ(counters.next, (std::array<int, 4>{1, 1, 1, 1}));
}

TEST_F(Archives, SavingFollowsTheChosenFolderAndName) {
    const QString other = app.File("Elsewhere");
    QDir().mkpath(other);
    app.Write(DatabaseName(IndenterKind::Rhombic), Patterned(28, 3));

    chooser.answers.push_back(Chosen({other + "/Hr 2024-3-5 (1)"}));
    const ArchiveResult saved = SaveArchive(Session(), 3, today);
    EXPECT_EQ(saved.outcome, ArchiveOutcome::Done);
    EXPECT_EQ(saved.path, other + "/Hr 2024-3-5 (1).pvq") << "the extension is added";
    EXPECT_TRUE(QFile::exists(saved.path));
    // Saving elsewhere moves the archive folder, and the second request below has to start there.
    EXPECT_EQ(archiveFolder, other);

    // An existing archive is replaced without asking; the name keeps an extension typed in any
    // case.
    app.Write("Elsewhere/old.PVQ", QByteArray(500, 'x'));
    chooser.answers.push_back(Chosen({other + "/old.PVQ"}));
    EXPECT_EQ(SaveArchive(Session(), 3, today).outcome, ArchiveOutcome::Done);
    // The new archive is 8 + 28 = 36 bytes, with nothing left of the 500 bytes that were there
    // before.
    EXPECT_EQ(app.Read("Elsewhere/old.PVQ"), Header("03000000") + Patterned(28, 3));
    EXPECT_EQ(QFileInfo(chooser.requests[1].startFolder).absolutePath(), other);
}

TEST_F(Archives, NoDatabaseNoArchive) {
    chooser.answers.push_back(Chosen({app.File("Archives/empty.pvq")}));
    // No database was written for this method. A name has been chosen, yet no file may appear
    // under it, not even one with just a header.
    EXPECT_EQ(SaveArchive(Session(), 2, today).outcome, ArchiveOutcome::NoDatabase);
    EXPECT_FALSE(QFile::exists(app.File("Archives/empty.pvq")));
}

TEST_F(Archives, FilesThatAreNotArchivesOfADiamondMethodAreIgnored) {
    const QByteArray database = Patterned(60, 4);
    // Each case spoils one thing: the zero after the letters, the letters themselves, a code
    // outside 1 to 4, or the length, which has to reach the eight bytes of the header.
    const struct {
        const char* what;
        QByteArray bytes;
    } files[] = {
        {"HRD followed by another character",
         QByteArray("HRDX", 4) + QByteArray::fromHex("01000000") + database},
        {"another text", QByteArray("HRE\0", 4) + QByteArray::fromHex("01000000") + database},
        {"the Brinell code", Header("05000000") + Patterned(40, 1)},
        {"code 0", Header("00000000") + database},
        {"a negative code", Header("ffffffff") + database},
        {"shorter than the header", QByteArray("HRD\0\1", 5)},
        {"empty", QByteArray()},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        // Written again for each case, so a database damaged by one case cannot affect the next.
        app.Write(DatabaseName(IndenterKind::Quadratic), database);
        app.Write("Archives/odd.pvq", f.bytes);
        chooser.answers.push_back(Chosen({app.File("Archives/odd.pvq")}));
        const ArchiveResult r = LoadArchive(Session());
        EXPECT_EQ(r.outcome, ArchiveOutcome::NotArchive);
        // A file that is no archive is passed over without a text, whereas a Failed outcome
        // carries a message.
        EXPECT_TRUE(r.message.isEmpty());
        EXPECT_EQ(app.Read(DatabaseName(IndenterKind::Quadratic)), database);
        // The Brinell case carries 40 bytes after its header; they must not end up as a Brinell
        // database.
        EXPECT_FALSE(QFile::exists(DatabasePath(IndenterKind::Brinell)));
    }
}

TEST_F(Archives, OpeningTakesWholeRecordsAndReplacesTheDatabase) {
    // 8 + 3 x 48 bytes of code 2, and a trailing partial record.
    const QByteArray records = Patterned(3 * 48, 8);
    app.Write("Archives/tri.pvq", Header("02000000") + records + "abc");
    // The ten records already there, 480 bytes, must give way to the three whole ones from the
    // archive, 144 bytes; the three letters after them are dropped.
    app.Write(DatabaseName(IndenterKind::Triangular), Patterned(10 * 48, 2));
    chooser.answers.push_back(Chosen({app.File("Archives/tri.pvq")}));
    const ArchiveResult r = LoadArchive(Session());
    EXPECT_EQ(r.outcome, ArchiveOutcome::Done);
    EXPECT_EQ(r.kind, IndenterKind::Triangular);
    EXPECT_EQ(app.Read(DatabaseName(IndenterKind::Triangular)), records);

    // A header alone makes an empty database.
    app.Write("Archives/none.pvq", Header("01000000"));
    chooser.answers.push_back(Chosen({app.File("Archives/none.pvq")}));
    EXPECT_EQ(LoadArchive(Session()).outcome, ArchiveOutcome::Done);
    EXPECT_TRUE(QFile::exists(DatabasePath(IndenterKind::Quadratic)));
    // Zero records is a valid archive: the database file is created, but with no content.
    EXPECT_EQ(QFileInfo(DatabasePath(IndenterKind::Quadratic)).size(), 0);

    EXPECT_EQ(chooser.requests[0].title, "Открыть архив");
    EXPECT_EQ(chooser.requests[0].filter, "Микротвёрдость (*.pvq)|*.pvq");
    EXPECT_EQ(chooser.requests[0].startFolder, app.File("Archives"));
    // The chooser is asked for a single file.
    EXPECT_FALSE(chooser.multiple[0]);
}

TEST_F(Archives, OpeningFollowsTheChosenFolderAndCancelChangesNothing) {
    chooser.answers.push_back({});
    EXPECT_EQ(LoadArchive(Session()).outcome, ArchiveOutcome::Cancelled);
    // Cancelling leaves the folder alone; the successful load below moves it to the folder of the
    // opened file.
    EXPECT_EQ(archiveFolder, app.File("Archives"));

    app.Write("Old/a.pvq", Header("04000000") + Patterned(28, 1));
    chooser.answers.push_back(Chosen({app.File("Old/a.pvq")}));
    EXPECT_EQ(LoadArchive(Session()).outcome, ArchiveOutcome::Done);
    EXPECT_EQ(archiveFolder, app.File("Old"));
}

TEST_F(Archives, FilesThatCannotBeWrittenOrReadAreReported) {
    // A folder where the database file should be: it cannot be replaced.
    QDir().mkpath(DatabasePath(IndenterKind::Rhombic));
    app.Write("Archives/r.pvq", Header("03000000") + Patterned(28, 1));
    chooser.answers.push_back(Chosen({app.File("Archives/r.pvq")}));
    const ArchiveResult load = LoadArchive(Session());
    EXPECT_EQ(load.outcome, ArchiveOutcome::Failed);
    // The message is built from the action that failed, the path in the platform's notation and,
    // on a second line, the reason.
    EXPECT_EQ(load.message, "Не удалось записать файл " +
                                QDir::toNativeSeparators(DatabasePath(IndenterKind::Rhombic)) +
                                "\nВместо файла находится папка");

    chooser.answers.push_back(Chosen({app.File("Archives/missing.pvq")}));
    const ArchiveResult missing = LoadArchive(Session());
    EXPECT_EQ(missing.outcome, ArchiveOutcome::Failed);
    // Just the beginning is compared, so the reason after the path is left open here.
    EXPECT_TRUE(missing.message.startsWith(
        "Не удалось открыть архив " + QDir::toNativeSeparators(app.File("Archives/missing.pvq"))));

    // One whole record, so there is something to save and the failure can only come from the
    // target path.
    app.Write(DatabaseName(IndenterKind::Quadratic), Patterned(60, 1));
    // The parent folder does not exist, and the expected failure shows that saving does not create
    // it.
    const QString nowhere = app.File("No such folder/q.pvq");
    chooser.answers.push_back(Chosen({nowhere}));
    const ArchiveResult save = SaveArchive(Session(), 1, today);
    EXPECT_EQ(save.outcome, ArchiveOutcome::Failed);
    EXPECT_EQ(save.message, "Не удалось записать архив " + QDir::toNativeSeparators(nowhere) +
                                "\nФайл или папка не найдены");
}
