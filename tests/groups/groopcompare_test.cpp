/*
 * Checks that a collection of hardness point groups keeps its limits and that groups survive being
 * saved to a binary file and loaded back. Groups enter through AddGroup, which computes radii, or
 * through LoadGroupFile, which keeps the stored ones; SaveGroupFile writes a single slot. Results
 * are read by slot index, so the order of adds and loads decides what each index holds. File calls
 * return a status and, for some failures, a message for the user. Damaged and overwritten files
 * live in a temporary folder, apart from the fixtures.
 */
#include "groopcompare.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

#include "diskfull.h"
#include "qtprinters.h"
#include "tempappfolder.h"

namespace {

QString FixturePath(const char* name) { return QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name; }

QByteArray Fixture(const char* name) {
    QFile file(FixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The braces give hardness, x, y and radius in that order. The radius starts at -1, which no
// computed distance can be, so a test can tell whether AddGroup filled it in.
GroupPoint At(float x, float hv, float y = 0) { return {hv, x, y, -1.0f}; }

// Compares floats exactly, because a file must return the values unchanged; a NaN would make even
// identical lists differ. The size check keeps b[i] in range.
bool SamePoints(const std::vector<GroupPoint>& a, const std::vector<GroupPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].HardnessValue != b[i].HardnessValue || a[i].PositionX != b[i].PositionX ||
            a[i].PositionY != b[i].PositionY || a[i].Radius != b[i].Radius)
            return false;
    return true;
}

// The group of group25.phg: 25 points 100 µm apart.
std::vector<GroupPoint> SteelProfile() {
    std::vector<GroupPoint> points;
    // Hardness falls by 10 per point, from 500.5 at 0 µm to 500.5 - 240 = 260.5 at 2400 µm.
    for (int i = 0; i < 25; ++i) points.push_back(At(100.0f * i, 500.5f - 10.0f * i));
    return points;
}

}  // namespace

