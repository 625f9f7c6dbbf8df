/*
 * Runs the write, append, probe, sync and read functions on real files in a temporary folder and
 * checks the returned status together with what is left on the disk. Failures come from two
 * sources: a FailingDisk makes one chosen step fail for a named file for as long as the object
 * lives, and real obstacles, such as a folder or a FIFO in the file's place, make the call fail
 * unaided. Tests that go on to a successful write therefore hold the FailingDisk in an inner
 * scope.
 */
#include "filestore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "diskfull.h"
#include "tempappfolder.h"

namespace {

// Lists only the top level of the folder, hidden names included, so a leftover temporary file
// whose name starts with a dot would show up too.
QStringList Entries(const TempAppFolder& folder) {
    return QDir(folder.Path())
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

}  // namespace

TEST(FileStore, AFailedWholeWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    // Each step gets its own error code, which must come back unchanged, while the text may be
    // shared: ENOSPC and EDQUOT both read as a lack of space.
    const struct {
        FileStep step;
        int code;
        const char* reason;
    } cases[] = {
        {FileStep::Open, EACCES, "Нет доступа"},
        {FileStep::Write, ENOSPC, "Недостаточно места на диске"},
        {FileStep::Sync, EIO, "Ошибка ввода-вывода"},
        {FileStep::Close, EDQUOT, "Недостаточно места на диске"},
        {FileStep::Rename, EROFS, "Диск защищён от записи"},
    };
    for (const auto& c : cases) {
        TempAppFolder folder;
        // Old and new contents have the same length, 408 bytes, and differ only in the letter, so
        // the later comparison depends on the bytes and not on the size.
        folder.Write("Config/Strength.cfg", QByteArray(408, 'o'));
        FailingDisk disk("Strength", c.step, c.code);
        const FileStatus status =
            WriteWholeFile(folder.File("Config/Strength.cfg"), QByteArray(408, 'n'));
        EXPECT_FALSE(status) << int(c.step);
        EXPECT_EQ(status.code, c.code) << int(c.step);
        EXPECT_EQ(status.reason, QString::fromUtf8(c.reason)) << int(c.step);
        EXPECT_EQ(folder.Read("Config/Strength.cfg"), QByteArray(408, 'o')) << int(c.step);
        EXPECT_EQ(QDir(folder.File("Config")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Strength.cfg"})
            << int(c.step);
    }
}

TEST(FileStore, AWholeWriteReplacesTheFileAndKeepsItsPermissions) {
    TempAppFolder folder;
    const QString path = folder.File("a.dat");
    ASSERT_TRUE(WriteWholeFile(path, "first"));
    // Narrowed to the owner between the two writes: a replacement created with common default
    // permissions would bring back reading for the group and others.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(WriteWholeFile(path, "second, longer"));
    EXPECT_EQ(folder.Read("a.dat"), "second, longer");
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Qt also reports rights of the current user, so only the group and other bits are compared.
    EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions());
    // Empty content is a valid write: the file becomes empty, and the listing below shows that it
    // still exists.
    ASSERT_TRUE(WriteWholeFile(path, QByteArray()));
    EXPECT_EQ(folder.Read("a.dat"), QByteArray());
    EXPECT_EQ(Entries(folder), QStringList{"a.dat"});
}

TEST(FileStore, WritesThatCannotBeMadeSayWhy) {
    TempAppFolder folder;
    QDir().mkpath(folder.File("folder.dat"));
    folder.Write("file", "x");
    const struct {
        const char* path;
        int code;
    } cases[] = {
        {"folder.dat", EISDIR},     // a folder where the file should be
        {"missing/a.dat", ENOENT},  // no such folder
        {"file/a.dat", ENOTDIR},    // a file where the folder should be
    };
    for (const auto& c : cases) {
        const FileStatus status = WriteWholeFile(folder.File(c.path), "x");
        EXPECT_FALSE(status) << c.path;
        EXPECT_EQ(status.code, c.code) << c.path;
        EXPECT_FALSE(status.reason.isEmpty()) << c.path;
    }
    // The reason follows from the code alone and goes on a second line, after the message and the
    // path.
    EXPECT_EQ(FileFailureText("Не удалось записать файл", "/a/b.dat", FileStatus::Failure(ENOSPC)),
              "Не удалось записать файл /a/b.dat\nНедостаточно места на диске");
}

TEST(FileStore, AFailedAppendCutsTheFileBackToWholeRecords) {
    for (FileStep step : {FileStep::Write, FileStep::Sync, FileStep::Close}) {
        TempAppFolder folder;
        const QString path = folder.File("r.dat");
        // With records of 10 bytes, the 23 bytes here hold two whole records, so a failed append
        // must leave 20: the tail "xyz" goes as well as anything newly written.
        folder.Write("r.dat", QByteArray(20, 'a') + "xyz");  // two records and a partial one
        {
            FailingDisk disk("r.dat", step);
            const FileStatus status = AppendToFile(path, QByteArray(10, 'b'), 10);
            EXPECT_FALSE(status) << int(step);
            EXPECT_EQ(status.reason, "Недостаточно места на диске") << int(step);
        }
        EXPECT_EQ(folder.Read("r.dat"), QByteArray(20, 'a')) << int(step);
        // The failure ended with the scope above, so the same append now succeeds and its record
        // starts at byte 20, on a record boundary.
        ASSERT_TRUE(AppendToFile(path, QByteArray(10, 'b'), 10));
        EXPECT_EQ(folder.Read("r.dat"), QByteArray(20, 'a') + QByteArray(10, 'b'));
    }
}

// An append not waited for on the disk asks for no sync; SyncFile does it later and says when
// the disk refuses.
TEST(FileStore, AnAppendWithoutSyncLeavesTheSyncToLater) {
    TempAppFolder folder;
    const QString path = folder.File("q.jsonl");
    FailingDisk disk("q.jsonl", FileStep::Sync, EIO);
    // The last argument turns the sync off, so the failure set for that step is not met and the
    // append succeeds.
    ASSERT_TRUE(AppendToFile(path, "one\n", 1, false));
    EXPECT_EQ(folder.Read("q.jsonl"), "one\n");
    EXPECT_FALSE(SyncFile(path));
    EXPECT_FALSE(AppendToFile(path, "two\n")) << "a synced append still fails with its sync";
    EXPECT_EQ(folder.Read("q.jsonl"), "one\n");
    EXPECT_TRUE(SyncFile(folder.File("missing"))) << "nothing to wait for";
}

// A file kept open between appends writes at the end as it stands on the disk: after another
// writer, after the file was removed, and after a failed write that it cut back.
TEST(FileStore, AnAppendingFileWritesWhereTheFileEndsNow) {
    TempAppFolder folder;
    const QString path = folder.File("q.jsonl");
    AppendingFile file(path);
    ASSERT_TRUE(file.Append("one\n"));
    // The file grows from 4 to 10 bytes behind the open object; writing at a remembered offset of
    // 4 would overwrite this line.
    ASSERT_TRUE(AppendToFile(path, "other\n", 1, false));
    ASSERT_TRUE(file.Append("two\n"));
    EXPECT_EQ(folder.Read("q.jsonl"), "one\nother\ntwo\n");

    // On Unix an open descriptor outlives the removal of its file, so an append that did not
    // notice would succeed into a file no longer reachable by its path.
    ASSERT_TRUE(RemoveFile(path));
    ASSERT_TRUE(file.Append("three\n"));
    EXPECT_EQ(folder.Read("q.jsonl"), "three\n") << "a removed file is made anew";

    {
        FailingDisk disk("q.jsonl", FileStep::Write);
        EXPECT_FALSE(file.Append(QByteArray(100, 'x')));
    }
    EXPECT_EQ(folder.Read("q.jsonl"), "three\n");
    // The same object goes on working after its failed write; it need not be made again.
    ASSERT_TRUE(file.Append("four\n"));
    EXPECT_EQ(folder.Read("q.jsonl"), "three\nfour\n");
}

TEST(FileStore, ProbeTellsAMissingFileFromOneThatCannotBeRead) {
    TempAppFolder folder;
    folder.Write("a.dat", "x");
    QDir().mkpath(folder.File("dir.dat"));
    FileStatus why;
    EXPECT_EQ(ProbeFile(folder.File("a.dat")), FilePresence::Readable);
    EXPECT_EQ(ProbeFile(folder.File("none.dat")), FilePresence::NotFound);
    EXPECT_EQ(ProbeFile(folder.File("dir.dat"), &why), FilePresence::Unreadable);
    EXPECT_EQ(why.code, EISDIR);
    // A path that runs through a regular file counts as unreadable, not as missing. The variable
    // still holds EISDIR from the previous probe, so the check below also shows that it is
    // overwritten.
    EXPECT_EQ(ProbeFile(folder.File("a.dat/b"), &why), FilePresence::Unreadable);
    EXPECT_EQ(why.code, ENOTDIR);
}

TEST(FileStore, AFifoOrADeviceInPlaceOfAFileIsRefusedWithoutWaitingOnIt) {
    // Nothing writes to the FIFO and nothing reads from it: any open that waited would hang here.
    TempAppFolder folder;
    const QString fifo = folder.File("Particulars.txt");
    ASSERT_TRUE(MakeFifo(fifo));
    QDir().mkpath(folder.File("dir.txt"));
    // A code of 0 does not mean success here: for the FIFO and the device only the result and the
    // reason tell of the refusal.
    const struct {
        QString path;
        int code;
        const char* reason;
    } cases[] = {
        {fifo, 0, "Вместо файла находится канал (FIFO)"},
        {QStringLiteral("/dev/null"), 0, "Вместо файла находится устройство"},
        {folder.File("dir.txt"), EISDIR, "Вместо файла находится папка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        FileStatus why;
        EXPECT_EQ(ProbeFile(c.path, &why), FilePresence::Unreadable);
        EXPECT_EQ(why.code, c.code);
        EXPECT_EQ(why.reason, QString::fromUtf8(c.reason));
        EXPECT_FALSE(ReadFileHead(c.path, 100).has_value());
        if (c.path.startsWith(QLatin1String("/dev/"))) continue;  // not ours to write
        const FileStatus appended = AppendToFile(c.path, "x");
        EXPECT_FALSE(appended);
        EXPECT_EQ(appended.reason, QString::fromUtf8(c.reason));
        // Constructing the object on such a path reports nothing; the refusal comes from Append.
        AppendingFile appending(c.path);
        EXPECT_FALSE(appending.Append("x"));
        // Unlike a missing file, for which SyncFile succeeds, something other than a regular file
        // makes it fail.
        EXPECT_FALSE(SyncFile(c.path));
    }
    EXPECT_EQ(ReadFileHead(fifo, 100), std::nullopt);
    // A regular file is read up to the bound.
    folder.Write("a.txt", "abcdef");
    // The bound is a maximum: 4 cuts the six bytes to "abcd", while 100 returns all six and is no
    // error.
    EXPECT_EQ(ReadFileHead(folder.File("a.txt"), 4), QByteArray("abcd"));
    EXPECT_EQ(ReadFileHead(folder.File("a.txt"), 100), QByteArray("abcdef"));
}
