#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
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
        return QPointF(viewport + QPoint(H()->value(), V()->value()) - form->Image->pos()) /
               form->Image->Zoom();
    }
    void Wheel(QPoint viewport, int delta, Qt::KeyboardModifiers modifiers) {
        QWidget* target = form->ScrollBox->viewport();
        QWheelEvent wheel(viewport, target->mapToGlobal(viewport), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }

    MainFormFixture f;
    TMainForm* form = nullptr;
    QString image;
};

}  // namespace

TEST_F(Zooming, ClicksAt400PerCentLandOnThePixelsUnderThePointer) {
    for (int i = 0; i < 4; ++i) QTest::keyClick(form, Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_EQ(form->Image->Zoom(), 4.0);
    EXPECT_EQ(form->Zoom->ZoomLabel->text(), "400 %");
    EXPECT_EQ(form->Image->size(), QSize(3200, 2400));
    QTest::mouseClick(form->HVButton, Qt::LeftButton);
    // Each corner clicked somewhere inside its 4 x 4 block of screen pixels.
    const QPoint corners[] = {{400, 240}, {460, 300}, {340, 300}, {400, 360}};
    const QPoint within[] = {{0, 3}, {3, 0}, {1, 2}, {3, 3}};
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(form->Image, Qt::LeftButton, {}, corners[i] * 4 + within[i]);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes.back().text,
              "Средняя диагональ \t\t30,0 мкм\nБольшая диагональ \t30,0 мкм\nМеньшая диагональ "
              "\t30,0 мкм\nМикротвёрдость \t\t206,0 HV 0,100");
    const QByteArray db = f.folder.Read("Data/Quadratic.dat");
    ASSERT_EQ(db.size(), 60);
    const QuadraticRecord r = DecodeQuadratic(db.constData());
    std::set<std::pair<int, int>> stored, clicked;
    for (int i = 0; i < 4; ++i) {
        stored.insert({r.x[i], r.y[i]});
        clicked.insert({corners[i].x(), corners[i].y()});
    }
    EXPECT_EQ(stored, clicked) << "whole picture pixels, as at 1:1";
    EXPECT_EQ(form->Image->Zoom(), 4.0) << "a measurement keeps the zoom";
}

TEST_F(Zooming, StepsFitAndOneToOne) {
    QTest::mouseClick(form->Zoom->FitButton, Qt::LeftButton);
    const QSize viewport = form->ScrollBox->viewport()->size();
    EXPECT_LE(form->Image->width(), viewport.width());
    EXPECT_LE(form->Image->height(), viewport.height());
    EXPECT_TRUE(form->Image->width() >= viewport.width() - 1 ||
                form->Image->height() >= viewport.height() - 1)
        << "as large as fits";
    EXPECT_EQ(form->Image->pos(), QPoint((viewport.width() - form->Image->width()) / 2,
                                         (viewport.height() - form->Image->height()) / 2));
    QTest::mouseClick(form->Zoom->ActualSizeButton, Qt::LeftButton);
    EXPECT_EQ(form->Image->size(), QSize(800, 600));
    EXPECT_EQ(form->Zoom->ZoomLabel->text(), "100 %");
    // Down to 25 % and no further, up to 800 % and no further.
    const struct {
        QToolButton* ImageZoom::*button;
        int clicks;
        const char* label;
    } walks[] = {{&ImageZoom::ZoomOutButton, 6, "25 %"}, {&ImageZoom::ZoomInButton, 12, "800 %"}};
    for (const auto& walk : walks) {
        for (int i = 0; i < walk.clicks; ++i)
            QTest::mouseClick(form->Zoom->*(walk.button), Qt::LeftButton);
        EXPECT_EQ(form->Zoom->ZoomLabel->text(), walk.label);
    }
    QTest::keyClick(form, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form->Zoom->ZoomLabel->text(), "600 %");
    QTest::keyClick(form, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form->Zoom->ZoomLabel->text(), "100 %");
}

TEST_F(Zooming, CtrlWheelZoomsAboutThePointer) {
    const QPoint at(300, 200);
    const QPointF before = PictureAt(at);
    Wheel(at, 120, Qt::ControlModifier);
    Wheel(at, 120, Qt::ControlModifier);
    EXPECT_EQ(form->Image->Zoom(), 2.0);
    const QPointF after = PictureAt(at);
    EXPECT_NEAR(after.x(), before.x(), 0.5);
    EXPECT_NEAR(after.y(), before.y(), 0.5);
    Wheel(at, -120, Qt::ControlModifier);
    EXPECT_EQ(form->Image->Zoom(), 1.5);
    Wheel(at, 60, Qt::ControlModifier);  // half a notch of a fine wheel: not yet a step
    EXPECT_EQ(form->Image->Zoom(), 1.5);
    Wheel(at, 60, Qt::ControlModifier);
    EXPECT_EQ(form->Image->Zoom(), 2.0);
    Wheel(at, -120, Qt::NoModifier);  // the plain wheel scrolls
    EXPECT_EQ(form->Image->Zoom(), 2.0);
}

