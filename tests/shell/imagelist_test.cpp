/*
 * Tests the main form's image list through its real widgets: clicks and keys go to the tool bar
 * and the list, and the results are read back from the form. Pictures are written to the fixture's
 * folder first. File dialogs and message boxes are scripted: an answer is pushed before the click
 * that opens the dialog, and the request or box is recorded for checking afterwards. The tests
 * then compare the list texts, ImagePathList, WorkBitmap and the canvas, which have to agree after
 * opening, selecting, closing and failed loading. The last parts cover redrawing on a scale change
 * and the scan file settings.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "binaryio.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "mainformfixture.h"

namespace {

// Images of distinct sizes, so the one shown can be told by its size.
class ImageList : public ::testing::Test {
  protected:
    // Returns the full path, which tests compare with ImagePathList. The folder is made first
    // because saving needs it to exist. EXPECT is used since gtest's ASSERT macros cannot stand in
    // a function that returns a value.
    QString MakeImage(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(100, 110, 120));
        const QString path = f.folder.File("Снимки/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(SaveImageFile(image, path));
        return path;
    }
    // Files that the form is to find at start-up have to be written before this call. The form is
    // shown at a fixed size so that the scroll area has its real layout when a test reads the
    // viewport for expected positions.
    TMainForm& Start() {
        TMainForm& form = f.Start();
        form.resize(1200, 700);
        form.show();
        return form;
    }
    QStringList Names(TMainForm& form) {
        QStringList names;
        for (int i = 0; i < form.ListImage->count(); ++i) names << form.ListImage->item(i)->text();
        return names;
    }
    // gtest builds a new ImageList for each test, so scripted answers and recorded requests do not
    // carry over from one test to the next.
    MainFormFixture f;
};

}  // namespace

TEST_F(ImageList, OpeningSeveralFilesAppendsThemInOrderAndShowsTheLast) {
    const QString a = MakeImage("a.bmp", {30, 20});
    const QString b = MakeImage("b.jpg", {40, 20});
    const QString c = MakeImage("Образец.Jpg", {50, 20});
    TMainForm& form = Start();
    f.chooser.answers.push_back(Chosen({a, b, c}));
    QTest::mouseClick(form.MainToolBar->AddButton, Qt::LeftButton);

    // Stops the test here if no dialog was opened, since the next lines index the first request.
    ASSERT_EQ(f.chooser.requests.size(), 1);
    EXPECT_EQ(f.chooser.requests[0].title, QStringLiteral("Открыть изображение"));
    EXPECT_EQ(f.chooser.requests[0].startFolder, f.folder.File("Image"));
    EXPECT_TRUE(f.chooser.requests[0].filter.startsWith("All (*.bmp;*.jpg; *.jpeg)|"));
    EXPECT_TRUE(f.chooser.multiple[0]);
    EXPECT_EQ(Names(form), (QStringList{"a.bmp", "b.jpg", "Образец.Jpg"}));
    EXPECT_EQ(form.ImagePathList, (QStringList{a, b, c}));
    // Rows count from 0, so 2 is the last of the three files; the width of 50 confirms that its
    // picture is the one shown.
    EXPECT_EQ(form.ListImage->currentRow(), 2);
    EXPECT_EQ(form.WorkBitmap.size(), QSize(50, 20));
    EXPECT_EQ(form.Image->size(), QSize(50, 20));
    EXPECT_TRUE(form.MainToolBar->RemButton->isEnabled());
    EXPECT_EQ(form.ImageFolder, QFileInfo(a).absolutePath());

    // The next dialog starts where the last files came from.
    QTest::mouseClick(form.MainToolBar->AddButton, Qt::LeftButton);
    // No answer was pushed for this second click, so the dialog counts as cancelled, yet its
    // request is still recorded.
    EXPECT_EQ(f.chooser.requests[1].startFolder, QFileInfo(a).absolutePath());
    EXPECT_EQ(form.ImagePathList.size(), 3) << "a cancelled dialog changes nothing";
}

TEST_F(ImageList, MissingFilesAreSkippedAndTheSameFileMayOpenTwice) {
    const QString a = MakeImage("a.bmp", {30, 20});
    TMainForm& form = Start();
    // The middle path is never created. It has to drop out without a message, while the repeated
    // path gives a second entry.
    f.chooser.answers.push_back(Chosen({a, f.folder.File("gone.jpg"), a}));
    QTest::mouseClick(form.MainToolBar->AddButton, Qt::LeftButton);
    EXPECT_EQ(Names(form), (QStringList{"a.bmp", "a.bmp"}));
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
}

TEST_F(ImageList, ClickingAnEntryShowsItsImageCentred) {
    const QString a = MakeImage("a.bmp", {30, 20});
    const QString b = MakeImage("b.bmp", {60, 40});
    TMainForm& form = Start();
    f.chooser.answers.push_back(Chosen({a, b}));
    QTest::mouseClick(form.MainToolBar->AddButton, Qt::LeftButton);
    // Opening left the second image shown, so clicking the first entry is a real change. The
    // item's rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list itself.
    QListWidgetItem* first = form.ListImage->item(0);
    QTest::mouseClick(form.ListImage->viewport(), Qt::LeftButton, {},
                      form.ListImage->visualItemRect(first).center());
    EXPECT_EQ(form.WorkBitmap.size(), QSize(30, 20));
    const QSize client = form.ScrollBox->viewport()->size();
    EXPECT_EQ(form.Image->pos(), QPoint((client.width() - 30) / 2, (client.height() - 20) / 2));
}

TEST_F(ImageList, ALargeImageIsScrolledToItsMiddle) {
    // Larger than the 1200 x 700 window both ways, so both scroll bars have a range. With a
    // viewport 1000 wide the bar runs from 0 to 2000, and the middle is (3000 - 1000) / 2 = 1000.
    const QString big = MakeImage("big.jpg", {3000, 2500});
    TMainForm& form = Start();
    form.AddImageFile(big);
    const QSize client = form.ScrollBox->viewport()->size();
    EXPECT_EQ(form.ScrollBox->horizontalScrollBar()->value(), (3000 - client.width()) / 2);
    EXPECT_EQ(form.ScrollBox->verticalScrollBar()->value(), (2500 - client.height()) / 2);
}

TEST_F(ImageList, ClosingMovesTheSelectionAndTheLastCloseEmptiesTheArea) {
    const QString a = MakeImage("a.bmp", {30, 20});
    const QString b = MakeImage("b.bmp", {40, 20});
    const QString c = MakeImage("c.bmp", {50, 20});
    TMainForm& form = Start();
    f.chooser.answers.push_back(Chosen({a, b, c}));
    QTest::mouseClick(form.MainToolBar->AddButton, Qt::LeftButton);

    // Moves the selection off the last opened file, so that closing the first entry leaves others
    // after it: b slides into row 0 and is shown.
    form.ListImage->setCurrentRow(0);
    QTest::mouseClick(form.MainToolBar->RemButton, Qt::LeftButton);
    EXPECT_EQ(Names(form), (QStringList{"b.bmp", "c.bmp"}));
    EXPECT_EQ(form.ListImage->currentRow(), 0);
    EXPECT_EQ(form.WorkBitmap.size(), QSize(40, 20));

    QTest::mouseClick(form.MainToolBar->RemButton, Qt::LeftButton);  // b; c becomes position 0
    form.ListImage->setCurrentRow(0);
    QTest::mouseClick(form.MainToolBar->RemButton, Qt::LeftButton);
    EXPECT_TRUE(form.ImagePathList.isEmpty());
    EXPECT_FALSE(form.Image->HasPicture());
    EXPECT_FALSE(form.MainToolBar->RemButton->isEnabled());
    EXPECT_FALSE(form.MainToolBar->RemAllButton->isEnabled());

    // The buttons must come back when a file is added to an emptied list.
    form.AddImageFile(a);
    EXPECT_TRUE(form.MainToolBar->RemButton->isEnabled());
    EXPECT_TRUE(form.MainToolBar->RemAllButton->isEnabled());
}

TEST_F(ImageList, ClosingAllAsksFirst) {
    const QString a = MakeImage("a.bmp", {30, 20});
    TMainForm& form = Start();
    form.AddImageFile(a);
    form.AddImageFile(a);

    // Answering No must leave both entries and the shown picture as they were.
    f.prompter.answers.push_back(Prompter::No);
    QTest::mouseClick(form.MainToolBar->RemAllButton, Qt::LeftButton);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Очистка изображений"));
    EXPECT_EQ(f.prompter.boxes[0].text, QStringLiteral("Закрыть все изображения?"));
    EXPECT_EQ(f.prompter.boxes[0].buttons, Prompter::Buttons(Prompter::Yes) | Prompter::No);
    EXPECT_EQ(form.ImagePathList.size(), 2);
    EXPECT_TRUE(form.Image->HasPicture());

    f.prompter.answers.push_back(Prompter::Yes);
    QTest::mouseClick(form.MainToolBar->RemAllButton, Qt::LeftButton);
    EXPECT_TRUE(form.ImagePathList.isEmpty());
    EXPECT_EQ(form.ListImage->count(), 0);
    EXPECT_FALSE(form.Image->HasPicture());
    EXPECT_FALSE(form.MainToolBar->RemAllButton->isEnabled());
}

TEST_F(ImageList, AnImageThatCannotBeDecodedIsReportedByName) {
    // 500 bytes of the letter x are no image, whatever the extension says, so the file exists but
    // decoding fails.
    f.folder.Write("Снимки/испорчен.jpg", QByteArray(500, 'x'));
    TMainForm& form = Start();
    form.AddImageFile(f.folder.File("Снимки/испорчен.jpg"));
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(f.prompter.boxes[0].text.contains(QStringLiteral("испорчен.jpg")));
    EXPECT_FALSE(form.Image->HasPicture());
    EXPECT_TRUE(form.WorkBitmap.isNull());
}

TEST_F(ImageList, AnImageShorterThanItsHeaderClaimsIsRefusedAndLeavesTheList) {
    const QString good = MakeImage("хороший.bmp", {30, 20});
    // A 118-byte BMP claiming 20000 x 12000 pixels of 24 bits.
    QByteArray bmp(118, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    binio::PutU32(bmp.data() + 2, 118);
    // Pixels start at 54, after headers of 14 and 40 bytes, which leaves 64 bytes of data. The
    // claimed size needs 20000 * 3 * 12000 = 720,000,000 bytes.
    binio::PutU32(bmp.data() + 10, 54);
    binio::PutU32(bmp.data() + 14, 40);
    binio::PutI32(bmp.data() + 18, 20000);
    binio::PutI32(bmp.data() + 22, 12000);
    // The planes and bit depth are 16-bit little-endian fields; setting the low byte is enough
    // because the array was filled with zeros.
    bmp[26] = 1;
    bmp[28] = 24;
    f.folder.Write("Снимки/лжёт.bmp", bmp);
    TMainForm& form = Start();
    form.AddImageFile(good);
    form.AddImageFile(f.folder.File("Снимки/лжёт.bmp"));
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(f.prompter.boxes[0].text.contains(QStringLiteral("лжёт.bmp")));
    // Only the refused file leaves the list. The good image stays listed but is not shown again,
    // so WorkBitmap is null while the close button stays enabled.
    EXPECT_EQ(Names(form), QStringList{"хороший.bmp"});
    EXPECT_EQ(form.ImagePathList, QStringList{good});
    EXPECT_TRUE(form.WorkBitmap.isNull());
    EXPECT_TRUE(form.MainToolBar->RemButton->isEnabled());
}

TEST_F(ImageList, ChangingTheScaleShowsTheImageAgainWithoutOverlays) {
    // The table has to be on disk before Start, so that the scale box has a second entry to switch
    // to.
    ScaleTable scales;
    scales.entries[0] = {"A", 0.5f};
    scales.entries[1] = {"B", 1.0f};
    scales.count = 2;
    f.folder.Write("Config/Scale.cfg", EncodeScaleTable(scales));
    const QString a = MakeImage("a.bmp", {30, 20});
    TMainForm& form = Start();
    form.AddImageFile(a);
    form.Image->SetPenMode(ImageCanvas::PenMode::Copy);
    form.Image->DrawLine({0, 10}, {29, 10});
    // Shows that the line at height 10 really changed pixel (10, 10). Without this the last check
    // would pass even if nothing had been drawn.
    ASSERT_NE(form.Image->Picture().pixel(10, 10), form.WorkBitmap.pixel(10, 10));
    form.MainToolBar->MastList->setCurrentIndex(1);
    EXPECT_EQ(form.ScaleTable.selectedIndex, 1);
    EXPECT_EQ(form.Image->Picture().pixel(10, 10), form.WorkBitmap.pixel(10, 10));
}

TEST_F(ImageList, SaveAsSetsTheScanFileAndAutonumberingToggles) {
    TMainForm& form = Start();
    form.ScanCounter = 5;
    // The second argument is the filter picked in the dialog. The request proposes 2 and the
    // answer gives 1, so ScanFileType can be seen to come from the answer.
    f.chooser.answers.push_back(Chosen({f.folder.File("Image/Скан.bmp")}, 1));
    form.MainToolBar->SaveScanAsItem->trigger();
    ASSERT_EQ(f.chooser.requests.size(), 1);
    EXPECT_EQ(f.chooser.requests[0].title, QStringLiteral("Сохранить файл как..."));
    EXPECT_EQ(f.chooser.requests[0].filter,
              QStringLiteral("Bitmaps (*.bmp)|*.bmp|JPEG Image (*.jpg)|*.jpg"));
    EXPECT_EQ(f.chooser.requests[0].filterIndex, 2);
    EXPECT_EQ(f.chooser.requests[0].startFolder, f.folder.File("Image"));
    EXPECT_EQ(form.ScanFilePath, f.folder.File("Image/Скан.bmp"));
    EXPECT_EQ(form.ScanFileType, 1);
    EXPECT_EQ(form.ScanCounter, 0);

    // A non-zero count shows that a cancelled dialog leaves the numbering alone, and that
    // switching autonumbering off then resets it from 3 to 0.
    form.ScanCounter = 3;
    form.MainToolBar->SaveScanAsItem->trigger();  // cancelled
    EXPECT_EQ(form.ScanCounter, 3);

    form.MainToolBar->AutoNumberItem->trigger();
    EXPECT_FALSE(form.MainToolBar->AutoNumberItem->isChecked());
    EXPECT_EQ(form.ScanCounter, 0);
    form.MainToolBar->AutoNumberItem->trigger();
    EXPECT_TRUE(form.MainToolBar->AutoNumberItem->isChecked());
}

TEST_F(ImageList, TheKeyboardMovesTheShownImageWithTheSelection) {
    const QString a = MakeImage("a.bmp", {31, 21});
    const QString b = MakeImage("b.bmp", {61, 41});
    const QString c = MakeImage("c.bmp", {91, 51});
    TMainForm& form = Start();
    f.chooser.answers.push_back(Chosen({a, b, c}));
    QTest::mouseClick(form.MainToolBar->AddButton, Qt::LeftButton);
    ASSERT_EQ(form.WorkBitmap.size(), QSize(91, 51));
    form.ListImage->setFocus();
    // Opening left row 2 current, so Up goes to row 1 and Home to row 0. The shown image has to
    // follow without a click.
    QTest::keyClick(form.ListImage, Qt::Key_Up);
    EXPECT_EQ(form.ListImage->currentRow(), 1);
    EXPECT_EQ(form.WorkBitmap.size(), QSize(61, 41));
    QTest::keyClick(form.ListImage, Qt::Key_Home);
    EXPECT_EQ(form.WorkBitmap.size(), QSize(31, 21));
    // An odd size is centred with integer halving.
    const QSize client = form.ScrollBox->viewport()->size();
    // With a viewport 900 wide, (900 - 31) / 2 gives 434, the half pixel being dropped.
    EXPECT_EQ(form.Image->pos(), QPoint((client.width() - 31) / 2, (client.height() - 21) / 2));
    // Closing acts on the image on screen.
    QTest::mouseClick(form.MainToolBar->RemButton, Qt::LeftButton);
    EXPECT_EQ(form.ImagePathList, (QStringList{b, c}));
    EXPECT_EQ(form.WorkBitmap.size(), QSize(61, 41));
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
}
