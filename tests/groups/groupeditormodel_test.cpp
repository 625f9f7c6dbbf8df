/*
 * Checks the table in which a user turns measured hardness records into a group by giving each row
 * a distance. FillRows comes first and makes a row per record; distances then come from cells,
 * MarkUp or a template, and Apply turns the shown texts into a NewGroup. Steps that can be refused
 * return an EditorNotice, so an empty optional means success and ASSERT_FALSE on it expects the
 * step to work. The remembered template is state of the model: it outlives a refill and supplies
 * the distances of the new rows.
 */
#include "groupeditormodel.h"

#include <gtest/gtest.h>

#include <QFile>

#include "qtprinters.h"
#include "records.h"
#include "tempappfolder.h"

namespace {

QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A square-pyramid database with these hardness values.
QByteArray Database(const std::vector<float>& hardness) {
    QByteArray bytes;
    // Records are joined with nothing between them, so their order here is the order of the rows.
    for (float hv : hardness) {
        QuadraticRecord r;
        r.hardness = hv;
        bytes += Encode(r);
    }
    return bytes;
}

QByteArray Records(int count) { return Database(std::vector<float>(size_t(count), 300.0f)); }

QStringList Distances(const GroupEditorModel& model) {
    QStringList list;
    for (const EditorRow& row : model.Rows()) list << row.distance;
    return list;
}

// Fill the rows before calling this, with at least as many rows as there are texts. SetCell takes
// the text as it is, so tests can enter values that the key filter would refuse.
void SetDistances(GroupEditorModel& model, const QStringList& distances) {
    for (int i = 0; i < distances.size(); ++i) model.SetCell(i, kDistanceColumn, distances[i]);
}

// Types the keys at the end of the cell, as the key filter lets them through.
QString Type(const QString& keys, int column = kDistanceColumn, bool isReference = false,
             QString cell = {}) {
    // The filter sees the cell as typed so far, because its answer depends on it, and may hand
    // back another key, such as a comma for a point. A backspace passes through as itself and
    // removes the last character.
    for (QChar key : keys) {
        const std::optional<QChar> passed = FilterCellKey(column, isReference, cell, key);
        if (!passed) continue;
        if (*passed == QLatin1Char('\b'))
            cell.chop(1);
        else
            cell += *passed;
    }
    return cell;
}

// The last distance is above 32767, the largest signed 16-bit value, to show what the template
// file does to it.
const std::vector<int32_t> kTwelve = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 40000};

// The pointer leads into the variant, so the result must be a named variable that lives as long as
// the group is used. It is null when the result holds a notice.
const NewGroup* Group(const std::variant<NewGroup, EditorNotice>& result) {
    return std::get_if<NewGroup>(&result);
}

// The placeholder lets failure messages and comparisons run without a null pointer when there was
// no notice.
EditorNotice Notice(const std::variant<NewGroup, EditorNotice>& result) {
    const auto* notice = std::get_if<EditorNotice>(&result);
    return notice ? *notice : EditorNotice{"", "(no notice)", Prompter::Icon::None};
}

}  // namespace

TEST(GroupEditorRows, OneRowPerRecordWithTheTemplatesDistances) {
    GroupEditorModel model;
    model.FillRows(Records(2));
    SetDistances(model, {"10", "20"});
    ASSERT_FALSE(model.RememberTemplate());

    QByteArray database = Fixture("quadratic3.dat");
    database += QByteArray(59, '\x7F');  // a partial record at the end is not a measurement
    model.FillRows(database);
    ASSERT_EQ(model.RowCount(), 3);
    // Two distances were remembered for three records, so the third row starts blank.
    EXPECT_EQ(Distances(model), (QStringList{"10", "20", ""}));
    EXPECT_EQ(model.Rows()[0].hardness, "200,0");
    EXPECT_EQ(model.Rows()[2].hardness, "220,0");

    TempAppFolder folder;
    EXPECT_FALSE(model.LoadDatabase(folder.Path())) << "no database";
    EXPECT_EQ(model.RowCount(), 3) << "the rows stay as they were";
    // LoadDatabase gets the application folder and looks for this path below it. The template
    // still holds 10 and 20, so the single new row takes 10.
    folder.Write("Data/Quadratic.dat", Database({123.46f}));
    EXPECT_TRUE(model.LoadDatabase(folder.Path()));
    ASSERT_EQ(model.RowCount(), 1);
    EXPECT_EQ(model.Rows()[0].hardness, "123,5");
    EXPECT_EQ(model.Rows()[0].distance, "10");
}

