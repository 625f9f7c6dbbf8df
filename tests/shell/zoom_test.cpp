/*
 * Drives the picture view of the main window with real mouse, wheel and key events and checks
 * zoom, scrolling, marks, the loupe and the shortcuts, then checks the help page that describes
 * them. The Zooming fixture opens one known picture; its helpers convert between viewport,
 * scrolled contents and picture pixels, and the tests compare these with what the window shows or
 * stores. The help test needs no main window: it splits the document into sections by their
 * anchors and compares them with a table of topics.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <set>

#include "helpform.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "imagezoom.h"
#include "mainformfixture.h"
#include "records.h"

namespace {

// A main window with a load of 0.1 kgf, a scale of 0.25 µm per pixel and an 800 x 600 grey image
// open, shown and active (shortcuts need an active window).
class Zooming : public ::testing::Test {
  protected:
    // The load, the scale and the picture are written before Start, which reads the tables. The
    // picture is added last, when the window has its size and is active, so that the layout it
    // meets is the one the tests measure.
    void SetUp() override {
        f.WriteOneLoadAndScale();
        image = f.WriteGreyPicture();
        form = &f.Start();
        form->resize(1200, 800);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->AddImageFile(image);
    }
    QScrollBar* H() { return form->ScrollBox->horizontalScrollBar(); }
    QScrollBar* V() { return form->ScrollBox->verticalScrollBar(); }
    // The picture point (fractional) under a viewport position.
    QPointF PictureAt(QPoint viewport) {
        // Adding the scroll values turns the viewport point into a point of the scrolled contents;
        // subtracting the picture's position takes off the margin that centres a small picture;
        // dividing by the zoom gives picture pixels. With scroll 400, no margin and zoom 2,
        // viewport x 300 is picture x 350.
        return QPointF(viewport + QPoint(H()->value(), V()->value()) - form->Image->pos()) /
               form->Image->Zoom();
    }
    void Wheel(QPoint viewport, int delta, Qt::KeyboardModifiers modifiers) {
        QWidget* target = form->ScrollBox->viewport();
        // The delta is Qt's angle delta, 120 for one notch of a common wheel; the pixel delta
        // stays empty. The event carries both the local and the global position, and they must
        // name the same point.
        QWheelEvent wheel(viewport, target->mapToGlobal(viewport), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        // The event is handled before sendEvent returns, so callers can read the new zoom and
        // scroll values straight away.
        QApplication::sendEvent(target, &wheel);
    }

    MainFormFixture f;
    // Points into f, which must outlive it; set by SetUp for each test.
    TMainForm* form = nullptr;
    QString image;
};

}  // namespace

TEST_F(Zooming, ClicksAt400PerCentLandOnThePixelsUnderThePointer) {
    // Four steps lead from the zoom the picture opens with to 4.0. The assertion stops the test
    // otherwise, since the click positions below are worked out for a factor of 4.
    for (int i = 0; i < 4; ++i) QTest::keyClick(form, Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_EQ(form->Image->Zoom(), 4.0);
    EXPECT_EQ(form->Zoom->ZoomLabel->text(), "400 %");
    EXPECT_EQ(form->Image->size(), QSize(3200, 2400));
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    // Each corner clicked somewhere inside its 4 x 4 block of screen pixels.
    const QPoint corners[] = {{400, 240}, {460, 300}, {340, 300}, {400, 360}};
    // Offsets of 0 to 3 stay inside one picture pixel. The first click is at y 240 x 4 + 3 = 963,
    // and 963 / 4 = 240.75 must be cut down to 240; rounding would give 241 and spoil the
    // diagonal.
    const QPoint within[] = {{0, 3}, {3, 0}, {1, 2}, {3, 3}};
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(form->Image, Qt::LeftButton, {}, corners[i] * 4 + within[i]);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes.back().text,
              "Средняя диагональ \t\t30,0 мкм\nБольшая диагональ \t30,0 мкм\nМеньшая диагональ "
              "\t30,0 мкм\nМикротвёрдость \t\t206,0 HV 0,100");
    const QByteArray db = f.folder.Read("Data/Quadratic.dat");
    // One measurement makes one record of 60 bytes. The size is asserted first because
    // DecodeQuadratic gets a bare pointer and no length.
    ASSERT_EQ(db.size(), 60);
    const QuadraticRecord r = DecodeQuadratic(db.constData());
    // Sets make the comparison independent of the order in which the corners are stored.
    std::set<std::pair<int, int>> stored, clicked;
    for (int i = 0; i < 4; ++i) {
        stored.insert({r.x[i], r.y[i]});
        clicked.insert({corners[i].x(), corners[i].y()});
    }
    EXPECT_EQ(stored, clicked) << "whole picture pixels, as at 1:1";
    EXPECT_EQ(form->Image->Zoom(), 4.0) << "a measurement keeps the zoom";
}

TEST_F(Zooming, StepsFitAndOneToOne) {
    // Fitting must keep the proportions, so only one side has to fill the viewport, give or take a
    // pixel of rounding; the other side may be shorter and is centred.
    QTest::mouseClick(form->Zoom->FitButton, Qt::LeftButton);
    const QSize viewport = form->ScrollBox->viewport()->size();
    EXPECT_LE(form->Image->width(), viewport.width());
    EXPECT_LE(form->Image->height(), viewport.height());
    EXPECT_TRUE(form->Image->width() >= viewport.width() - 1 ||
                form->Image->height() >= viewport.height() - 1)
        << "as large as fits";
    EXPECT_EQ(form->Image->pos(), QPoint((viewport.width() - form->Image->width()) / 2,
                                         (viewport.height() - form->Image->height()) / 2));
    // Back to 100 % so that the walks below count their clicks from a known step.
    QTest::mouseClick(form->Zoom->ActualSizeButton, Qt::LeftButton);
    EXPECT_EQ(form->Image->size(), QSize(800, 600));
    EXPECT_EQ(form->Zoom->ZoomLabel->text(), "100 %");
    // Down to 25 % and no further, up to 800 % and no further.
    const struct {
        // Pointers to members let one table drive both buttons. The rows depend on their order:
        // the second walk starts at the 25 % the first one ended on.
        QToolButton* ImageZoom::*button;
        int clicks;
        const char* label;
    } walks[] = {{&ImageZoom::ZoomOutButton, 6, "25 %"}, {&ImageZoom::ZoomInButton, 12, "800 %"}};
    for (const auto& walk : walks) {
        // There are more clicks than steps, so the last ones press against the limit and must
        // change nothing.
        for (int i = 0; i < walk.clicks; ++i)
            QTest::mouseClick(form->Zoom->*(walk.button), Qt::LeftButton);
        EXPECT_EQ(form->Zoom->ZoomLabel->text(), walk.label);
    }
    // One step down from 800 % is 600 %. Had the surplus clicks been counted somewhere, the label
    // would still read 800 % here.
    QTest::keyClick(form, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form->Zoom->ZoomLabel->text(), "600 %");
    QTest::keyClick(form, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form->Zoom->ZoomLabel->text(), "100 %");
}

TEST_F(Zooming, CtrlWheelZoomsAboutThePointer) {
    const QPoint at(300, 200);
    // Taken before the zoom changes: PictureAt works with the current zoom and scroll values.
    const QPointF before = PictureAt(at);
    Wheel(at, 120, Qt::ControlModifier);
    Wheel(at, 120, Qt::ControlModifier);
    EXPECT_EQ(form->Image->Zoom(), 2.0);
    const QPointF after = PictureAt(at);
    // Scroll bars hold whole screen pixels, so the point cannot be kept exactly; at zoom 2 one
    // screen pixel is half a picture pixel, which sets the tolerance.
    EXPECT_NEAR(after.x(), before.x(), 0.5);
    EXPECT_NEAR(after.y(), before.y(), 0.5);
    Wheel(at, -120, Qt::ControlModifier);
    EXPECT_EQ(form->Image->Zoom(), 1.5);
    Wheel(at, 60, Qt::ControlModifier);  // half a notch of a fine wheel: not yet a step
    EXPECT_EQ(form->Image->Zoom(), 1.5);
    // The first 60 must be remembered: 60 + 60 makes the 120 of a full notch and gives one step,
    // from 1.5 to 2.0.
    Wheel(at, 60, Qt::ControlModifier);
    EXPECT_EQ(form->Image->Zoom(), 2.0);
    Wheel(at, -120, Qt::NoModifier);  // the plain wheel scrolls
    EXPECT_EQ(form->Image->Zoom(), 2.0);
}

TEST_F(Zooming, DraggingWithThePointerMovesThePictureWithTheMouse) {
    // At zoom 4 the picture is 3200 x 2400, far larger than the window, so both scroll bars have a
    // range to move in.
    form->Zoom->SetZoom(4.0);
    const int h = H()->value(), v = V()->value();
    ASSERT_GT(h, 100);
    ASSERT_GT(v, 100);
    QTest::mousePress(form->Image, Qt::LeftButton, {}, {1601, 1201});
    QTest::mouseMove(form->Image,
                     {1561, 1181});  // 40 and 20 screen pixels: 10 and 5 picture pixels
    // The signs are opposite: the mouse goes 40 to the left, and the scroll value grows by 40,
    // which carries the picture left with it. The amount is in screen pixels, not divided by the
    // zoom.
    EXPECT_EQ(H()->value(), h + 40);
    EXPECT_EQ(V()->value(), v + 20);
    QTest::mouseRelease(form->Image, Qt::LeftButton, {}, {1561, 1181});
}

TEST_F(Zooming, MarksStayVisibleWhenZoomedOutAndEscStillErasesThem) {
    // At 25 % the picture is 200 x 150 on screen and 4 x 4 picture pixels share one screen pixel,
    // so a mark that shrank with the picture could all but vanish.
    form->Zoom->SetZoom(0.25);
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    const QPoint corner(401, 241);
    QTest::mouseClick(form->Image, Qt::LeftButton, {},
                      form->Image->Mapping().CentreOf(corner).toPoint());
    ASSERT_EQ(form->Tools.ClickCount(), 1);
    // Grabs the widget as painted, marks included, and counts red pixels in a 13 x 13 square
    // around the point. Grey has equal red and green, so the picture itself never passes both
    // tests, and the bounds check keeps the square inside the image near an edge.
    const auto redNear = [this](QPoint centre) {
        const QImage shown = form->Image->grab().toImage();
        int red = 0;
        for (int y = centre.y() - 6; y <= centre.y() + 6; ++y)
            for (int x = centre.x() - 6; x <= centre.x() + 6; ++x)
                if (shown.rect().contains(x, y) && qRed(shown.pixel(x, y)) > 200 &&
                    qGreen(shown.pixel(x, y)) < 100)
                    ++red;
        return red;
    };
    const QPoint onScreen = form->Image->Mapping().CentreOf(corner).toPoint();
    EXPECT_GE(redNear(onScreen), 8);
    // The count has to fall to exactly zero, which shows that the mark is gone from the painted
    // widget and not merely from the list of clicks.
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(redNear(onScreen), 0);
}

TEST_F(Zooming, TheLoupeFollowsTheMeasuringToolsAndItsSwitch) {
    // The loupe needs both a measuring tool and its switch. The pointer shows none even with the
    // switch on, and the last two rows keep the same tool and turn only the switch.
    const struct {
        QToolButton* MainToolBar::*tool;
        bool loupeSwitch;
        bool loupe;
    } cases[] = {
        {&MainToolBar::PointButton, true, false}, {&MainToolBar::HVButton, true, true},
        {&MainToolBar::LineButton, true, true},   {&MainToolBar::HBButton, false, false},
        {&MainToolBar::HBButton, true, true},
    };
    for (const auto& c : cases) {
        form->Zoom->LoupeButton->setChecked(c.loupeSwitch);
        QTest::mouseClick(form->MainToolBar->*(c.tool), Qt::LeftButton);
        EXPECT_EQ(form->Image->LoupeEnabled(), c.loupe)
            << (form->MainToolBar->*(c.tool))->objectName().toStdString();
    }
}

TEST_F(Zooming, ShortcutsOpenCloseSelectToolsAndShowHelp) {
    QTest::keyClick(form, Qt::Key_O, Qt::ControlModifier);
    // The fixture's chooser records the request, so no dialog blocks the test. The title tells
    // that the request came from opening a picture.
    ASSERT_EQ(f.chooser.requests.size(), 1);
    EXPECT_EQ(f.chooser.requests.back().title, "Открыть изображение");
    QTest::keyClick(form, Qt::Key_W, Qt::ControlModifier);
    // Ctrl+W must empty the list and the canvas alike. The tool keys below are then pressed with
    // no picture open.
    EXPECT_EQ(form->ListImage->count(), 0);
    EXPECT_FALSE(form->Image->HasPicture());

    const struct {
        Qt::Key key;
        int toolMode;
    } tools[] = {{Qt::Key_3, 1}, {Qt::Key_7, 5}, {Qt::Key_2, 0}, {Qt::Key_4, 2},
                 {Qt::Key_5, 3}, {Qt::Key_6, 4}, {Qt::Key_1, -1}};
    for (const auto& t : tools) {
        QTest::keyClick(form, t.key, Qt::ControlModifier);
        EXPECT_EQ(form->ToolMode, t.toolMode);
    }
    EXPECT_EQ(form->MainToolBar->HVButton->toolTip(),
              "Четырёхгранная пирамида с квадратным основанием (Ctrl+3)");

    QTest::keyClick(form, Qt::Key_F1);
    EXPECT_TRUE(form->HelpWindow().isVisible());
    // Searched as plain text, so formatting inside a phrase does not get in the way.
    const QString help = form->HelpWindow().Browser->toPlainText();
    for (const char* text : {"Ctrl+O", "По размеру окна", "лупа", "vickers-d120px.jpg", "206,0 HV"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(text))) << text;
}

// The help has a section for every part of the operator's work: a heading carrying its anchor, a
// line of the contents linking to it, and in the section the names the operator meets there.
TEST(HelpPage, HasASectionForEveryOperatorTopic) {
    THelpForm help;
    const QTextDocument* page = help.Browser->document();
    // Each anchored block starts a section that runs to the next one; the text before the first
    // is the contents.
    QMap<QString, QStringList> sections;
    // Targets are kept as written, with their "#", for example "#zoom"; section keys have none, so
    // it is added or cut off when the two are compared.
    QSet<QString> links;
    QString current;
    // The fragments of a block are read before its text is stored, so a block carrying an anchor
    // already belongs to the new section and its heading becomes the first line. A block without
    // an anchor goes to the section still open; before the first anchor current is empty and the
    // text is dropped, though its links are kept.
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.anchorNames().isEmpty()) current = format.anchorNames().first();
            if (!format.anchorHref().isEmpty()) links << format.anchorHref();
        }
        if (!current.isEmpty()) sections[current] << block.text();
    }

    const struct {
        const char* anchor;
        const char* heading;
        const char* mentions;  // separated by "|"
    } topics[] = {
        {"work", "Порядок работы и измерение",
         "Настройка|«Масштаб»|«Нагрузка»|Открыть изображение|Esc|Enter|«Да»|Калибр"},
        {"auto", "Автоматический контур", "Авто|Принять|дважды|Enter|Esc|Не найдено"},
        {"data", "Данные: результаты, статистика, журнал, архивы",
         "Откл|Подробно|Ctrl+C|Экспорт в CSV…|Удалить|Очистка текущей базы|Открыть архив|"
         "Сохранить в архив|Автосохранение"},
        {"convert", "Перевод в другие шкалы", "Конвертация|Исходные значения|вне таблицы|HardBase"},
        {"charts", "Гистограмма и график", "Гистограмма|Проценты|График|Аппроксимация|Растояние"},
        {"groups", "Группы и глубина упрочнённого слоя",
         "Редактор групп|Загрузить группу|Глубина упрочнения|CHD|SHD|NHD|своя граница|"
         "ниже границы у поверхности|не достигнута|пересекает границу снова"},
        {"report", "Отчёт",
         "Создание отчёта|Настройка отчёта|Заголовок|Вывод|Данные групп|Подпись|"
         "Автоотчёт Kelvane.docx"},
        {"zoom", "Увеличение и лупа", "По размеру окна|1:1|лупа|Лупа|400 %"},
        {"keys", "Клавиши", "Ctrl+O|Ctrl+W|Ctrl+7|Ctrl+0|Esc|Enter|Ctrl+C|Delete|F1"},
        {"camera", "Камера",
         "Мастер съёмки|Имитатор камеры|Сохранить видеокадр на диске|Конфигурация драйвера|"
         "Настройки камеры|Image"},
        {"scanner", "Сканер",
         "TWAIN|Настройка TWAIN|Сохранить как...|Автонумерация|Отмена|NewImage0.jpg"},
        {"stage", "Моторизованный стол",
         "Калибровка стола…|Модуль автоматического управления столом|Дальше >|Старт >|"
         "Идёт нагружение…|< Начало|Стол не двигается, пока идёт нагружение.|"
         "Продолжить ожидание ?"},
        {"files", "Где хранятся файлы", "Config|Data|Temp|Image|Archives|Groop|HardBase"},
        {"samples", "Пробные снимки", "vickers-d120px.jpg|206,0 HV|brinell-d200px.jpg|76,3 HB"},
    };
    for (const auto& t : topics) {
        const QString anchor = QString::fromUtf8(t.anchor);
        EXPECT_TRUE(links.contains("#" + anchor)) << "no contents line for " << t.anchor;
        const QStringList section = sections.value(anchor);
        // An empty list has no first() to read, so a missing section is recorded as a failure and
        // skipped, and the remaining topics are still checked.
        if (section.isEmpty()) {
            ADD_FAILURE() << "no section " << t.anchor;
            continue;
        }
        EXPECT_EQ(section.first(), QString::fromUtf8(t.heading)) << t.anchor;
        // Blocks are joined with line breaks, so a name is found only if it stands whole within
        // one block. Each name must occur in its own section; elsewhere on the page it does not
        // count.
        const QString text = section.join('\n');
        for (const QString& name : QString::fromUtf8(t.mentions).split('|'))
            EXPECT_TRUE(text.contains(name)) << t.anchor << " lacks " << name.toStdString();
    }
    // No link of the page leads nowhere.
    for (const QString& link : links)
        EXPECT_TRUE(!link.startsWith('#') || sections.contains(link.mid(1)))
            << link.toStdString() << " leads nowhere";
}

// A Ctrl + wheel turn moves the picture under the still pointer: the loupe shows the pixels now
// under it at once, not those under the pointer before the turn.
TEST_F(Zooming, AfterCtrlWheelTheLoupeShowsThePixelsUnderThePointer) {
    // The loupe works with measuring tools only, so one is chosen before the pointer is moved.
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    QWidget* viewport = form->ScrollBox->viewport();
    const QPoint at(300, 200);
    // The point is fixed in the viewport, but mouseMove wants it relative to the picture. This is
    // the only mouse move in the test: afterwards only the wheel turns, so the loupe cannot be put
    // right by a later move.
    QTest::mouseMove(form->Image, form->Image->mapFrom(viewport, at));
    // Worked out anew at each call, from the zoom and scroll values of that moment. floor gives
    // the pixel that contains the point.
    auto expected = [&] {
        const QPointF p = PictureAt(at);
        return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
    };
    ASSERT_TRUE(form->Image->LoupePixel());
    EXPECT_EQ(*form->Image->LoupePixel(), expected());
    // Three steps in and one out, so that the loupe is checked in both directions.
    for (int delta : {120, 120, 120, -120}) {
        Wheel(at, delta, Qt::ControlModifier);
        ASSERT_TRUE(form->Image->LoupePixel()) << delta;
        const QPoint shown = *form->Image->LoupePixel();
        // One pixel of difference along one axis is allowed after a turn, where rounded scroll
        // values can put the point just across a pixel border. Before any turn the match had to be
        // exact.
        EXPECT_LE((shown - expected()).manhattanLength(), 1)
            << "zoom " << form->Image->Zoom() << ": loupe at " << shown.x() << "," << shown.y()
            << ", pointer over " << expected().x() << "," << expected().y();
    }
}
