/*
 * Checks the main window's frame: its starting state, the toolbar's order and hints, what each
 * tool shows or hides, and which choices are kept. The tests work on a temporary folder and start
 * the window only after writing the files it should find, since tables, databases and the ball
 * choice are picked up from there. Many windows are never shown, so visibility is mostly judged by
 * explicit hidden flags and toolbar actions instead of by what is on screen. Picture placement is
 * tested as plain arithmetic without a window, and the last test sets up the application object
 * itself.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "aboutdlg.h"
#include "appsetup.h"
#include "datapage.h"
#include "groupspage.h"
#include "imagecanvas.h"
#include "mainformfixture.h"
#include "namedchild.h"

namespace {

// A widget placed on a QToolBar is shown and hidden through the action that wraps it, so the
// action is asked. This also works while the window itself has not been shown. A widget that is
// not on the toolbar gives false, the same answer as a hidden one.
bool ToolbarWidgetVisible(TMainForm& form, QWidget* widget) {
    for (QAction* action : form.MainToolBar->actions())
        if (form.MainToolBar->widgetForAction(action) == widget) return action->isVisible();
    return false;
}

}  // namespace

// The folder is empty here, so these are the values the window falls back on without any settings,
// tables or databases.
TEST(MainWindow, CaptionSizeAndInitialState) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("VELMORA Sciviro Kelvane 2.3"));
    EXPECT_EQ(form.minimumSize(), QSize(1100, 530));
    // Mode -1 is the pointer, which is why its button is the checked one; the measuring tools have
    // modes from 0 to 5.
    EXPECT_EQ(form.ToolMode, -1);
    EXPECT_TRUE(form.MainToolBar->PointButton->isChecked());
    EXPECT_EQ(form.PageControl->currentIndex(), 0);
    EXPECT_EQ(form.PageControl->tabText(0), QStringLiteral("Измерение"));
    EXPECT_EQ(form.PageControl->tabText(1), QStringLiteral("Данные"));
    EXPECT_EQ(form.PageControl->tabText(2), QStringLiteral("Группы"));
    // isHidden() tells whether the panel itself was hidden. isVisible() would be false for
    // everything in a window that has not been shown, and would prove nothing.
    EXPECT_TRUE(Named<QWidget>(&form.Data(), "DataMode")->isHidden());
    EXPECT_FALSE(ToolbarWidgetVisible(form, form.MainToolBar->ComboBoxBr));
    EXPECT_EQ(form.MainToolBar->ComboBoxBr->currentIndex(), 0);
    EXPECT_EQ(form.MainToolBar->ComboBoxBr->count(), 5);
    // The ball sizes are shown with a decimal comma. Index 0, selected above, is the 10 mm ball.
    EXPECT_EQ(form.MainToolBar->ComboBoxBr->itemText(2), QStringLiteral("2,5"));
    EXPECT_FALSE(form.MainToolBar->TestProc->isChecked());
    EXPECT_TRUE(form.MainToolBar->InformBtn->isChecked());
    EXPECT_TRUE(form.MainToolBar->AutoNumberItem->isChecked());
    // With no scale table to choose from, the factor is 1, which leaves lengths in pixels
    // unchanged.
    EXPECT_EQ(form.ScaleFactor, 1.0f);
    EXPECT_EQ(form.Data().MeanHardness, 0.0f);
}

TEST(MainWindow, ToolbarOrderAndHints) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    // Listed from left to right. The automatic contour button belongs to the measuring page but
    // has its place on this toolbar, after the method buttons. The ball label is included with an
    // empty hint because it is a toolbar widget like the others.
    const QList<QPair<QWidget*, QString>> expected = {
        {form.MainToolBar->VideoSource, "Камера"},
        {form.MainToolBar->ScanerBnt, "TWAIN"},
        {form.MainToolBar->AddButton, "Открыть изображение (Ctrl+O)"},
        {form.MainToolBar->RemButton, "Закрыть изображение (Ctrl+W)"},
        {form.MainToolBar->RemAllButton, "Закрыть все изображения"},
        {form.MainToolBar->PointButton, "Указка (Ctrl+1)"},
        {form.MainToolBar->LineButton, "Линейный промер (Ctrl+2)"},
        {form.MainToolBar->HVButton, "Четырёхгранная пирамида с квадратным основанием (Ctrl+3)"},
        {form.MainToolBar->HtrButton,
         "Трёхгранная пирамида с основанием в виде равностороннего треугольника (Ctrl+4)"},
        {form.MainToolBar->HromButton, "Четырёхгранная пирамида с ромбическим основанием (Ctrl+5)"},
        {form.MainToolBar->HbclButton, "Бицилиндрический наконечник (Ctrl+6)"},
        {form.MainToolBar->HBButton, "Твердость по Бринеллю (Ctrl+7)"},
        {form.MeasurePage->AutoButton,
         "Авто: контур отпечатка по одному щелчку внутри него (двойной щелчок находит его всегда)"},
        {form.MainToolBar->TestProc, "Фильтрация измерений"},
        {form.MainToolBar->InformBtn, "Информация о текущем измерении"},
        {form.MainToolBar->MastList, "Масштаб"},
        {form.MainToolBar->PList, "Нагрузка"},
        {Named<QLabel>(form.MainToolBar, "BallLabel"), ""},
        {form.MainToolBar->ComboBoxBr, "Шарик, мм"},
        {form.MainToolBar->Particulars, "Сведения об испытании"},
        {form.MainToolBar->Laboratory, "Лаборатория"},
        {form.MainToolBar->SetLoading, "Настройка"},
        {form.MainToolBar->About, "О программе"},
        {form.MainToolBar->ExitBtn, "Выход"},
    };
    QList<QWidget*> order;
    // Separators are left out, so the list gives the order of the controls and not their grouping.
    for (QAction* action : form.MainToolBar->actions())
        if (QWidget* w = form.MainToolBar->widgetForAction(action); w && !action->isSeparator())
            order << w;
    // Must stop the test on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(order.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(order[i], expected[i].first) << i;
        EXPECT_EQ(expected[i].first->toolTip(), expected[i].second) << i;
    }
    EXPECT_EQ(form.MainToolBar->MastList->width(), 205);
    EXPECT_EQ(form.MainToolBar->PList->width(), 94);
    EXPECT_EQ(form.MainToolBar->PList->maxVisibleItems(), 30);
    const QList<QAction*> scanItems = form.MainToolBar->PopupScan->actions();
    ASSERT_EQ(scanItems.size(), 3);
    EXPECT_EQ(scanItems[0]->text(), QStringLiteral("Настройка TWAIN"));
    EXPECT_EQ(scanItems[1]->text(), QStringLiteral("Сохранить как..."));
    EXPECT_EQ(scanItems[2]->text(), QStringLiteral("Автонумерация"));
}

// Goes through all seven tools in one window, so each case also checks that the state of the one
// before is cleared away: the pointer after Brinell has to hide the ball selector and empty the
// title.
TEST(MainWindow, ToolButtonsSwitchModeDataPanelTitleAndExtras) {
    MainFormFixture f;
    // Empty files are enough: a database without records still counts as present, and its method
    // shows the data panel.
    for (const char* name : {"Quadratic", "Triangular", "Rhombic", "BiCylindric", "Brinell"})
        f.folder.Write(QStringLiteral("Data/%1.dat").arg(name), QByteArray());
    TMainForm& form = f.Start();
    form.show();
    // Buttons are named by pointers to members, so the table does not depend on a particular
    // window. The grouping button is expected for the square pyramid alone and the ball selector
    // for Brinell alone. The pointer and the line tool have no database, so no panel is expected
    // for them.
    const struct {
        QToolButton* MainToolBar::*button;
        int mode;
        bool dataShown;
        const char* title;  // nullptr: left to the results refresh
        bool groupShown;
        bool ballShown;
    } cases[] = {
        {&MainToolBar::HBButton, 5, true, "Твердость по Бринеллю", false, true},
        {&MainToolBar::PointButton, -1, false, "", false, false},
        {&MainToolBar::HtrButton, 2, true,
         "Трёхгранная пирамида с основанием в виде правильного треугольника", false, false},
        {&MainToolBar::LineButton, 0, false, "", false, false},
        {&MainToolBar::HromButton, 3, true, "Четырёхгранная пирамида с ромбическим основанием",
         false, false},
        {&MainToolBar::HbclButton, 4, true, "Бицилиндрический наконечник", false, false},
        {&MainToolBar::HVButton, 1, true, nullptr, true, false},
    };
    for (const auto& c : cases) {
        // Applies the member pointer to this window's toolbar to get the actual button.
        QToolButton* button = form.MainToolBar->*(c.button);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(form.ToolMode, c.mode);
        EXPECT_TRUE(button->isChecked()) << c.mode;
        EXPECT_EQ(!Named<QWidget>(&form.Data(), "DataMode")->isHidden(), c.dataShown) << c.mode;
        // A null title skips the check, while an empty string is a real expectation: the label
        // must be blank.
        if (c.title) {
            EXPECT_EQ(Named<QLabel>(&form.Data(), "TitleData")->text(), QString::fromUtf8(c.title))
                << c.mode;
        }
        EXPECT_EQ(!Named<QPushButton>(&form.Data(), "ButtonGroop")->isHidden(), c.groupShown)
            << c.mode;
        EXPECT_EQ(ToolbarWidgetVisible(form, form.MainToolBar->ComboBoxBr), c.ballShown) << c.mode;
        EXPECT_EQ(form.PageControl->currentIndex(), 0) << "a tool does not switch pages";
        // Counts the pressed buttons among the seven tools. Together with the check that the
        // clicked one is down, a sum of 1 means that the previous tool was released.
        int down = 0;
        for (QToolButton* b :
             {form.MainToolBar->PointButton, form.MainToolBar->LineButton,
              form.MainToolBar->HVButton, form.MainToolBar->HtrButton, form.MainToolBar->HromButton,
              form.MainToolBar->HbclButton, form.MainToolBar->HBButton})
            down += b->isChecked();
        EXPECT_EQ(down, 1);
    }
}

TEST(MainWindow, AMethodWithoutADatabaseHidesTheDataPanel) {
    MainFormFixture f;
    // 28 bytes are one record, which is the count expected in the panel below.
    f.folder.Write("Data/Rhombic.dat", QByteArray(28, '\0'));
    TMainForm& form = f.Start();
    QTest::mouseClick(form.MainToolBar->HromButton, Qt::LeftButton);
    EXPECT_FALSE(Named<QWidget>(&form.Data(), "DataMode")->isHidden());
    EXPECT_EQ(Named<QLabel>(&form.Data(), "DCount")->text(), "1");
    // This method has no file in the folder. The panel goes away, but the title must still change,
    // or it would name the method used before.
    QTest::mouseClick(form.MainToolBar->HbclButton, Qt::LeftButton);
    EXPECT_TRUE(Named<QWidget>(&form.Data(), "DataMode")->isHidden());
    EXPECT_EQ(Named<QLabel>(&form.Data(), "TitleData")->text(), "Бицилиндрический наконечник");
}

// The choice is followed in three steps: to another tool and back, into the settings file, and
// into a new window on the same folder.
TEST(MainWindow, TheBallChoiceSurvivesOtherTools) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    form.show();
    QTest::mouseClick(form.MainToolBar->HBButton, Qt::LeftButton);
    // Index 3 is the 2 mm ball, as the line expected in the settings file shows.
    form.MainToolBar->ComboBoxBr->setCurrentIndex(3);
    QTest::mouseClick(form.MainToolBar->PointButton, Qt::LeftButton);
    EXPECT_FALSE(ToolbarWidgetVisible(form, form.MainToolBar->ComboBoxBr));
    QTest::mouseClick(form.MainToolBar->HBButton, Qt::LeftButton);
    EXPECT_EQ(form.MainToolBar->ComboBoxBr->currentIndex(), 3);
    EXPECT_TRUE(ToolbarWidgetVisible(form, Named<QLabel>(form.MainToolBar, "BallLabel")));
    // And the next run: a 2 mm user does not get the 10 mm ball without a word.
    EXPECT_EQ(f.folder.Read("Config/Ball.txt"), QByteArray("ball_mm=2\n"));
    // The old window is destroyed first. Start() builds the new one before it replaces the old
    // pointer, so without this two windows would exist at once on the same folder.
    f.form.reset();
    EXPECT_EQ(f.Start().MainToolBar->ComboBoxBr->currentIndex(), 3);
    // A choice the selector does not offer, or no file, is the 10 mm ball.
    for (const char* text : {"ball_mm=3\n", "ball_mm=2,5\n", ""}) {
        f.form.reset();
        f.folder.Write("Config/Ball.txt", text);
        // "ball_mm=" has eight characters, so text[8] is the first digit of the size. The empty
        // string is tested first because it has no character at that position. A size of 3 gives
        // index 0 and 2,5 gives index 2.
        EXPECT_EQ(f.Start().MainToolBar->ComboBoxBr->currentIndex(),
                  *text == 0 || text[8] == '3' ? 0 : 2)
            << text;
    }
}

// The two axes are independent: where the image is smaller than the view it gets a margin of half
// the difference, and where it is larger the margin is 0 and the scroll position is half the
// excess.
TEST(MainWindow, ImagePlacementCentresSmallImagesAndScrollsLargeOnesToTheMiddle) {
    // Worked values: a width of 100 in 400 leaves (400 - 100) / 2 = 150, and 101 leaves 149.5,
    // which is cut to 149. A width of 1000 scrolls by (1000 - 400) / 2 = 300, and 1001 gives
    // 300.5, again cut to 300. An image of exactly the view's size has neither margin nor scroll.
    const struct {
        QSize image, client;
        int left, top, hScroll, vScroll;
    } cases[] = {
        {{100, 50}, {400, 300}, 150, 125, 0, 0},  {{101, 51}, {400, 300}, 149, 124, 0, 0},
        {{1000, 50}, {400, 300}, 0, 125, 300, 0}, {{1001, 900}, {400, 300}, 0, 0, 300, 300},
        {{400, 300}, {400, 300}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ImagePlacement p = PlaceImage(c.image, c.client);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.horizontalScroll, c.hScroll);
        EXPECT_EQ(p.verticalScroll, c.vScroll);
    }
}

TEST(MainWindow, ResizeLimitsTheChartPanels) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    form.resize(1500, 700);
    form.show();
    // Lets the event loop deliver the resize before the limits are read.
    QTest::qWait(10);
    // The limits are compared with the width the window really has, since the desktop may not
    // grant the 1500 asked for. At 1500 they would be 1180 and 1130.
    EXPECT_EQ(Named<QWidget>(&form.Groups(), "Panel2")->maximumWidth(), form.width() - 320);
    EXPECT_EQ(Named<QTabWidget>(&form.Data(), "PageControl1")->maximumWidth(), form.width() - 370);
}

TEST(MainWindow, SelectorsStoreTheirPositions) {
    MainFormFixture f;
    LoadTable loads;
    // Each load goes to the next free place and raises the count with it, giving three entries at
    // indices 0 to 2.
    for (float v : {0.1f, 0.2f, 0.5f}) loads.loads[loads.count++] = v;
    f.folder.Write("Config/Strength.cfg", EncodeLoadTable(loads));
    ScaleTable scales;
    scales.entries[0] = {"A", 0.5f};
    scales.entries[1] = {"B", 1.0f};
    // The entries above were placed by index, so the count has to be set by hand to match them.
    scales.count = 2;
    f.folder.Write("Config/Scale.cfg", EncodeScaleTable(scales));
    TMainForm& form = f.Start();
    // The position in the list is the index in the table: 2 is the load of 0.5.
    form.MainToolBar->PList->setCurrentIndex(2);
    EXPECT_EQ(form.LoadTable.selectedIndex, 2);
    form.MainToolBar->MastList->setCurrentIndex(1);  // no image open: only the index changes
    EXPECT_EQ(form.ScaleTable.selectedIndex, 1);
    // Choosing a scale must not need a picture, nor bring one about.
    EXPECT_FALSE(form.Image->HasPicture());
}

TEST(MainWindow, AboutBoxShowsVersionAndBuild) {
    MainFormFixture f;
    TMainForm& form = f.Start();
    EXPECT_EQ(form.AboutWindow().windowTitle(), QStringLiteral("О программе"));
    // Only the beginnings are compared, so what follows the version number or the word for the
    // build may change without breaking the test.
    EXPECT_TRUE(form.AboutWindow().Version->text().startsWith(QStringLiteral("Версия 2.3")));
    EXPECT_TRUE(form.AboutWindow().Build->text().startsWith(QStringLiteral("Сборка ")));
}

// The set-up acts on the one application object of the test program, so its effects are not
// limited to this test and may be seen by tests that run later in the same process.
TEST(MainWindow, QtsOwnDialogsSpeakRussian) {
    InitialiseApplication(*qApp);
    // translate() gives back the source text when no translation is loaded, so "&Yes" here would
    // mean that Qt's own catalogue is missing. The ampersand marks the shortcut letter and is part
    // of the text.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Да"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Нет"));
    // A default-constructed QLocale follows the application's default locale, so this shows that
    // number formatting was switched along with the texts.
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
}
