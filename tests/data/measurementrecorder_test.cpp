/*
 * Checks that the recorder stores a measurement in the database of its method, adds the journal
 * line and then tells its listeners. The first test follows four measurements through three
 * databases, and its listeners write what they see into one shared list, which fixes both the
 * content and the order of the calls. The second shows that a measurement that cannot be stored
 * leaves no files and reaches no listener.
 */
#include "measurementrecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tempappfolder.h"

namespace {

// The image is the one thing that varies, so it identifies a measurement both in the listeners'
// list and in the journal.
JournalEntry Made(const QString& image) {
    JournalEntry entry;
    entry.madeAt = QDateTime(QDate(2027, 1, 5), QTime(10, 0, 5));
    entry.loadKgf = 0.2;
    entry.scaleName = QStringLiteral("Объектив 40x");
    entry.umPerPixel = 0.3125f;
    entry.imageFile = image;
    entry.tool = QStringLiteral("линия");
    return entry;
}

}  // namespace

TEST(MeasurementRecorder, StoresInTheMethodsDatabaseWithItsLineAndThenTellsTheListeners) {
    TempAppFolder app;
    QDir().mkpath(app.File("Data"));
    MeasurementRecorder recorder(app.Path());
    QStringList told;
    // Listeners are told in the order they were added, so each measurement leaves a "lab" entry
    // followed by a "page" entry. Both write to a local list by reference, which must still exist
    // whenever Record is called.
    recorder.AddListener([&](IndenterKind kind, const QByteArray& record,
                             const JournalEntry& made) {
        told
            << QStringLiteral("lab %1 %2 %3").arg(int(kind)).arg(record.size()).arg(made.imageFile);
    });
    recorder.AddListener([&](IndenterKind kind, const QByteArray&, const JournalEntry&) {
        // Told after the record is in: the page reads it.
        told << QStringLiteral("page %1 %2")
                    .arg(int(kind))
                    .arg(QFile(app.File(DatabaseName(kind))).size());
    });
    const LengthRecord rhombic{100, 1287.3f};
    const LengthRecord bicylindric{50, 4168};
    const BrinellRecord brinell{4, 228.8f, 10, -3};
    EXPECT_TRUE(recorder.Record(IndenterKind::Rhombic, Encode(rhombic), Made("a")).stored);
    EXPECT_TRUE(recorder.Record(IndenterKind::BiCylindric, Encode(bicylindric), Made("b")).stored);
    EXPECT_TRUE(recorder.Record(IndenterKind::Rhombic, Encode(rhombic), Made("c")).stored);
    EXPECT_TRUE(recorder.Record(IndenterKind::Brinell, Encode(brinell), Made("d")).stored);
    EXPECT_EQ(app.Read("Data/Rhombic.dat"), Encode(rhombic) + Encode(rhombic));
    EXPECT_EQ(app.Read("Data/BiCylindric.dat"), Encode(bicylindric));
    EXPECT_EQ(app.Read("Data/Brinell.dat"), Encode(brinell));
    // The page entries give the size of the database file at the time of the call: 28 after the
    // first Rhombic record and 56 after the second. A listener told before storing would have seen
    // 28 for the second.
    EXPECT_EQ(told, (QStringList{"lab 3 28 a", "page 3 28", "lab 4 28 b", "page 4 28", "lab 3 28 c",
                                 "page 3 56", "lab 5 20 d", "page 5 20"}));
    const auto lines = ReadJournal(app.Path(), IndenterKind::Rhombic, app.Read("Data/Rhombic.dat"));
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(lines[1].has_value());
    // Both Rhombic records have the same bytes and the same fingerprint, so the order of the lines
    // decides, and the second record must get c and not a.
    EXPECT_EQ(lines[1]->at(4), QStringLiteral("c"));
}

TEST(MeasurementRecorder, AFailedAppendNamesTheFileStoresNothingAndTellsNobody) {
    TempAppFolder app;
    // A folder with the database's name cannot be opened as a file, which makes the append fail
    // without any simulated disk.
    QDir().mkpath(app.File("Data/Quadratic.dat"));  // a folder where the database should be
    MeasurementRecorder recorder(app.Path());
    int told = 0;
    recorder.AddListener([&](IndenterKind, const QByteArray&, const JournalEntry&) { ++told; });
    const MeasurementRecorder::Outcome r =
        recorder.Record(IndenterKind::Quadratic, Encode(QuadraticRecord{}), Made("a"));
    EXPECT_FALSE(r.stored);
    // The message shows the path with the platform's own separators, so the expected path is
    // converted before the search.
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(app.File("Data/Quadratic.dat"))))
        << r.error.toStdString();

    // Bytes of a Quadratic record do not fit the Triangular database. The refusal has to come
    // before a file is opened for writing, since opening would already create it, and neither file
    // may exist afterwards.
    const MeasurementRecorder::Outcome mismatched =
        recorder.Record(IndenterKind::Triangular, Encode(QuadraticRecord{}), Made("a"));
    EXPECT_FALSE(mismatched.stored);
    EXPECT_FALSE(QFile::exists(app.File("Data/Triangular.dat")));
    EXPECT_FALSE(QFile::exists(app.File("Data/Triangular.journal.csv")));
    // Counts over both attempts, so neither failure may reach the listener.
    EXPECT_EQ(told, 0);
}
