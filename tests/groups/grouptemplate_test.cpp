/*
 * Checks the template file that stores a list of distances: its bytes, its tolerance of odd input,
 * its error messages, and the names proposed when saving. EncodeTemplateFile and
 * DecodeTemplateFile work on bytes alone, while WriteTemplateFile and ReadTemplateFile add the
 * disk and report failures as text. A stored fixture pins the byte layout, so a change made to
 * both encoder and decoder would still be noticed.
 */
#include "grouptemplate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "groupdialogs.h"
#include "qtprinters.h"
#include "tempappfolder.h"

namespace {

// A failed open is recorded with EXPECT because ASSERT needs a void function; the caller then gets
// an empty array and fails its own comparison.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The last value does not fit a signed 16-bit number: 40000 - 65536 = -25536 is what comes back
// after a round trip.
const std::vector<int32_t> kTwelve = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 40000};

}  // namespace

TEST(TemplateFile, WritesTheLayoutWithLowSixteenBits) {
    const QByteArray bytes = EncodeTemplateFile(kTwelve);
    EXPECT_EQ(bytes.size(), 12 + 2 * 12);
    EXPECT_EQ(bytes, Fixture("mask12.msk"));
    EXPECT_EQ(DecodeTemplateFile(bytes, 100).back(), -25536);
    // The explicit length of 12 keeps the four zero bytes, which a plain C string would drop. An
    // empty list is thus a header alone.
    EXPECT_EQ(EncodeTemplateFile({}), QByteArray("HARDMASK\0\0\0\0", 12));
}

TEST(TemplateFile, ReadsNoMoreThanTheRowsOrTheBytes) {
    const QByteArray mask = Fixture("mask12.msk");
    QByteArray foreign = mask;
    foreign.replace(0, 10, "not a mask");                  // the first ten bytes are not checked
    QByteArray overpromising = mask.left(12 + 2 * 3 + 1);  // 12 announced, 3 and a half present

    const struct {
        const char* what;
        QByteArray bytes;
        int rows;
        std::vector<int32_t> distances;
    } cases[] = {
        {"fewer rows than distances", mask, 5, {0, 100, 200, 300, 400}},
        {"more rows than distances", mask, 40, kTwelve},
        {"foreign header", foreign, 2, {0, 100}},
        {"cut short", overpromising, 40, {0, 100, 200}},
        {"no rows", mask, 0, {}},
        {"shorter than the header", mask.left(11), 40, {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> expected = c.distances;
        // Expected values pass through the same narrowing as the file, which changes only 40000.
        for (int32_t& d : expected) d = static_cast<int16_t>(d);
        EXPECT_EQ(DecodeTemplateFile(c.bytes, c.rows), expected) << c.what;
    }
}

TEST(TemplateFile, FileFailuresNameTheFile) {
    TempAppFolder folder;
    const QString missing = folder.File("Groop/Template/нет.msk");
    const TemplateReadResult read = ReadTemplateFile(missing, 10);
    EXPECT_TRUE(read.error.contains(QDir::toNativeSeparators(missing))) << read.error.toStdString();

    const QString unwritable = folder.File("no/such/folder/t.msk");
    const std::optional<QString> written = WriteTemplateFile(unwritable, kTwelve);
    // ASSERT guards the dereference below: a returned string means failure, an empty optional
    // means success.
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->contains(QDir::toNativeSeparators(unwritable))) << written->toStdString();

    const QString path = folder.File("t.msk");
    EXPECT_FALSE(WriteTemplateFile(path, kTwelve));
    const TemplateReadResult back = ReadTemplateFile(path, 3);
    EXPECT_TRUE(back.error.isEmpty());
    EXPECT_EQ(back.distances, (std::vector<int32_t>{0, 100, 200}));
}

TEST(TemplateFile, ChosenNamesGetTheDefaultExtension) {
    // Only a dot in the file name counts as an extension, so the folder a.b does not suppress it.
    // An extension already present is kept, and an empty name stays empty.
    const struct {
        QString chosen, saved;
    } cases[] = {
        {"/a/профиль", "/a/профиль.msk"},
        {"/a.b/профиль", "/a.b/профиль.msk"},
        {"/a/профиль.msk", "/a/профиль.msk"},
        {"/a/профиль.txt", "/a/профиль.txt"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithDefaultExtension(c.chosen, "msk"), c.saved);
}

// Each forbidden character becomes one underscore, outer blanks and trailing dots go, and a name
// with nothing left proposes no file. The long name is cut to 125 letters of two UTF-8 bytes each:
// 250 plus 4 for the extension is 254, within the 255 bytes common file systems allow.
TEST(GroupSaveDialog, ProposesTheGroupsNameAsTheFileName) {
    const struct {
        const char* what;
        QString name;
        QString proposed;  // empty: the folder alone
    } cases[] = {
        {"plain", "Сталь 45, закалка", "Сталь 45, закалка.phg"},
        {"characters no file name may hold", "Вал ф20/30: \"зона\" <1>|*?\\",
         "Вал ф20_30_ _зона_ _1_____.phg"},
        {"blanks and trailing dots", "  Образец.. ", "Образец.phg"},
        {"nothing left", " .. ", ""},
        {"empty", "", ""},
        {"too long for a file name", QString(300, QChar(0x0416)),
         QString(125, QChar(0x0416)) + ".phg"},
    };
    const QString folder = QStringLiteral("/app/Groop/Data");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileDialogRequest request = GroupSaveRequest(QStringLiteral("/app"), c.name);
        EXPECT_EQ(request.title, "Сохранение файла группы");
        EXPECT_EQ(request.startFolder, c.proposed.isEmpty() ? folder : folder + "/" + c.proposed);
    }
}
