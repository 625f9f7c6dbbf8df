/*
 * Drives measurements from mouse events on the image to the message box and the record on disk.
 * The Measuring fixture prepares one load, one scale and an 800 x 600 picture, so expected values
 * follow from the clicked pixels: pixels times 0.25 give micrometres. A measuring test picks a
 * tool button first, then clicks or drags, then compares the recorded box and the bytes in Data/.
 * Other tests cover refused, abandoned and failed measurements, which must store nothing, and also
 * the pointer, the ruler and the test particulars.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "binaryio.h"
#include "database.h"
#include "datapage.h"
#include "diskfull.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "journal.h"
#include "mainformfixture.h"
#include "modal.h"
#include "namedchild.h"
#include "records.h"
#include "rulersettings.h"
#include "setscaleform.h"

namespace {

// A main window with a load of 0.1 kgf, a scale of 0.25 µm per pixel and a plain grey image open.
class Measuring : public ::testing::Test {
  protected:
    // The tables are written before Start() so that the new window finds a load and a scale;
    // without a load a measurement ends in an error box, as GuardsStopBeforeAnythingIsStored
    // shows.
    void SetUp() override {
        f.WriteOneLoadAndScale();
        image = f.WriteGreyPicture();
        form = &f.Start();
        form->resize(1200, 800);
        form->show();
        form->AddImageFile(image);
    }
    // Positions are those of the Image widget and equal the picture's own pixels here: the Brinell
    // test gets its centre back as 400, 300.
    void Click(QPoint at) { QTest::mouseClick(form->Image, Qt::LeftButton, {}, at); }
    // The extra move to the midpoint lets the tool see the drag in progress before the button is
    // released.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(form->Image, Qt::LeftButton, {}, from);
        QTest::mouseMove(form->Image, (from + to) / 2);
        QTest::mouseMove(form->Image, to);
        QTest::mouseRelease(form->Image, Qt::LeftButton, {}, to);
    }
    QByteArray Database(const char* name) { return f.folder.Read(QStringLiteral("Data/") + name); }
    // Needs at least one box, since back() on an empty list is undefined. The reference points
    // into the list, so take it anew after each further action.
    const ScriptedPrompter::Box& LastBox() { return f.prompter.boxes.back(); }

    MainFormFixture f;
    TMainForm* form = nullptr;
    QString image;
};

}  // namespace

TEST_F(Measuring, FourCornersGiveAStoredVickersMeasurement) {
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    // Top, right, left, bottom: both diagonals span 120 pixels, so 120 × 0.25 = 30 µm. The Vickers
    // formula 1.8544·F/d² then gives 1.8544 × 0.1 / 0.03² = 206.04, shown as 206,0.
    for (QPoint corner : {QPoint(400, 240), QPoint(460, 300), QPoint(340, 300), QPoint(400, 360)})
        Click(corner);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(LastBox().caption, "Результат");
    EXPECT_EQ(LastBox().buttons, Prompter::Buttons(Prompter::Yes) | Prompter::No);
    EXPECT_EQ(LastBox().text,
              "Средняя диагональ \t\t30,0 мкм\nБольшая диагональ \t30,0 мкм\nМеньшая диагональ "
              "\t30,0 мкм\nМикротвёрдость \t\t206,0 HV 0,100");
    const QByteArray db = Database("Quadratic.dat");
    ASSERT_EQ(db.size(), 60);
    EXPECT_NEAR(DecodeQuadratic(db.constData()).hardness, 206.04f, 0.01f);
    EXPECT_EQ(Named<QLabel>(&form->Data(), "DCount")->text(), "1");
    // QImage equality includes the format, so the working bitmap is first converted to that of the
    // shown picture.
    EXPECT_EQ(form->Image->Picture(), form->WorkBitmap.convertToFormat(QImage::Format_RGB32))
        << "the plain picture is back";
    // The load table holds floats, so the expected value is 0.1f widened to double; a plain 0.1
    // would not be equal.
    EXPECT_EQ(form->CurrentLoad, double(0.1f));
    EXPECT_EQ(form->ScaleFactor, 0.25f);
}

TEST_F(Measuring, AnsweringNoStoresNothing) {
    QTest::mouseClick(form->MainToolBar->HtrButton, Qt::LeftButton);
    // Queued before the clicks, because the third one already brings up the question. Tests that
    // queue no answer get their result stored.
    f.prompter.answers.push_back(Prompter::No);
    for (QPoint corner : {QPoint(400, 200), QPoint(492, 360), QPoint(308, 360)}) Click(corner);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_TRUE(LastBox().text.startsWith("Сторона 1\t"));
    EXPECT_FALSE(QFile::exists(f.folder.File("Data/Triangular.dat")));
}

TEST_F(Measuring, DraggedLinesForTheRhombicAndBicylindricalTips) {
    const struct {
        QToolButton* MainToolBar::*button;
        const char* database;
        float hardness;  // 100 µm: 12.873·0.1/100² and 4.168·0.1·1000/100³ (× 10⁶)
    } cases[] = {{&MainToolBar::HromButton, "Rhombic.dat", 128.73f},
                 {&MainToolBar::HbclButton, "BiCylindric.dat", 416.8f}};
    for (const auto& c : cases) {
        QTest::mouseClick(form->MainToolBar->*(c.button), Qt::LeftButton);
        Drag({200, 300}, {600, 300});
        EXPECT_TRUE(LastBox().text.startsWith("Длина\t\t100,0 мкм\nТвёрдость\t"));
        const QByteArray db = Database(c.database);
        ASSERT_EQ(db.size(), 28) << c.database;
        EXPECT_NEAR(DecodeLength(db.constData()).hardness, c.hardness, 0.01f) << c.database;
    }
}

TEST_F(Measuring, ThreePointsOnTheEdgeGiveABrinellMeasurement) {
    QTest::mouseClick(form->MainToolBar->HBButton, Qt::LeftButton);
    form->MainToolBar->ComboBoxBr->setCurrentIndex(4);  // 1 mm ball
    // The points lie on a circle round (400, 300) with a radius of 100 pixels; its diameter of 200
    // pixels is 50 µm, or 0.05 mm.
    for (QPoint p : {QPoint(500, 300), QPoint(400, 200), QPoint(300, 300)}) Click(p);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_TRUE(LastBox().text.startsWith("Диаметр  \t\t0,0500 мм"));
    EXPECT_TRUE(LastBox().text.endsWith(" HB 1/0,100"));
    const QByteArray db = Database("Brinell.dat");
    ASSERT_EQ(db.size(), 20);
    const BrinellRecord r = DecodeBrinell(db.constData());
    EXPECT_EQ(r.cx, 400);
    EXPECT_EQ(r.cy, 300);
    EXPECT_FLOAT_EQ(r.diameterMm, 0.05f);
}

TEST_F(Measuring, TheLineMeasureShowsLengthAndAngle) {
    QTest::mouseClick(form->MainToolBar->LineButton, Qt::LeftButton);
    // Drawn upwards, since y grows downwards on the screen: 200 pixels give 50 µm, and the upward
    // angle counts as 90, not -90.
    Drag({100, 400}, {100, 200});
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(LastBox().caption, "Линейный промер");
    EXPECT_EQ(LastBox().text, "Измеренная длина:\t50,00 мкм\nУгол измерения:\t\t90,00");
}

TEST_F(Measuring, GuardsStopBeforeAnythingIsStored) {
    // Empties the table in memory once the window and the image are ready, so the lack of a load
    // first shows when measuring.
    form->LoadTable.count = 0;
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    for (QPoint corner : {QPoint(400, 240), QPoint(460, 300), QPoint(340, 300), QPoint(400, 360)})
        Click(corner);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(LastBox().caption, "Ошибка");
    EXPECT_EQ(LastBox().text, "Определите нагрузку!");
    EXPECT_FALSE(QFile::exists(f.folder.File("Data/Quadratic.dat")));
}

TEST_F(Measuring, ChangingTheToolAbandonsTheStartedCorners) {
    const QImage before = form->Image->Picture();
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    Click({400, 240});
    Click({460, 300});
    EXPECT_NE(form->Image->Picture(), before);
    QTest::mouseClick(form->MainToolBar->LineButton, Qt::LeftButton);
    EXPECT_EQ(form->Image->Picture(), before) << "the marks are erased";
    EXPECT_EQ(form->Tools.ClickCount(), 0);
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    Click({400, 240});
    EXPECT_TRUE(f.prompter.boxes.isEmpty()) << "a new sequence starts from its first corner";
}

TEST_F(Measuring, AMeasurementThatCannotBeStoredIsReported) {
    // A file named Data takes the folder's place, so no database path below it can be opened for
    // reading or writing.
    QDir(f.folder.File("Data")).removeRecursively();
    f.folder.Write("Data", "a file where the folder should be");
    form->Data();  // built, as it is once the window is on screen: it reads the tool's database
    QTest::mouseClick(form->MainToolBar->HromButton, Qt::LeftButton);
    Drag({200, 300}, {600, 300});
    // The database that cannot be read is told when the tool is chosen, then the result, then
    // that it cannot be stored.
    ASSERT_EQ(f.prompter.boxes.size(), 3);
    EXPECT_TRUE(f.prompter.boxes[0].text.startsWith("Не удалось прочитать базу измерений"));
    EXPECT_EQ(LastBox().caption, "Ошибка");
    EXPECT_TRUE(LastBox().text.contains("Rhombic.dat"));
}

TEST_F(Measuring, ClicksOnOneImageNeverJoinClicksOnTheNext) {
    form->AddImageFile(image);  // the same picture again, as a second entry
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    Click({400, 240});
    Click({460, 300});
    // The four clicks together would be the corners of a complete indent, so a count carried over
    // to the new picture would bring up a result. The final count of 2 shows that it began again
    // here.
    form->AddImageFile(image);
    Click({400, 360});
    Click({340, 300});
    EXPECT_TRUE(f.prompter.boxes.isEmpty()) << "no measurement from clicks on two pictures";
    EXPECT_EQ(form->Tools.ClickCount(), 2);
    EXPECT_FALSE(QFile::exists(f.folder.File("Data/Quadratic.dat")));
}

TEST_F(Measuring, EscapeAbandonsAStartedMeasurementAndErasesItsMarks) {
    const QImage before = form->Image->Picture();
    QTest::mouseClick(form->MainToolBar->HVButton, Qt::LeftButton);
    Click({400, 240});
    Click({460, 300});
    ASSERT_NE(form->Image->Picture(), before);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(form->Image->Picture(), before);
    EXPECT_EQ(form->Tools.ClickCount(), 0);

    QTest::mouseClick(form->MainToolBar->HromButton, Qt::LeftButton);
    // Pressed and moved but not released, so Escape arrives in mid-drag. The release sent
    // afterwards must find no drag to finish.
    QTest::mousePress(form->Image, Qt::LeftButton, {}, {200, 300});
    QTest::mouseMove(form->Image, {500, 300});
    ASSERT_NE(form->Image->Picture(), before);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_EQ(form->Image->Picture(), before) << "the rubber-band line is erased";
    QTest::mouseRelease(form->Image, Qt::LeftButton, {}, {500, 300});
    EXPECT_TRUE(f.prompter.boxes.isEmpty()) << "the abandoned drag measures nothing";
}

TEST_F(Measuring, AMeasurementOnAFullDiskAddsNothingAndSaysWhy) {
    f.folder.Write("Data/Rhombic.dat", QByteArray(28, 'r'));
    QTest::mouseClick(form->MainToolBar->HromButton, Qt::LeftButton);
    {
        // Lives only in this block, so the checks read the file after it is gone. The record
        // already there must come back byte for byte, with no partial one behind it.
        FailingDisk disk("Rhombic");
        Drag({200, 300}, {600, 300});
    }
    EXPECT_EQ(f.folder.Read("Data/Rhombic.dat"), QByteArray(28, 'r'));
    EXPECT_EQ(LastBox().caption, "Ошибка");
    EXPECT_TRUE(LastBox().text.contains("Rhombic.dat"));
    EXPECT_TRUE(LastBox().text.contains("Недостаточно места на диске"));
}

TEST_F(Measuring, APointerDragScrollsTheImage) {
    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(qRgb(140, 140, 140));
    ASSERT_TRUE(SaveImageFile(large, f.folder.File("большой.bmp")));
    form->AddImageFile(f.folder.File("большой.bmp"));
    QScrollBar* bar = form->ScrollBox->horizontalScrollBar();
    const int start = bar->value();
    ASSERT_GT(bar->maximum(), 0);
    QTest::mousePress(form->Image, Qt::LeftButton, {}, {300, 300});
    QTest::mouseMove(form->Image, {320, 300});
    QTest::mouseRelease(form->Image, Qt::LeftButton, {}, {320, 300});
    // The picture follows the pointer, so 20 pixels to the right take the bar back by 20. No tool
    // is chosen first, because the pointer is active from the start.
    EXPECT_EQ(bar->value(), start - 20);
}

TEST_F(Measuring, ASegmentRulerMeasuredWithTheLineToolReadsItsDivision) {
    // 100 µm at 0.5 µm per pixel: the segment is 199 pixels long.
    form->ScaleTable.entries[0].micrometresPerPixel = 0.5f;
    // Added again after the scale was changed, so that the ruler is drawn with the new one.
    form->AddImageFile(image);
    const int h = form->Image->Picture().height();
    const QImage shown = form->Image->Picture();
    EXPECT_EQ(shown.pixel(10 + 199, h - 10), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(10 + 100, h - 10), qRgb(0, 0, 0));
    EXPECT_NE(shown.pixel(10 + 199 + 3, h - 10), qRgb(0, 0, 0));
    QTest::mouseClick(form->MainToolBar->LineButton, Qt::LeftButton);
    Drag({10, h - 10}, {10 + 199, h - 10});
    const QString text = LastBox().text;
    // Takes the part after the first tab up to the space and turns the comma into a point for
    // toFloat(). 199 pixels at 0.5 µm make 99.5, just within the 0.5 allowed around 100.
    const float length = text.section('\t', 1, 1).section(' ', 0, 0).replace(',', '.').toFloat();
    EXPECT_NEAR(length, 100.0f, 0.5f) << text.toStdString();
}

TEST_F(Measuring, RulerMenuChangesAreStoredAndDrawn) {
    form->MeasurePage->GridItem->trigger();
    EXPECT_TRUE(form->MeasurePage->GridItem->isChecked());
    EXPECT_EQ(f.folder.Read("Config/Grid.data").at(0), 3);
    const QImage grid = form->Image->Picture();
    EXPECT_EQ(grid.pixel(400, 10), qRgb(0, 0, 0)) << "the vertical centre line";

    f.chooseColour = [](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); };
    form->MeasurePage->RulerColorItem->trigger();
    const QByteArray bytes = f.folder.Read("Config/Grid.data");
    // The colour starts at offset 20 with red. The explicit length is needed, because the zero
    // bytes would otherwise end the literal early.
    EXPECT_EQ(bytes.mid(20, 3), QByteArray("\xff\x00\x00", 3));
    EXPECT_EQ(form->Image->Picture().pixel(400, 10), qRgb(255, 0, 0));

    // Set up before trigger(), which does not return until the modal dialog is closed. The
    // division is typed with a decimal comma and must come back as 2.5, with the ruler mode still
    // 3.
    WhenModal([&](QWidget*) {
        EXPECT_EQ(form->ScaleWindow().EditMst->text(), "100,00");
        EXPECT_EQ(form->ScaleWindow().ComboRaz->currentText(), "мкм");
        form->ScaleWindow().EditMst->setText("2,5");
        form->ScaleWindow().ComboRaz->setCurrentIndex(4);
        QTest::mouseClick(form->ScaleWindow().ApplyButton, Qt::LeftButton);
    });
    form->MeasurePage->DivisionItem->trigger();
    const RulerSettings stored = ReadRulerSettings(f.folder.File("Config/Grid.data"));
    EXPECT_EQ(stored.division, 2.5);
    EXPECT_EQ(stored.unitIndex, 4);
    EXPECT_EQ(stored.mode, 3);

    form->MeasurePage->NoRulerItem->trigger();
    // Equality with WorkBitmap shows that the rulers were drawn on the displayed picture and not
    // into the working one.
    EXPECT_EQ(form->Image->Picture(), form->WorkBitmap.convertToFormat(QImage::Format_RGB32));
}

// The particulars edited in their dialog are kept in Config/ and go with the next measurement into
// its journal line.
TEST_F(Measuring, TheParticularsGoWithEachStoredMeasurement) {
    EXPECT_EQ(form->Particulars, (TestParticulars{"", "", "", LoginName()}))
        << "the login name is the operator until the particulars are edited";
    // The spaces round petrov are trimmed, while the semicolon and the empty customer must survive
    // both the particulars file and the journal.
    WhenModal([](QWidget* dialog) {
        Named<QLineEdit>(dialog, "Specimen")->setText("Вал; 3");
        Named<QLineEdit>(dialog, "Material")->setText("Сталь 45");
        Named<QLineEdit>(dialog, "Customer")->setText("");
        Named<QLineEdit>(dialog, "Operator")->setText(" petrov ");
        Named<QPushButton>(dialog, "OkButton")->click();
    });
    QTest::mouseClick(form->MainToolBar->Particulars, Qt::LeftButton);
    const TestParticulars expected{"Вал; 3", "Сталь 45", "", "petrov"};
    EXPECT_EQ(form->Particulars, expected);
    EXPECT_EQ(ReadParticulars(f.folder.Path()), expected);

    QTest::mouseClick(form->MainToolBar->HromButton, Qt::LeftButton);
    Drag(QPoint(300, 300), QPoint(400, 300));
    const QByteArray db = Database("Rhombic.dat");
    ASSERT_EQ(db.size(), 28);
    // The journal is matched against the database bytes, and 0 is the index of their sole record,
    // so the particulars are checked as those of this very measurement.
    const JournalMatch journal = ReadJournalMatch(f.folder.Path(), IndenterKind::Rhombic, db);
    EXPECT_EQ(JournalParticulars(journal, 0), expected);
}