TEST(GroopCompare, AddGroupCopiesThePointsAndComputesTheirRadii) {
    std::vector<GroupPoint> points = {At(0, 200), At(100, 210), At(200, 220), At(30, 1, 40),
                                      At(-3, 1, -4),
                                      // x² alone overflows a float: the radius needs more range
                                      At(3e20f, 1, 4e20f)};
    GroopCompare groups;
    ASSERT_EQ(groups.AddGroup(points, QStringLiteral("Сталь"), true),
              GroopCompare::AddResult::Added);
    points[0].HardnessValue = 999;  // the collection keeps its own copy

    const GroupRecord& g = groups.Group(0);
    EXPECT_EQ(g.Name, "Сталь");
    EXPECT_TRUE(g.IsReference);
    ASSERT_EQ(g.PointCount(), 6);
    EXPECT_EQ(g.Points[0].HardnessValue, 200.0f);
    // Radii are distances from the origin: (30, 40) gives 50 and the negative pair (-3, -4) gives
    // 5. The last, 5e20, fits a float although its squares do not.
    const float radii[] = {0, 100, 200, 50, 5, 5e20f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(g.Points[i].Radius, radii[i]) << "point " << i;
}

// The default name is the group count plus one. A ninth name is still offered when eight groups
// are held, so getting a name does not mean there is room for the group.
TEST(GroopCompare, HoldsEightGroupsAtMost) {
    GroopCompare groups;
    EXPECT_EQ(groups.DefaultGroupName(), "Группа 1");
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(groups.AddGroup({}, groups.DefaultGroupName(), false),
                  GroopCompare::AddResult::Added);
    EXPECT_EQ(groups.Group(7).Name, "Группа 8");
    EXPECT_EQ(groups.DefaultGroupName(), "Группа 9");

    EXPECT_EQ(groups.AddGroup(SteelProfile(), "ninth", false), GroopCompare::AddResult::Full);
    const GroupFileResult load = groups.LoadGroupFile(FixturePath("group25.phg"));
    EXPECT_EQ(load.status, GroupFileResult::Status::Full);
    EXPECT_TRUE(load.message.isEmpty());
    EXPECT_EQ(groups.GroupCount(), 8);
}

// The file has two bytes for the point count, so 65535 is the largest it can state and 65536 would
// wrap to 0. The limit already applies when a group is added.
TEST(GroopCompare, RefusesMorePointsThanTheFileCanCount) {
    GroopCompare groups;
    EXPECT_EQ(groups.AddGroup(std::vector<GroupPoint>(65536), "big", false),
              GroopCompare::AddResult::TooManyPoints);
    EXPECT_EQ(groups.GroupCount(), 0);
    EXPECT_EQ(groups.AddGroup(std::vector<GroupPoint>(65535), "big", false),
              GroopCompare::AddResult::Added);
}

TEST(GroopCompare, DeletingMovesLaterGroupsDown) {
    GroopCompare groups;
    for (const char* name : {"A", "B", "C"}) groups.AddGroup({}, name, false);

    for (int slot : {-1, 3}) EXPECT_FALSE(groups.DeleteGroup(slot)) << slot;
    EXPECT_EQ(groups.GroupCount(), 3);

    EXPECT_TRUE(groups.DeleteGroup(0));
    ASSERT_EQ(groups.GroupCount(), 2);
    // B moves from slot 1 to 0 and C from 2 to 1, so an index kept from before a delete can name
    // another group.
    EXPECT_EQ(groups.Group(0).Name, "B");
    EXPECT_EQ(groups.Group(1).Name, "C");

    groups.ClearGroups();
    EXPECT_EQ(groups.GroupCount(), 0);
    EXPECT_EQ(groups.DefaultGroupName(), "Группа 1");
}

// The name field is 1024 bytes with its zero terminator, which leaves 1023 one-byte characters.
// AddGroup already makes the cut, so the name in memory equals the one a later load returns.
TEST(GroopCompare, NamesAreKeptAsTheFileHoldsThem) {
    // 1022 letters leave room for one more byte. The emoji, two UTF-16 units long, becomes a
    // single question mark in it, and the b after it is dropped.
    const QString a1022(1022, QLatin1Char('a'));
    const struct {
        QString name;
        QString kept;
    } cases[] = {
        {QString(1023, QChar(0x0416)), QString(1023, QChar(0x0416))},  // "Ж": one byte each
        {QString(1024, QLatin1Char('x')), QString(1023, QLatin1Char('x'))},
        {QString(3000, QChar(0x0451)), QString(1023, QChar(0x0451))},
        // One character outside the code page takes one byte, whatever its UTF-16 length.
        {a1022 + QString::fromUtf8("\xF0\x9F\x99\x82") + "b", a1022 + "?"},
        {QStringLiteral("до") + QChar(0) + QStringLiteral("после"), QStringLiteral("до")},
    };
    TempAppFolder folder;
    for (const auto& c : cases) {
        GroopCompare groups;
        groups.AddGroup({}, c.name, false);
        EXPECT_EQ(groups.Group(0).Name, c.kept);
        const QString path = folder.File("name.phg");
        ASSERT_EQ(groups.SaveGroupFile(path, 0).status, GroupFileResult::Status::Done);
        ASSERT_EQ(groups.LoadGroupFile(path).status, GroupFileResult::Status::Done);
        EXPECT_EQ(groups.Group(1).Name, c.kept) << "the name survives its file";
        EXPECT_EQ(folder.Read("name.phg").at(1023), '\0') << "the terminator is kept";
    }
}

TEST(GroupFile, SavedBytesFollowTheLayout) {
    TempAppFolder folder;
    const QString path = folder.File("Groop/Data/профиль.phg");
    // The new file takes 1432 bytes, so a save that wrote over these 5000 without shortening the
    // file would leave a tail of old bytes.
    folder.Write("Groop/Data/профиль.phg", QByteArray(5000, '\xEE'));  // an older, longer file

    GroopCompare groups;
    groups.AddGroup({}, "other", false);
    groups.AddGroup(SteelProfile(), QStringLiteral("Сталь 45, профиль №1"), true);
    const GroupFileResult saved = groups.SaveGroupFile(path, 1);
    EXPECT_EQ(saved.status, GroupFileResult::Status::Done);
    EXPECT_TRUE(saved.message.isEmpty());

    const QByteArray bytes = folder.Read("Groop/Data/профиль.phg");
    // A header of 1032 bytes, then four floats of 4 bytes for each point.
    EXPECT_EQ(bytes.size(), 1032 + 25 * 16);
    EXPECT_EQ(bytes, Fixture("group25.phg")) << "same bytes as the independently written file";
}

TEST(GroupFile, LoadKeepsWhatTheFileHolds) {
    GroopCompare groups;
    const QString path = FixturePath("group3_junk.phg");
    for (int i = 0; i < 2; ++i) {
        const GroupFileResult r = groups.LoadGroupFile(path);
        EXPECT_EQ(r.status, GroupFileResult::Status::Done);
        EXPECT_TRUE(r.message.isEmpty());
    }
    ASSERT_EQ(groups.GroupCount(), 2);
    const GroupRecord& g = groups.Group(0);
    EXPECT_EQ(g.Name, "Образец");
    EXPECT_FALSE(g.IsReference);
    // The radii 7, 8 and 9 do not match the coordinates: (30, 40) would compute to 50. AddGroup
    // would replace them, a load must not.
    const std::vector<GroupPoint> expected = {
        {210.0f, 30.0f, 40.0f, 7.0f}, {220.5f, 0.0f, -10.0f, 8.0f}, {230.25f, 1e6f, 2.5f, 9.0f}};
    EXPECT_TRUE(SamePoints(g.Points, expected)) << "stored radii are not recomputed";
    EXPECT_TRUE(SamePoints(groups.Group(1).Points, expected)) << "a second load adds a copy";

    const GroupFileResult reference = groups.LoadGroupFile(FixturePath("group25.phg"));
    EXPECT_EQ(reference.status, GroupFileResult::Status::Done);
    EXPECT_TRUE(groups.Group(2).IsReference);
    EXPECT_EQ(groups.Group(2).Name, "Сталь 45, профиль №1");
    EXPECT_EQ(groups.Group(2).Points[24].HardnessValue, 260.5f);
}

TEST(GroupFile, ShortFileGivesItsWholePointsAndSaysSo) {
    TempAppFolder folder;
    // Keeps the header alone. The point count sits at offset 1024, right after the name field, and
    // 0xFF in both bytes reads as 65535 in either byte order.
    QByteArray noPoints = Fixture("group25.phg").left(1032);
    noPoints[1024] = '\xFF';
    noPoints[1025] = '\xFF';  // 65535 announced, none present
    folder.Write("empty.phg", noPoints);

    const struct {
        QString path;
        int points;
        int announced;
    } cases[] = {{FixturePath("group25_cut.phg"), 20, 25}, {folder.File("empty.phg"), 0, 65535}};
    for (const auto& c : cases) {
        GroopCompare groups;
        const GroupFileResult r = groups.LoadGroupFile(c.path);
        EXPECT_EQ(r.status, GroupFileResult::Status::Truncated);
        // A truncated file still adds its group, so a caller that wants to know whether one
        // arrived asks Added() and does not compare the status with Done.
        EXPECT_TRUE(r.Added());
        ASSERT_EQ(groups.GroupCount(), 1);
        EXPECT_EQ(groups.Group(0).PointCount(), c.points);
        EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(c.path)))
            << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::number(c.points))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::number(c.announced))) << r.message.toStdString();
    }
}