TEST_F(Zooming, DraggingWithThePointerMovesThePictureWithTheMouse) {
    form->Zoom->SetZoom(4.0);
    const int h = H()->value(), v = V()->value();
    ASSERT_GT(h, 100);
    ASSERT_GT(v, 100);
    QTest::mousePress(form->Image, Qt::LeftButton, {}, {1601, 1201});
    QTest::mouseMove(form->Image,
                     {1561, 1181});  // 40 and 20 screen pixels: 10 and 5 picture pixels
    EXPECT_EQ(H()->value(), h + 40);
    EXPECT_EQ(V()->value(), v + 20);
    QTest::mouseRelease(form->Image, Qt::LeftButton, {}, {1561, 1181});
}

TEST_F(Zooming, MarksStayVisibleWhenZoomedOutAndEscStillErasesThem) {
    form->Zoom->SetZoom(0.25);
    QTest::mouseClick(form->HVButton, Qt::LeftButton);
    const QPoint corner(401, 241);
    QTest::mouseClick(form->Image, Qt::LeftButton, {},
                      form->Image->Mapping().CentreOf(corner).toPoint());
    ASSERT_EQ(form->Tools.ClickCount(), 1);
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
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(redNear(onScreen), 0);
}

TEST_F(Zooming, TheLoupeFollowsTheMeasuringToolsAndItsSwitch) {
    const struct {
        QToolButton* TMainForm::*tool;
        bool loupeSwitch;
        bool loupe;
    } cases[] = {
        {&TMainForm::PointButton, true, false}, {&TMainForm::HVButton, true, true},
        {&TMainForm::LineButton, true, true},   {&TMainForm::HBButton, false, false},
        {&TMainForm::HBButton, true, true},
    };
    for (const auto& c : cases) {
        form->Zoom->LoupeButton->setChecked(c.loupeSwitch);
        QTest::mouseClick(form->*(c.tool), Qt::LeftButton);
        EXPECT_EQ(form->Image->LoupeEnabled(), c.loupe)
            << (form->*(c.tool))->objectName().toStdString();
    }
}

TEST_F(Zooming, ShortcutsOpenCloseSelectToolsAndShowHelp) {
    QTest::keyClick(form, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(f.chooser.requests.size(), 1);
    EXPECT_EQ(f.chooser.requests.back().title, "Открыть изображение");
    QTest::keyClick(form, Qt::Key_W, Qt::ControlModifier);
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
    EXPECT_EQ(form->HVButton->toolTip(),
              "Четырёхгранная пирамида с квадратным основанием (Ctrl+3)");

    QTest::keyClick(form, Qt::Key_F1);
    EXPECT_TRUE(form->HelpForm->isVisible());
    const QString help = form->HelpForm->Browser->toPlainText();
    for (const char* text : {"Ctrl+O", "По размеру окна", "лупа", "vickers-d120px.jpg", "206,0 HV"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(text))) << text;
}

// A Ctrl + wheel turn moves the picture under the still pointer: the loupe shows the pixels now
// under it at once, not those under the pointer before the turn.
TEST_F(Zooming, AfterCtrlWheelTheLoupeShowsThePixelsUnderThePointer) {
    QTest::mouseClick(form->HVButton, Qt::LeftButton);
    QWidget* viewport = form->ScrollBox->viewport();
    const QPoint at(300, 200);
    QTest::mouseMove(form->Image, form->Image->mapFrom(viewport, at));
    auto expected = [&] {
        const QPointF p = PictureAt(at);
        return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
    };
    ASSERT_TRUE(form->Image->LoupePixel());
    EXPECT_EQ(*form->Image->LoupePixel(), expected());
    for (int delta : {120, 120, 120, -120}) {
        Wheel(at, delta, Qt::ControlModifier);
        ASSERT_TRUE(form->Image->LoupePixel()) << delta;
        const QPoint shown = *form->Image->LoupePixel();
        EXPECT_LE((shown - expected()).manhattanLength(), 1)
            << "zoom " << form->Image->Zoom() << ": loupe at " << shown.x() << "," << shown.y()
            << ", pointer over " << expected().x() << "," << expected().y();
    }
}