TEST(GroupEditorRows, RemembersTheDistancesOfEveryRow) {
    GroupEditorModel model;
    model.FillRows(Records(1500));
    ASSERT_FALSE(model.MarkUp("0", "10", false, 0));
    ASSERT_FALSE(model.RememberTemplate());
    model.FillRows(Records(1500));
    // Row 1499 counted from zero gets 1499 * 10 = 14990.
    EXPECT_EQ(model.Rows()[1499].distance, "14990");
}

TEST(GroupEditorCells, KeyFilter) {
    // U+FFFF is not a character, so it cannot be mistaken for a key that was let through.
    const QChar refused = QChar(0xFFFF);
    // A comma needs a digit before it and may occur once; a point counts as a comma. Column 1
    // takes keys in a reference group alone, and column 2 refuses them even there.
    const struct {
        int column;
        bool isReference;
        const char* cell;
        QChar key;
        QChar result;  // `refused` when the key is refused
    } cases[] = {
        {0, false, "", '7', '7'},
        {0, false, "12", '\b', '\b'},
        {0, false, "5", '.', ','},
        {0, false, "5", ',', ','},
        {0, false, "", ',', refused},
        {0, false, "", '.', refused},
        {0, false, "5,5", ',', refused},  // a second comma
        {0, false, "5,", '.', refused},
        {0, false, "5", '-', refused},
        {0, false, "5", ' ', refused},
        {0, false, "5", 'e', refused},
        {0, false, "5", '\r', refused},
        {0, false, "5", QChar(0x0663), refused},  // a digit of another script
        {1, false, "200,0", '5', refused},        // measured values stay as measured
        {1, false, "200,0", '\b', refused},
        {1, true, "200", '5', '5'},  // unless the group is a reference
        {1, true, "200", '.', ','},
        {1, true, "200,0", ',', refused},
        {2, true, "", '5', refused},
    };
    for (const auto& c : cases) {
        const std::optional<QChar> passed = FilterCellKey(c.column, c.isReference, c.cell, c.key);
        EXPECT_EQ(passed.value_or(refused), c.result)
            << "column " << c.column << " cell '" << c.cell << "' key " << int(c.key.unicode());
    }
    EXPECT_TRUE(CellEditable(0, false));
    EXPECT_FALSE(CellEditable(1, false));
    EXPECT_TRUE(CellEditable(1, true));

    EXPECT_EQ(Type("5.5"), "5,5");
    // The first point is refused in the empty cell, 5 and the comma pass, then the second point is
    // refused because a comma is there: 5, then 5, then 5,5, then 5,55.
    EXPECT_EQ(Type(".5,5.5"), "5,55");
    EXPECT_EQ(Type("12\b3"), "13");
}

TEST(GroupEditorMarkUp, FromTheStartOrFromTheCurrentRow) {
    // From the start, the current row is ignored. From the current row, the start text is ignored
    // instead: row 2 holds 250, so the rows below get 300 and 350 and those above stay. With no
    // valid current row nothing changes and no notice comes. Blanks around a number are accepted,
    // and 10 with step -15 runs through zero to -20.
    const struct {
        const char* what;
        QStringList before;
        QString start, step;
        bool fromCurrent;
        int currentRow;
        QStringList after;
    } cases[] = {
        {"from the start",
         {"", "", "", "", ""},
         "0",
         "100",
         false,
         3,
         {"0", "100", "200", "300", "400"}},
        {"from the current row",
         {"1", "2", "250", "", "9"},
         "0",
         "50",
         true,
         2,
         {"1", "2", "250", "300", "350"}},
        {"downwards", {"", "", ""}, " 10 ", "-15", false, 0, {"10", "-5", "-20"}},
        {"current row outside the rows", {"1", "2"}, "0", "50", true, -1, {"1", "2"}},
        {"up to the largest distance",
         {"", ""},
         "2147483646",
         "1",
         false,
         0,
         {"2147483646", "2147483647"}},
    };
    for (const auto& c : cases) {
        GroupEditorModel model;
        model.FillRows(Records(int(c.before.size())));
        SetDistances(model, c.before);
        const std::optional<EditorNotice> notice =
            model.MarkUp(c.start, c.step, c.fromCurrent, c.currentRow);
        EXPECT_FALSE(notice) << c.what << ": "
                             << notice.value_or(EditorNotice{}).text.toStdString();
        EXPECT_EQ(Distances(model), c.after) << c.what;
    }
}