TEST(GroupFile, FailuresNameTheFile) {
    using Status = GroupFileResult::Status;
    TempAppFolder folder;
    folder.Write("stub.phg", QByteArray(1031, 'x'));
    // A folder with the file's name exists but cannot be opened as a file, which tells ReadFailed
    // from Missing and also blocks a save.
    QDir().mkpath(folder.File("folder.phg"));
    GroopCompare groups;
    groups.AddGroup(SteelProfile(), "g", false);

    // The calls run in list order while the array is built, before the loop checks them. One group
    // is held, so slot 0 can be saved and slot 1 cannot. A missing file and an unknown slot give a
    // status without a message.
    const struct {
        const char* what;
        GroupFileResult result;
        Status status;
        bool told;
    } cases[] = {
        {"missing file", groups.LoadGroupFile(folder.File("none.phg")), Status::Missing, false},
        {"shorter than a record", groups.LoadGroupFile(folder.File("stub.phg")),
         Status::NotGroupFile, true},
        {"unreadable", groups.LoadGroupFile(folder.File("folder.phg")), Status::ReadFailed, true},
        {"no such folder", groups.SaveGroupFile(folder.File("no/such/g.phg"), 0),
         Status::WriteFailed, true},
        {"a folder in the way", groups.SaveGroupFile(folder.File("folder.phg"), 0),
         Status::WriteFailed, true},
        {"no such slot", groups.SaveGroupFile(folder.File("slot.phg"), 1), Status::NoSuchGroup,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.status, c.status);
        EXPECT_FALSE(c.result.Added());
        if (c.told)
            EXPECT_TRUE(c.result.message.contains(QDir::toNativeSeparators(c.result.path)))
                << c.result.message.toStdString();
        else
            EXPECT_TRUE(c.result.message.isEmpty());
    }
    EXPECT_EQ(groups.GroupCount(), 1) << "no failed load adds a group";
    EXPECT_FALSE(QFile::exists(folder.File("slot.phg")));
}

