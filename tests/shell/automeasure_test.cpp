/*
 * Measures imprints of known size in a drawn picture and follows the automatic outline from the
 * click that finds it to the stored record. SetUp draws the picture, loads it as an image file and
 * keeps a copy of what the window then shows. A double click, or one click with the auto button
 * on, creates a pending outline; Enter or the accept button turns it into a database record, and
 * Escape drops it. While it is pending nothing is computed and clicks add no corners, so the tests
 * check the click count, the message boxes and the database at each stage.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "database.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "indentsynth.h"
#include "journal.h"
#include "mainformfixture.h"
#include "records.h"

namespace {

// A main window with a load of 0.1 kgf and a scale of 0.25 µm per pixel, showing a drawn picture
// of a square indentation with 120-pixel diagonals at (400, 300) and a round imprint 160 pixels
// across at (1000, 300).
class AutoMeasuring : public ::testing::Test {
  protected:
    void SetUp() override {
        f.WriteOneLoadAndScale();

        IndentScene square;
        square.width = 1200;
        square.height = 600;
        square.centre = QPointF(400, 300);
        square.size = 120;
        square.rotation = 8;
        QImage picture = DrawIndentScene(square);
        IndentScene ball = square;
        // Copied from the square's scene, so both pictures have the same size and the pixel copy
        // below can use the same coordinates in both.
        ball.ball = true;
        ball.centre = QPointF(1000, 300);
        ball.size = 160;
        const QImage round = DrawIndentScene(ball);
        // Moves a patch of 360 by 300 pixels around (1000, 300) into the first picture. The round
        // imprint reaches 80 pixels from its centre and fits inside, and the square, which ends
        // near x = 460, is not touched.
        for (int y = 150; y < 450; ++y)
            for (int x = 820; x < 1180; ++x) picture.setPixel(x, y, round.pixel(x, y));
        image = f.folder.File("Отпечатки.bmp");
        SaveImageFile(picture, image);

        form = &f.Start();
        form->resize(1400, 900);
        form->show();
        form->AddImageFile(image);
        // Taken before the first click, so it is the state that a dropped or failed outline has to
        // bring back.
        clean = form->Image->Picture();
    }
    void DoubleClick(QPoint at) {
        // A real double click starts with an ordinary press and release, which a measuring tool
        // could take for a corner. Sending them first lets the tests check that no corner is left.
        QTest::mousePress(form->Image, Qt::LeftButton, {}, at);
        QTest::mouseRelease(form->Image, Qt::LeftButton, {}, at);
        QTest::mouseDClick(form->Image, Qt::LeftButton, {}, at);
    }
    QString Status() { return form->statusBar()->currentMessage(); }
    // The tool column of the method's journal, record by record.
    QStringList JournalTools(IndenterKind kind, const char* database) {
        QStringList tools;
        for (const auto& fields : ReadJournal(f.folder.Path(), kind, Database(database)))
            tools << (fields ? fields->at(5) : QStringLiteral("-"));
        return tools;
    }
    QByteArray Database(const char* name) { return f.folder.Read(QStringLiteral("Data/") + name); }

    MainFormFixture f;
    TMainForm* form = nullptr;
    QString image;
    QImage clean;
};

}  // namespace

TEST_F(AutoMeasuring, DoubleClickAndEnterMeasureASquareIndentation) {
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    // Ten pixels right of the centre and five above it: a click inside the imprint is enough, it
    // need not hit the middle.
    DoubleClick({410, 295});
    ASSERT_TRUE(form->MeasurePage->Auto.Active()) << Status().toStdString();
    EXPECT_EQ(form->Tools.ClickCount(), 0) << "the press of the double click is no corner";
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Отпечаток найден, уверенность ")));
    EXPECT_TRUE(form->MeasurePage->AcceptAutoButton->isVisible());
    EXPECT_NE(form->Image->Picture(), clean);
    EXPECT_TRUE(f.prompter.boxes.isEmpty()) << "nothing is computed before it is accepted";

    QTest::keyClick(form, Qt::Key_Return);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes.back().caption, "Результат");
    EXPECT_TRUE(f.prompter.boxes.back().text.startsWith("Средняя диагональ \t\t30,0 мкм"));
    const QByteArray db = Database("Quadratic.dat");
    // One record takes 60 bytes, so the size also shows that the measurement was stored once.
    ASSERT_EQ(db.size(), 60);
    const QuadraticRecord r = DecodeQuadratic(db.constData());
    EXPECT_NEAR(r.dm, 30.0, 0.1);
    // The diagonal is 120 pixels * 0.25 µm = 30 µm, and 1.8544 * 0.1 kgf / (0.03 mm)² gives
    // 206.04. Half a percent allows for the outline being found to a fraction of a pixel.
    EXPECT_NEAR(r.hardness, 206.04, 206.04 * 0.005);
    EXPECT_FALSE(form->MeasurePage->Auto.Active());
    EXPECT_FALSE(form->MeasurePage->AcceptAutoButton->isVisible());
    EXPECT_EQ(form->Image->Picture(), form->WorkBitmap.convertToFormat(QImage::Format_RGB32))
        << "as after manual clicks, the picture is restored";
}

// The journal tells an outline the detector found from the same corners clicked.
TEST_F(AutoMeasuring, TheJournalTellsTheAutomaticOutlineFromClickedCorners) {
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    DoubleClick({410, 295});
    ASSERT_TRUE(form->MeasurePage->Auto.Active()) << Status().toStdString();
    // Copied while the outline is pending, because accepting it ends the automatic measurement.
    const std::vector<QPointF> corners = form->MeasurePage->Auto.Points();
    QTest::keyClick(form, Qt::Key_Return);
    // Four clicks complete a second measurement by hand. The corners are rounded to whole pixels,
    // so the two records may differ slightly in value, and the test compares the tool column
    // instead.
    for (const QPointF& corner : corners)
        QTest::mouseClick(form->Image, Qt::LeftButton, {}, corner.toPoint());
    ASSERT_EQ(Database("Quadratic.dat").size(), 2 * 60);
    EXPECT_EQ(JournalTools(IndenterKind::Quadratic, "Quadratic.dat"),
              (QStringList{"автоконтур", "4 вершины"}));
}

// With "Авто" one click finds the imprint; a dragged handle corrects it before "Принять".
TEST_F(AutoMeasuring, AutoClickOnABrinellImprintCorrectedByAHandle) {
    QTest::mouseClick(form->MainToolBar->HBButton, Qt::LeftButton);
    form->MainToolBar->ComboBoxBr->setCurrentIndex(4);  // 1 mm ball
    QTest::mouseClick(form->MeasurePage->AutoButton, Qt::LeftButton);
    QTest::mouseClick(form->Image, Qt::LeftButton, {}, QPoint(990, 310));
    ASSERT_TRUE(form->MeasurePage->Auto.Active()) << Status().toStdString();
    EXPECT_EQ(form->Tools.ClickCount(), 0);
    const QPoint handle = form->MeasurePage->Auto.Points()[0].toPoint();
    const QImage found = form->Image->Picture();

    // The press lands two pixels beside the handle and one below it, so the handle must be caught
    // from nearby and not just on its exact pixel.
    QTest::mousePress(form->Image, Qt::LeftButton, {}, handle + QPoint(2, 1));
    QTest::mouseMove(form->Image, handle + QPoint(2, -5));
    QTest::mouseRelease(form->Image, Qt::LeftButton, {}, handle + QPoint(2, -5));
    EXPECT_NE(form->Image->Picture(), found) << "the outline follows the handle";
    const std::vector<QPointF> corrected = form->MeasurePage->Auto.Points();
    const auto circle = PreciseCircleThroughPoints(corrected[0], corrected[1], corrected[2]);
    ASSERT_TRUE(circle);
    // The imprint is 160 pixels across. Three points fix the circle, so pulling one of them
    // outwards enlarges the whole outline.
    EXPECT_GT(circle->diameter, 161);

    QTest::mouseClick(form->MeasurePage->AcceptAutoButton, Qt::LeftButton);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    const QByteArray db = Database("Brinell.dat");
    ASSERT_EQ(db.size(), 20);
    const BrinellRecord r = DecodeBrinell(db.constData());
    // Pixels * 0.25 gives µm and * 0.001 gives mm: a circle of 164 pixels would be stored as 0.041
    // mm. The narrow tolerance shows that the corrected circle was stored and not the one first
    // found.
    EXPECT_NEAR(r.diameterMm, circle->diameter * 0.25 * 0.001, 1e-6);
    EXPECT_EQ(JournalTools(IndenterKind::Brinell, "Brinell.dat"), QStringList{"автоконтур"});
}

TEST_F(AutoMeasuring, EscapeDiscardsTheOutline) {
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    DoubleClick({400, 300});
    ASSERT_TRUE(form->MeasurePage->Auto.Active());
    QTest::mouseClick(form->Image, Qt::LeftButton, {}, QPoint(700, 100));
    EXPECT_EQ(form->Tools.ClickCount(), 0) << "clicks wait while an outline is pending";
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->MeasurePage->Auto.Active());
    EXPECT_EQ(form->Image->Picture(), clean) << "the outline is gone, the scale ruler drawn again";
    EXPECT_TRUE(Status().isEmpty());
    // With the outline dropped, Enter has nothing to accept: no message box appears and no record
    // is written.
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
    EXPECT_TRUE(Database("Quadratic.dat").isEmpty());
}

// Nothing under the click, or a tool without automatic outlines: no outline and no corner left.
TEST_F(AutoMeasuring, NothingFoundLeavesThePictureAsItWas) {
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    DoubleClick({700, 100});
    EXPECT_FALSE(form->MeasurePage->Auto.Active());
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Не найдено: ")));
    EXPECT_EQ(form->Image->Picture(), clean);
    EXPECT_EQ(form->Tools.ClickCount(), 0);

    DoubleClick({1000, 300});  // the round imprint is no square pyramid
    EXPECT_FALSE(form->MeasurePage->Auto.Active());

    QTest::mouseClick(form->MainToolBar->HtrButton, Qt::LeftButton);
    // The same spot gives an outline with the HV tool, so here it is the selected tool that
    // prevents one.
    DoubleClick({400, 300});
    EXPECT_FALSE(form->MeasurePage->Auto.Active());
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
}