TEST(GroupEditorMarkUp, RefusesWhatIsNotAWholeNumber) {
    // Rows are numbered from one in the messages, so current row 1 is reported as 2. In the last
    // case the first distance fits, but 2147483000 + 1000 exceeds 2147483647; the first row must
    // stay unchanged too, so the whole run has to be checked before a cell is written.
    const struct {
        QString start, step;
        bool fromCurrent;
        QString current;
        QString message;
    } cases[] = {
        {"0", "1,5", false, "", "Шаг «1,5» не является целым числом"},
        {"", "100", false, "", "Начальное значение «» не является целым числом"},
        {"abc", "100", false, "", "Начальное значение «abc» не является целым числом"},
        {"2147483648", "1", false, "", "Начальное значение «2147483648» не является целым числом"},
        {"0", "100", true, "", "В строке 2 не задана дистанция"},
        {"0", "100", true, "5,5", "Дистанция «5,5» в строке 2 не является целым числом"},
        {"2147483000", "1000", false, "", "Разметка выходит за пределы допустимых дистанций"},
    };
    for (const auto& c : cases) {
        GroupEditorModel model;
        model.FillRows(Records(3));
        SetDistances(model, {"7", c.current, "8"});
        const std::optional<EditorNotice> notice = model.MarkUp(c.start, c.step, c.fromCurrent, 1);
        ASSERT_TRUE(notice) << c.message.toStdString();
        EXPECT_EQ(notice->caption, "Ошибка");
        EXPECT_EQ(notice->icon, Prompter::Icon::Error);
        EXPECT_EQ(notice->text, c.message);
        EXPECT_EQ(Distances(model), (QStringList{"7", c.current, "8"})) << "nothing changed";
    }
}

TEST(GroupEditorTemplate, SavedFromTwelveRowsReloadsIntoFive) {
    TempAppFolder folder;
    const QString path = folder.File("Groop/Template/профиль.msk");
    // Creates the template folder, as the save is given a path inside it.
    folder.Write("Groop/Template/.keep", {});

    GroupEditorModel twelve;
    twelve.FillRows(Records(12));
    QStringList distances;
    for (int32_t d : kTwelve) distances << QString::number(d);
    SetDistances(twelve, distances);
    ASSERT_FALSE(twelve.CheckTemplateSavable());
    ASSERT_FALSE(twelve.SaveTemplate(path));
    EXPECT_EQ(folder.Read("Groop/Template/профиль.msk"), Fixture("mask12.msk"));
    EXPECT_EQ(twelve.Template().Distances, kTwelve) << "saving remembers the distances";

    GroupEditorModel five;
    five.FillRows(Records(5));
    SetDistances(five, {"7", "7", "7", "7", "7"});
    ASSERT_FALSE(five.LoadTemplate(path));
    EXPECT_EQ(Distances(five), (QStringList{"0", "100", "200", "300", "400"}));
    // The remembered template is cut to the rows present, so the other seven distances are gone
    // from this model, though not from the file.
    EXPECT_EQ(five.Template().Distances, (std::vector<int32_t>{0, 100, 200, 300, 400}));

    GroupEditorModel fourteen;
    fourteen.FillRows(Records(14));
    SetDistances(fourteen, QStringList(14, "9"));
    ASSERT_FALSE(fourteen.LoadTemplate(path));
    // As a signed 16-bit number 40000 reads as 40000 - 65536 = -25536. The saving model still
    // remembers 40000, so the two differ until it loads the file.
    EXPECT_EQ(Distances(fourteen).mid(10), (QStringList{"1000", "-25536", "9", "9"}))
        << "40000 comes back as its low 16 bits; later rows keep theirs";
}