TEST(GroupFile, PointsThatAreNotNumbersOrAtANegativeDistanceAreRefusedByFileName) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities are reported in the same words as NaN. A negative value is refused here as a
    // distance; the second coordinate may be negative, as -10 is in group3_junk.phg.
    const struct {
        const char* what;
        GroupPoint bad;
        const char* told;
    } cases[] = {
        {"hardness", {nan, 0, 0, 0}, "не число"},
        {"distance", {200, inf, 0, 0}, "не число"},
        {"second coordinate", {200, 0, -inf, 0}, "не число"},
        {"radius", {200, 0, 0, nan}, "не число"},
        {"negative distance", {200, -10, 0, 10}, "отрицательная дистанция"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder folder;
        GroupRecord group;
        group.Name = "g";
        // The bad point is second of three, so the message must count from one to say 2. Encoding
        // the record directly lets a NaN radius reach the file, where AddGroup would have replaced
        // it.
        group.Points = {{210, 50, 0, 50}, c.bad, {220, 100, 0, 100}};
        folder.Write("bad.phg", EncodeGroupFile(group));
        GroopCompare groups;
        const GroupFileResult r = groups.LoadGroupFile(folder.File("bad.phg"));
        EXPECT_EQ(r.status, GroupFileResult::Status::BadValues);
        EXPECT_FALSE(r.Added());
        EXPECT_EQ(groups.GroupCount(), 0);
        EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(folder.File("bad.phg"))));
        EXPECT_TRUE(r.message.contains(QStringLiteral("точке 2")));
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.told))) << r.message.toStdString();
    }
}

TEST(GroupFile, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy) {
    TempAppFolder folder;
    GroopCompare groups;
    groups.AddGroup(SteelProfile(), "g", false);
    folder.Write("g.phg", "old");
    FailingDisk disk("g.phg");
    const GroupFileResult r = groups.SaveGroupFile(folder.File("g.phg"), 0);
    EXPECT_EQ(r.status, GroupFileResult::Status::WriteFailed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("Недостаточно места на диске")));
    // The old contents must survive whole, so a save may not empty the target before the new bytes
    // are stored.
    EXPECT_EQ(folder.Read("g.phg"), "old");
}
