/*
 * Checks how the particulars of a test go to a small text file and back, what is read when that
 * file is missing or unreadable, and which fields become labelled lines. The conversions between
 * fields and text run in memory, while the reading and writing use a temporary application folder.
 * Values are cleaned on the way, so the text read back can differ from what was entered.
 */
#include "particulars.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tempappfolder.h"

TEST(Particulars, TheFileKeepsEachFieldOnOneLine) {
    const struct {
        const char* what;
        TestParticulars written;
        TestParticulars read;
    } cases[] = {
        {"plain",
         {"Вал 3", "Сталь 45", "Заказ 17/2", "petrov"},
         {"Вал 3", "Сталь 45", "Заказ 17/2", "petrov"}},
        {"empty", {}, {}},
        {"line breaks, tabs, equals signs and spaces at the ends",
         {" Вал\n3 ", "a=b", "x\r\ny\tz", "  "},
         {"Вал 3", "a=b", "x  y z", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = ParticularsText(c.written);
        // Four fields make four lines even when all are empty, so a break inside a value may not
        // survive: "x\r\ny\tz" comes back as "x  y z", one space for each replaced character.
        EXPECT_EQ(text.count('\n'), 4);
        EXPECT_EQ(ParseParticulars(text), c.read);
    }
    EXPECT_EQ(ParseParticulars("unknown=1\nmaterial=Медь\r\nno equals sign\n=x\n"),
              (TestParticulars{"", "Медь", "", ""}))
        << "unknown keys and lines without a key are passed over";
}

TEST(Particulars, WithoutTheFileTheOperatorIsTheLoginName) {
    TempAppFolder folder;
    qputenv("USER", "laborant");
    FileStatus status;
    EXPECT_EQ(ReadParticulars(folder.Path(), &status), (TestParticulars{"", "", "", "laborant"}));
    EXPECT_TRUE(status);

    const TestParticulars stored{"Вал", "Сталь", "", ""};
    QDir().mkpath(folder.File("Config"));
    ASSERT_TRUE(WriteParticulars(folder.Path(), stored));
    EXPECT_EQ(ReadParticulars(folder.Path(), &status), stored)
        << "an operator left empty stays empty";

    // A folder in the file's place cannot be read: the defaults, and the reason.
    QFile::remove(folder.File(ParticularsName()));
    // The stored file has to go first, because a folder cannot be created under a name a file
    // still holds.
    QDir().mkpath(folder.File(ParticularsName()));
    EXPECT_EQ(ReadParticulars(folder.Path(), &status).operatorName, "laborant");
    EXPECT_FALSE(status);
}

TEST(Particulars, OnlyTheFilledFieldsMakeLabelledLines) {
    const QList<ParticularLine> lines = ParticularLines({"Вал", "", "Заказ 5", "petrov"});
    QStringList text;
    for (const ParticularLine& line : lines) text << line.label + ": " + line.value;
    EXPECT_EQ(text, (QStringList{"Образец: Вал", "Заказчик / заказ: Заказ 5", "Оператор: petrov"}));
}