TEST(GroupEditorTemplate, RefusalsLeaveFilesAndTemplateAlone) {
    TempAppFolder folder;
    const QString path = folder.File("t.msk");
    GroupEditorModel model;
    model.FillRows(Records(3));

    SetDistances(model, {"0", "", "200"});
    std::optional<EditorNotice> notice = model.CheckTemplateSavable();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->caption, "ВНИМАНИЕ");
    EXPECT_EQ(notice->text, "Шаблон не заполнен и не может быть сохранен");
    EXPECT_EQ(notice->icon, Prompter::Icon::None);
    // SaveTemplate makes the blank check itself, so skipping CheckTemplateSavable does not let an
    // incomplete template reach the disk.
    EXPECT_TRUE(model.SaveTemplate(path));
    EXPECT_FALSE(QFile::exists(path));

    SetDistances(model, {"0", "5,5", "200"});
    notice = model.SaveTemplate(path);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "Дистанция «5,5» в строке 2 не является целым числом");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(model.Template().Distances.empty());

    // A template shorter than the rows leaves a row without distance: the template is not taken.
    folder.Write("two.msk", EncodeTemplateFile({10, 20}));
    // The rows do take 10 and 20 although the load ends in a notice; what stays as it was is the
    // remembered template.
    SetDistances(model, {"", "", ""});
    notice = model.LoadTemplate(folder.File("two.msk"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "В строке 3 не задана дистанция");
    EXPECT_EQ(Distances(model), (QStringList{"10", "20", ""}));
    EXPECT_TRUE(model.Template().Distances.empty());

    notice = model.LoadTemplate(folder.File("none.msk"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->caption, "Ошибка");
    EXPECT_TRUE(notice->text.contains("none.msk")) << notice->text.toStdString();
}

TEST(GroupEditorApply, BuildsTheGroupAsShown) {
    GroupEditorModel model;
    model.FillRows(Database({200.04f, 210.06f, 220.0f}));
    ASSERT_FALSE(model.MarkUp("0", "100", false, 0));
    model.SetCell(2, kHardnessColumn, "225,5");  // a reference group's value typed over

    GroopCompare groups;
    // Apply gets the collection to see whether there is room but does not add the group; the
    // caller does that with AddGroup.
    const auto result = model.Apply("Эталон 1", true, groups);
    const NewGroup* group = Group(result);
    ASSERT_TRUE(group) << Notice(result).text.toStdString();
    EXPECT_EQ(group->name, "Эталон 1");
    EXPECT_TRUE(group->isReference);
    ASSERT_EQ(group->points.size(), 3u);
    // Values are parsed from the cell texts, not taken from the records: 210.06 is shown as 210,1
    // and becomes 210.1. The third was typed over the measured 220.
    const float hardness[] = {200.0f, 210.1f, 225.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(group->points[i].HardnessValue, hardness[i]) << "one decimal, as shown";
        EXPECT_EQ(group->points[i].PositionX, 100.0f * i);
        EXPECT_EQ(group->points[i].PositionY, 0.0f);
    }
    EXPECT_EQ(model.Template().Distances, (std::vector<int32_t>{0, 100, 200}));
    EXPECT_EQ(groups.AddGroup(group->points, group->name, group->isReference),
              GroopCompare::AddResult::Added);

    GroupEditorModel empty;
    // No rows is not the same as a blank distance, so Apply does not refuse.
    empty.FillRows({});
    const auto emptyResult = empty.Apply("Пусто", false, groups);
    const NewGroup* none = Group(emptyResult);
    ASSERT_TRUE(none) << "an empty database gives a group without points";
    EXPECT_TRUE(none->points.empty());
}

TEST(GroupEditorApply, RefusesAndAddsNothing) {
    // A blank distance has its own caption and wording, while one that is not a whole number is an
    // error naming the row. Even a correct table is refused when eight groups are held.
    const struct {
        const char* what;
        QStringList distances;
        QStringList hardness;
        int groupsHeld;
        QString caption;
        QString message;
    } cases[] = {
        {"empty distance",
         {"0", ""},
         {"1,0", "2,0"},
         0,
         "ВНИМАНИЕ",
         "Шаблон не заполнен и группа не может быть сохранена!"},
        {"distance typed as 5.5",
         {"0", "5,5"},
         {"1,0", "2,0"},
         0,
         "Ошибка",
         "Дистанция «5,5» в строке 2 не является целым числом"},
        {"hardness cleared",
         {"0", "1"},
         {"", "2,0"},
         0,
         "Ошибка",
         "В строке 1 не задана твердость"},
        {"hardness with two commas",
         {"0", "1"},
         {"1,0", "2,5,5"},
         0,
         "Ошибка",
         "Твердость «2,5,5» в строке 2 не является числом"},
        {"eight groups held",
         {"0", "1"},
         {"1,0", "2,0"},
         8,
         "Ошибка",
         "Сравнивать можно не более восьми групп. Чтобы добавить новую, удалите одну из групп "
         "на странице «Группы»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GroupEditorModel model;
        model.FillRows(Records(2));
        // Replaces the measured hardness from Records as well, so each case controls both texts of
        // its rows.
        for (int i = 0; i < 2; ++i) {
            model.SetCell(i, kDistanceColumn, c.distances[i]);
            model.SetCell(i, kHardnessColumn, c.hardness[i]);
        }
        GroopCompare groups;
        for (int i = 0; i < c.groupsHeld; ++i) groups.AddGroup({}, "g", false);
        const auto result = model.Apply("Новая", false, groups);
        ASSERT_FALSE(Group(result));
        EXPECT_EQ(Notice(result).caption, c.caption);
        EXPECT_EQ(Notice(result).text, c.message);
        EXPECT_EQ(groups.GroupCount(), c.groupsHeld);
    }
}
