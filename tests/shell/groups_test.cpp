/*
 * Tests how measured hardness values become groups, that is profiles of hardness over distance,
 * and how these are shown, saved, loaded and limited. The Groups fixture writes a database of
 * evenly rising values, starts the form and opens the modal group editor, in which a test fills
 * the distance column. Confirming adds a group to the form's Groops, from which the checks expect
 * the table, the chart and the depth panel to follow. File choosers are answered from a queue
 * filled beforehand, and message boxes are collected instead of being waited for. A second
 * MainFormFixture with its own folder stands for a restart of the program.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <limits>

#include "datapage.h"
#include "depthpanel.h"
#include "diskfull.h"
#include "formgroop.h"
#include "grouprecord.h"
#include "groupspage.h"
#include "mainformfixture.h"
#include "modal.h"
#include "namedchild.h"
#include "records.h"

namespace {

// Hardness starts at 200 and rises by 10 per record, so Database(3) holds 200, 210 and 220.
// Expected table cells and axis limits are worked out from this rule.
QByteArray Database(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        QuadraticRecord r;
        r.hardness = 200.0f + 10.0f * i;
        bytes += Encode(r);
    }
    return bytes;
}

class Groups : public ::testing::Test {
  protected:
    // The database is written before the start, and the HV button then selects its method. Calling
    // this is optional: tests that need other files use f.Start() directly.
    TMainForm& Start(int records) {
        f.folder.Write("Data/Quadratic.dat", Database(records));
        TMainForm& form = f.Start();
        form.show();
        QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
        return form;
    }
    // Opens the editor with "Группа", lets `steps` work in it, then confirms with "Применить".
    void Editor(TMainForm& form, std::function<void(TFormGroop&)> steps) {
        // Set up before the click below, which blocks while the editor is open. The steps are
        // captured by copy, so the handler keeps its own callable.
        WhenModal([&form, steps](QWidget*) {
            steps(form.GroupWindow());
            // Steps that close the editor themselves, for example with reject(), skip the
            // confirmation and so add no group.
            if (form.GroupWindow().isVisible())
                QTest::mouseClick(form.GroupWindow().Button3, Qt::LeftButton);
            // The confirmation can be refused and leave the editor open. Closing it here ends the
            // modal loop; otherwise the click that opened it would never return and the test would
            // hang. The same holds after a failed ASSERT in the steps, which leaves only the
            // lambda.
            if (form.GroupWindow().isVisible()) form.GroupWindow().reject();
        });
        QTest::mouseClick(Named<QPushButton>(&form.Data(), "ButtonGroop"), Qt::LeftButton);
    }
    // Fills the distance column of all rows from a start and a step: "50" and "25" over three rows
    // give 50, 75 and 100.
    static void MarkUp(TFormGroop& editor, const char* start, const char* step) {
        editor.EditStart->setText(start);
        editor.EditStep->setText(step);
        editor.RadioButtonAll->setChecked(true);
        QTest::mouseClick(editor.ButtonSetMetric, Qt::LeftButton);
    }
    // A table widget may have no item for a cell, which is read as an empty string here.
    static QStringList Column(QTableWidget* grid, int column) {
        QStringList cells;
        for (int r = 0; r < grid->rowCount(); ++r)
            cells << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
        return cells;
    }
    // The index counts all series of the chart, with those of the groups first. The cast is
    // unchecked and the index must exist, so use it only for a group's own line.
    static QLineSeries* Series(TMainForm& form, int k) {
        return static_cast<QLineSeries*>(
            Named<QChartView>(&form.Groups(), "ChartGroop")->chart()->series().at(k));
    }

    // GoogleTest builds a new fixture object for each test, so every test gets its own folder,
    // prompter and chooser.
    MainFormFixture f;
};

}  // namespace

TEST_F(Groups, TwoMarkUpsGiveTheTableAndChartOfBothProfiles) {
    TMainForm& form = Start(3);
    EXPECT_TRUE(Named<QTableWidget>(&form.Groups(), "StringGridGroop")->isHidden());
    EXPECT_FALSE(Named<QPushButton>(&form.Groups(), "ButtonDel")->isEnabled());
    Editor(form, [](TFormGroop& editor) {
        EXPECT_EQ(editor.GroopName->text(), "Группа 1");
        EXPECT_EQ(Column(editor.StringGridGroop, 1), (QStringList{"200,0", "210,0", "220,0"}));
        MarkUp(editor, "0", "100");
        EXPECT_EQ(Column(editor.StringGridGroop, 0), (QStringList{"0", "100", "200"}));
    });
    // The second editor starts with the distances of the first. Changing them to 100, 300 and 300
    // gives a group that shares only part of its distances with the first and has one distance
    // twice.
    Editor(form, [](TFormGroop& editor) {
        EXPECT_EQ(editor.GroopName->text(), "Группа 2");
        EXPECT_EQ(Column(editor.StringGridGroop, 0), (QStringList{"0", "100", "200"}))
            << "the remembered template";
        editor.StringGridGroop->item(1, 0)->setText("300");
        editor.StringGridGroop->item(0, 0)->setText("100");
        editor.StringGridGroop->item(2, 0)->setText("300");
        editor.CheckBoxSample->setChecked(true);
    });
    ASSERT_EQ(form.Groops.GroupCount(), 2);
    QTableWidget* page = Named<QTableWidget>(&form.Groups(), "StringGridGroop");
    EXPECT_FALSE(page->isHidden());
    // The page lists each distance of either group once and in order, and a group without a point
    // at a distance has an empty cell there.
    EXPECT_EQ(Column(page, 0), (QStringList{"0", "100", "200", "300"}));
    EXPECT_EQ(Column(page, 1), (QStringList{"200,0", "210,0", "220,0", ""}));
    EXPECT_EQ(Column(page, 2), (QStringList{"", "200,0", "", "215,0"}))
        << "210 and 220 HV at 300 µm show their mean";
    EXPECT_EQ(page->horizontalHeaderItem(2)->text(), "Группа 2");
    EXPECT_EQ(Series(form, 0)->count(), 3);
    EXPECT_EQ(Series(form, 0)->name(), "Группа 1");
    EXPECT_EQ(Series(form, 1)->pen().width(), 3)
        << "a reference group is drawn three times as wide";
    EXPECT_EQ(Series(form, 0)->pen().width(), 1);
    EXPECT_EQ(Series(form, 1)->color(), QColor(0, 128, 0));
    // The chart has a series beyond the two groups, and it must be empty.
    EXPECT_EQ(Series(form, 2)->count(), 0);

    // The column of the current cell picks the group to delete. Column 0 holds the distances, so
    // column 1 is the first group.
    page->setCurrentCell(0, 1);
    QTest::mouseClick(Named<QPushButton>(&form.Groups(), "ButtonDel"), Qt::LeftButton);
    EXPECT_EQ(form.Groops.GroupCount(), 1);
    // The remaining group moves to column 1 but keeps its name, which is not numbered anew.
    EXPECT_EQ(page->horizontalHeaderItem(1)->text(), "Группа 2");
    QTest::mouseClick(Named<QPushButton>(&form.Groups(), "ButtonClear"), Qt::LeftButton);
    EXPECT_EQ(form.Groops.GroupCount(), 0);
    EXPECT_TRUE(page->isHidden());
    EXPECT_TRUE(Named<QChartView>(&form.Groups(), "ChartGroop")->isHidden());
}

TEST_F(Groups, ASavedGroupLoadsAgainAfterARestart) {
    const QString file = f.folder.File("Groop/Data/профиль.phg");
    {
        TMainForm& form = Start(3);
        // The answer leaves out the extension on purpose, and the file looked for below has it.
        f.chooser.answers.push_back(Chosen({f.folder.File("Groop/Data/профиль")}));
        Editor(form, [](TFormGroop& editor) {
            MarkUp(editor, "50", "25");
            editor.GroopName->setText("Сталь 45, закалка");
            editor.CheckBoxSaveGroop->setChecked(true);
        });
        ASSERT_EQ(f.chooser.requests.size(), 1);
        EXPECT_EQ(f.chooser.requests[0].title, "Сохранение файла группы");
        EXPECT_EQ(f.chooser.requests[0].startFolder,
                  f.folder.File("Groop/Data/Сталь 45, закалка.phg"))
            << "the group's name is proposed";
        ASSERT_TRUE(QFile::exists(file)) << "the default extension is added";
    }
    // This fixture has its own folder, so the saved file is copied over, and nothing but that file
    // can carry the group across.
    MainFormFixture again;
    QDir().mkpath(again.folder.File("Groop/Data"));
    QFile::copy(file, again.folder.File("Groop/Data/профиль.phg"));
    TMainForm& form = again.Start();
    again.chooser.answers.push_back(Chosen({again.folder.File("Groop/Data/профиль.phg")}));
    QTest::mouseClick(Named<QPushButton>(&form.Groups(), "ButtonLoad"), Qt::LeftButton);
    EXPECT_EQ(again.chooser.requests[0].title, "Загрузка группы");
    ASSERT_EQ(form.Groops.GroupCount(), 1);
    EXPECT_EQ(form.Groops.Group(0).Name, "Сталь 45, закалка");
    EXPECT_EQ(Column(Named<QTableWidget>(&form.Groups(), "StringGridGroop"), 0),
              (QStringList{"50", "75", "100"}));
    EXPECT_TRUE(again.prompter.boxes.isEmpty());
}

TEST_F(Groups, ATemplateSavedFromTwelveRowsReloadsIntoFive) {
    TMainForm& form = Start(12);
    const QString mask = f.folder.File("Groop/Template/шаг 10.msk");
    f.chooser.answers.push_back(Chosen({mask}));
    Editor(form, [](TFormGroop& editor) {
        MarkUp(editor, "10", "10");
        QTest::mouseClick(editor.ButtonSaveMask, Qt::LeftButton);
        editor.reject();
    });
    ASSERT_TRUE(QFile::exists(mask));
    // Pins the size at 36 bytes, so a change in the layout of the template file shows up here.
    EXPECT_EQ(QFile(mask).size(), 12 + 12 * 2);

    // Replaced while the program is running. The next editor must have five rows although no
    // method button is clicked in between.
    f.folder.Write("Data/Quadratic.dat", Database(5));
    f.chooser.answers.push_back(Chosen({mask}));
    Editor(form, [](TFormGroop& editor) {
        // Cleared first, so the distances read below can come only from the loaded template and
        // not from a remembered one.
        for (int r = 0; r < 5; ++r) editor.StringGridGroop->item(r, 0)->setText("");
        QTest::mouseClick(editor.ButtonLoadMask, Qt::LeftButton);
        // The file holds the distances 10 to 120 for twelve rows. With five rows the first five
        // are used and the rest are ignored.
        EXPECT_EQ(Column(editor.StringGridGroop, 0), (QStringList{"10", "20", "30", "40", "50"}));
        editor.reject();
    });
    EXPECT_EQ(form.Groops.GroupCount(), 0);
}

// Works through one open editor: a confirmation without distances, one with a fraction, and an
// attempt to edit a measured value. The editor stays open after both refusals, so the input can be
// corrected.
TEST_F(Groups, CellRulesAndEmptyDistancesKeepTheEditorOpen) {
    TMainForm& form = Start(2);
    Editor(form, [&](TFormGroop& editor) {
        QTableWidget* grid = editor.StringGridGroop;
        grid->item(0, 0)->setText("");
        grid->item(1, 0)->setText("");
        QTest::mouseClick(editor.Button3, Qt::LeftButton);
        EXPECT_TRUE(editor.isVisible());
        ASSERT_FALSE(f.prompter.boxes.isEmpty());
        EXPECT_EQ(f.prompter.boxes.back().caption, "ВНИМАНИЕ");
        EXPECT_EQ(f.prompter.boxes.back().text,
                  "Шаблон не заполнен и группа не может быть сохранена!");

        // Typing 5, a full stop and 5 gives 5,5, which is not a whole distance.
        QApplication::setActiveWindow(&editor);
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        grid->editItem(grid->item(0, 0));
        // The editor that the view opened over the cell; without it there would be nothing to type
        // into, hence the ASSERT.
        QWidget* cellEditor = grid->indexWidget(grid->model()->index(0, 0));
        ASSERT_NE(cellEditor, nullptr);
        // The full stop turns into a comma, the letter is dropped, and the last comma is dropped
        // too because the number already has one.
        QTest::keyClicks(cellEditor, "5.5a,");
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QApplication::processEvents();  // the view commits the edit from its event queue
        EXPECT_EQ(grid->item(0, 0)->text(), "5,5");
        grid->item(1, 0)->setText("10");
        QTest::mouseClick(editor.Button3, Qt::LeftButton);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(f.prompter.boxes.back().caption, "Ошибка");
        EXPECT_TRUE(f.prompter.boxes.back().text.contains("«5,5»"));
        // The message counts rows from 1, so this is row 0 of the grid.
        EXPECT_TRUE(f.prompter.boxes.back().text.contains("строке 1"));

        // Measured values are edited only for a reference group.
        grid->setCurrentCell(0, 1);
        grid->editItem(grid->item(0, 1));
        // No editor over the cell means that the edit was turned down: the reference box is not
        // ticked in this group.
        EXPECT_EQ(grid->indexWidget(grid->model()->index(0, 1)), nullptr);
        editor.reject();
    });
    EXPECT_EQ(form.Groops.GroupCount(), 0);
}

TEST_F(Groups, EightGroupsAreTheLimit) {
    TMainForm& form = Start(1);
    // One record per group is enough, since the limit concerns the number of groups and not their
    // points.
    for (int i = 0; i < 8; ++i) Editor(form, [](TFormGroop& editor) { MarkUp(editor, "0", "1"); });
    ASSERT_EQ(form.Groops.GroupCount(), 8);
    EXPECT_FALSE(Named<QPushButton>(&form.Groups(), "ButtonLoad")->isEnabled());
    // Counted beforehand, so that the check below sees just the one box which the ninth attempt
    // adds.
    const int boxes = f.prompter.boxes.size();
    Editor(form, [](TFormGroop&) {});
    EXPECT_EQ(form.Groops.GroupCount(), 8);
    ASSERT_EQ(f.prompter.boxes.size(), boxes + 1);
    EXPECT_TRUE(f.prompter.boxes.back().text.contains("восьми"));
}

TEST_F(Groups, OnAFullDiskASavedGroupLeavesNoFileAndSaysWhy) {
    TMainForm& form = Start(3);
    f.chooser.answers.push_back(Chosen({f.folder.File("Groop/Data/профиль")}));
    {
        // Matches by part of the path, so a temporary file whose name contains the group file's
        // name would be hit as well. The block ends the failure before the folder is examined.
        FailingDisk disk("профиль");
        Editor(form, [](TFormGroop& editor) {
            MarkUp(editor, "50", "25");
            editor.CheckBoxSaveGroop->setChecked(true);
        });
    }
    EXPECT_FALSE(QFile::exists(f.folder.File("Groop/Data/профиль.phg")));
    // Hidden files are listed too, so a half-written temporary file with a leading dot would also
    // be found.
    EXPECT_EQ(QDir(f.folder.File("Groop/Data")).entryList(QDir::Files | QDir::Hidden),
              QStringList());
    ASSERT_FALSE(f.prompter.boxes.isEmpty());
    EXPECT_EQ(f.prompter.boxes.last().caption, "Ошибка");
    EXPECT_TRUE(f.prompter.boxes.last().text.contains("профиль.phg"));
    EXPECT_TRUE(f.prompter.boxes.last().text.contains("Недостаточно места на диске"));
}

TEST_F(Groups, AGroupFileHoldingValuesThatAreNotNumbersIsRefused) {
    GroupRecord bad;
    bad.Name = "испорчена";
    // Only the first value of the first point is not a number; the other two points are ordinary,
    // so a single bad value must be enough to refuse the file.
    bad.Points = {
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}, {210, 50, 0, 50}, {220, 100, 0, 100}};
    f.folder.Write("Groop/Data/nan.phg", EncodeGroupFile(bad));
    f.folder.Write("Groop/Data/good.phg", EncodeGroupFile({"хорошая", false, {{210, 50, 0, 50}}}));
    TMainForm& form = f.Start();
    form.resize(1300, 760);
    form.show();
    form.PageControl->setCurrentIndex(2);
    QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);

    f.chooser.answers.push_back(Chosen({f.folder.File("Groop/Data/nan.phg")}));
    QTest::mouseClick(Named<QPushButton>(&form.Groups(), "ButtonLoad"), Qt::LeftButton);
    EXPECT_EQ(form.Groops.GroupCount(), 0);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
    EXPECT_TRUE(f.prompter.boxes[0].text.contains("nan.phg"));

    // Loads a sound file after the refused one and paints the chart, which shows that the refusal
    // left nothing behind that disturbs later work.
    f.chooser.answers.push_back(Chosen({f.folder.File("Groop/Data/good.phg")}));
    QTest::mouseClick(Named<QPushButton>(&form.Groups(), "ButtonLoad"), Qt::LeftButton);
    QApplication::processEvents();
    (void)form.grab();  // the chart paints
    EXPECT_EQ(form.Groops.GroupCount(), 1);
    EXPECT_EQ(Series(form, 0)->count(), 1);
}

TEST_F(Groups, LoadingSeveralFilesKeepsTheSoundOnesAndNamesOnlyTheRefused) {
    // Writes a group of two points whose first is always sound, so only the point passed in
    // decides whether the file is accepted.
    const auto write = [this](const char* file, const char* name, GroupPoint point) {
        f.folder.Write(QStringLiteral("Groop/Data/") + file,
                       EncodeGroupFile({name, false, {{210, 50, 0, 50}, point}}));
    };
    write("first.phg", "первая", {220, 100, 0, 100});
    write("nan.phg", "испорчена", {std::numeric_limits<float>::quiet_NaN(), 100, 0, 100});
    write("second.phg", "вторая", {230, 100, 0, 100});
    write("negative.phg", "назад", {230, -100, 0, 100});
    f.folder.Write("Groop/Data/short.phg", QByteArray(1031, 'x'));
    TMainForm& form = f.Start();
    form.show();

    // The sound files are first and fourth, with refused ones between and after them, so a refusal
    // must neither end the load nor drop what was already loaded.
    f.chooser.answers.push_back(
        Chosen({f.folder.File("Groop/Data/first.phg"), f.folder.File("Groop/Data/nan.phg"),
                f.folder.File("Groop/Data/short.phg"), f.folder.File("Groop/Data/second.phg"),
                f.folder.File("Groop/Data/negative.phg")}));
    QTest::mouseClick(Named<QPushButton>(&form.Groups(), "ButtonLoad"), Qt::LeftButton);
    ASSERT_FALSE(f.prompter.boxes.isEmpty());
    EXPECT_EQ(f.prompter.boxes.size(), 1) << "one box for the whole load";
    const QString told = f.prompter.boxes[0].text;
    EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
    EXPECT_TRUE(told.contains("nan.phg")) << told.toStdString();
    EXPECT_TRUE(told.contains("negative.phg")) << told.toStdString();
    EXPECT_TRUE(told.contains("short.phg")) << told.toStdString();
    EXPECT_FALSE(told.contains("first.phg")) << told.toStdString();
    EXPECT_FALSE(told.contains("second.phg")) << told.toStdString();

    ASSERT_EQ(form.Groops.GroupCount(), 2);
    EXPECT_EQ(form.Groops.Group(0).Name, "первая");
    EXPECT_EQ(form.Groops.Group(1).Name, "вторая");
    auto* page = Named<QTableWidget>(&form.Groups(), "StringGridGroop");
    EXPECT_FALSE(page->isHidden());
    // One column for the distances and one for each of the two loaded groups.
    EXPECT_EQ(page->columnCount(), 3);
    EXPECT_EQ(Series(form, 1)->count(), 2);
}

// Twelve records give 200 to 310 HV at distances from 50 to 50 + 11 * 100 = 1150. The axes may
// reach further than the data, but neither may begin below zero, where no distance or hardness
// exists.
TEST_F(Groups, AProfileFromTheSurfaceKeepsTheChartFromZeroUp) {
    TMainForm& form = Start(12);
    Editor(form, [](TFormGroop& editor) { MarkUp(editor, "50", "100"); });
    ASSERT_EQ(form.Groops.GroupCount(), 1);
    QChart* chart = Named<QChartView>(&form.Groups(), "ChartGroop")->chart();
    const auto* x = static_cast<QValueAxis*>(chart->axes(Qt::Horizontal).at(0));
    const auto* y = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).at(0));
    EXPECT_GE(x->min(), 0.0);
    EXPECT_LE(x->min(), 50.0);
    EXPECT_GE(x->max(), 1150.0);
    EXPECT_GE(y->min(), 0.0);
    EXPECT_LE(y->min(), 200.0);
    EXPECT_GE(y->max(), 310.0);
}

TEST_F(Groups, TheChartWritesItsNumbersWithTheDecimalComma) {
    TMainForm& form = Start(3);
    Editor(form, [](TFormGroop& editor) { MarkUp(editor, "50", "25"); });
    form.PageControl->setCurrentIndex(2);
    QApplication::processEvents();
    (void)form.grab();
    QStringList numbers;
    // The axis labels are text items in the chart's scene, so the scene is searched once the chart
    // has been painted. Only numbers with a fraction are collected, because whole ones say nothing
    // about the separator.
    for (QGraphicsItem* item : Named<QChartView>(&form.Groups(), "ChartGroop")->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            if (text->toPlainText().contains(QRegularExpression("^-?[0-9]+[.,][0-9]+$")))
                numbers << text->toPlainText();
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(numbers.isEmpty());
    for (const QString& n : numbers) EXPECT_TRUE(n.contains(',')) << n.toStdString();
}

TEST_F(Groups, HardeningDepthOfEveryGroupFollowsTheMethodAndIsRemembered) {
    // A carburized profile: 720 HV near the surface down to 470 HV in the core.
    QByteArray profile;
    for (float hv : {720.0f, 680.0f, 610.0f, 560.0f, 520.0f, 470.0f}) {
        QuadraticRecord r;
        r.hardness = hv;
        profile += Encode(r);
    }
    f.folder.Write("Data/Quadratic.dat", profile);
    TMainForm& form = f.Start();
    form.show();
    QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
    // Both groups take the same six values, but the second starts 100 µm nearer the surface. Its
    // depths must therefore be 100 less than those of the first throughout.
    Editor(form, [](TFormGroop& editor) { MarkUp(editor, "100", "200"); });
    Editor(form, [](TFormGroop& editor) { MarkUp(editor, "0", "200"); });
    ASSERT_EQ(form.Groops.GroupCount(), 2);

    DepthPanel& panel = *Named<DepthPanel>(&form.Groups(), "DepthPanel");
    auto* comboDepthMethod = Named<QComboBox>(&panel, "ComboDepthMethod");
    auto* depthTable = Named<QTableWidget>(&panel, "DepthTable");
    auto* editCustomLimit = Named<QLineEdit>(&panel, "EditCustomLimit");
    auto* spinCorePoints = Named<QSpinBox>(&panel, "SpinCorePoints");
    auto* editChdLimit = Named<QLineEdit>(&panel, "EditChdLimit");
    EXPECT_EQ(comboDepthMethod->currentText(), "CHD");
    EXPECT_EQ(Column(depthTable, 0), (QStringList{"Группа 1", "Группа 2"}));
    EXPECT_EQ(Column(depthTable, 1), (QStringList{"550,0", "550,0"}));
    EXPECT_EQ(Column(depthTable, 2), (QStringList{"0,75", "0,65"}));
    // The limit of 550 HV lies between 560 at 700 µm and 520 at 900 µm, so the depth is 700 + 200
    // * 10 / 40 = 750. The column before shows the same depth in millimetres.
    EXPECT_EQ(Column(depthTable, 3), (QStringList{"750", "650"}));
    // Picks the depth lines out of the chart by object name, since the group lines are in the same
    // list. It is called anew after each change instead of keeping the pointers, which belong to
    // the chart.
    auto overlays = [&form] {
        QList<QLineSeries*> found;
        for (QAbstractSeries* s :
             Named<QChartView>(&form.Groups(), "ChartGroop")->chart()->series())
            if (s->objectName() == "DepthOverlay") found << static_cast<QLineSeries*>(s);
        return found;
    };
    // One dashed limit line at 550 HV and a mark at each depth in its group's colour.
    QList<QLineSeries*> lines = overlays();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0]->pen().style(), Qt::DashLine);
    EXPECT_EQ(lines[0]->at(0).y(), 550);
    // The marks follow the limit line in the order of the groups, so this one belongs to the
    // second group.
    EXPECT_EQ(lines[2]->at(0).x(), 650);
    EXPECT_EQ(lines[2]->pen().color(), QColor(0, 128, 0));

    // NHD: the core is the mean of the last three points, 516.7 HV, so the limit is 566.7 HV.
    comboDepthMethod->setCurrentIndex(2);
    EXPECT_EQ(Column(depthTable, 1), (QStringList{"566,7", "566,7"}));
    // The limit 566.7 lies between 610 at 500 µm and 560 at 700 µm: 500 + 200 * 43.3 / 50 = 673.
    EXPECT_EQ(Column(depthTable, 3), (QStringList{"673", "573"}));
    EXPECT_EQ(overlays().size(), 4) << "a limit line and a mark per group";
    // Asks for visibility relative to the panel, which does not depend on whether the page with
    // the panel is the one being shown.
    EXPECT_TRUE(spinCorePoints->isVisibleTo(&panel));
    EXPECT_FALSE(editChdLimit->isVisibleTo(&panel));

    // A limit typed with a point or a comma.
    comboDepthMethod->setCurrentIndex(3);
    editCustomLimit->clear();
    QTest::keyClicks(editCustomLimit, "600.0");
    // The table follows the typing without Return. For 600 HV the depth is 500 + 200 * 10 / 50 =
    // 540.
    EXPECT_EQ(Column(depthTable, 3), (QStringList{"540", "440"}));
    editCustomLimit->clear();
    QTest::keyClicks(editCustomLimit, "650,0");
    QTest::keyClick(editCustomLimit, Qt::Key_Return);
    EXPECT_EQ(Column(depthTable, 1), (QStringList{"650,0", "650,0"}));
    // Here the limit lies between 680 at 300 µm and 610 at 500 µm: 300 + 200 * 30 / 70 = 385.7,
    // shown as 386.
    EXPECT_EQ(Column(depthTable, 3), (QStringList{"386", "286"}));
    editCustomLimit->clear();
    QTest::keyClicks(editCustomLimit, "abc");
    // Text that is not a number leaves no limit: the table says so in each row and the chart loses
    // its depth lines, without a message box.
    EXPECT_EQ(Column(depthTable, 2), (QStringList{"граница не задана", "граница не задана"}));
    EXPECT_EQ(overlays().size(), 0);
    editCustomLimit->clear();
    // A valid limit is entered again, because this is the value expected back after the restart.
    QTest::keyClicks(editCustomLimit, "650");
    QTest::keyClick(editCustomLimit, Qt::Key_Return);

    QTest::mouseClick(Named<QPushButton>(&form.Groups(), "ButtonClear"), Qt::LeftButton);
    EXPECT_EQ(depthTable->rowCount(), 0);
    EXPECT_TRUE(f.prompter.boxes.isEmpty());

    // The method and its limit come back with the program.
    MainFormFixture again;
    // Copied before the start, so that the second program finds the settings when it builds its
    // panel.
    again.folder.Write("Config/Depth.cfg", f.folder.Read("Config/Depth.cfg"));
    TMainForm& second = again.Start();
    EXPECT_EQ(Named<QComboBox>(&second.Groups(), "ComboDepthMethod")->currentText(),
              "своя граница");
    EXPECT_EQ(Named<QLineEdit>(&second.Groups(), "EditCustomLimit")->text(), "650");
}

TEST_F(Groups, ADepthSettingsFileThatCannotBeWrittenIsReported) {
    TMainForm& form = Start(3);
    // Set up after the start, so the failure meets only the write that the change of method sets
    // off.
    const FailingDisk disk("Depth.cfg");
    Named<QComboBox>(&form.Groups(), "ComboDepthMethod")->setCurrentIndex(1);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
    EXPECT_TRUE(f.prompter.boxes[0].text.contains("Depth.cfg"));
}
