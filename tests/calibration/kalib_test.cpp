/*
 * Plays a whole calibration with the mouse: the button in TMstDialog asks for an image, a line is
 * drawn on it in TKalibWin, and its real length is entered in TKalkMastDialog. The resulting
 * scale, real length divided by length in pixels, appears in EditMst. The windows are modal and
 * nested, so the code that works inside one is handed to WhenModal before the click or mouse
 * release that opens it. Tests read EditMst after the outer click has returned.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "imagecanvas.h"
#include "imagefiles.h"
#include "kalibwin.h"
#include "kalkmastdialog.h"
#include "modal.h"
#include "mstdialog.h"
#include "scripted.h"
#include "tempappfolder.h"

namespace {

class Calibration : public ::testing::Test {
  protected:
    void SetUp() override {
        // An even colour in a lossless format lets a test compare the picture afterwards pixel for
        // pixel.
        reference.fill(qRgb(120, 130, 140));
        ASSERT_TRUE(SaveImageFile(reference, folder.File("эталон.bmp")));
        chooser.answers.push_back(Chosen({folder.File("эталон.bmp")}));
    }
    // Draws a line with the mouse on the calibration window; `onLength` handles the length dialog.
    void Draw(QPoint from, QPoint to, std::function<void()> onLength) {
        QTest::mousePress(kalibWin.Image, Qt::LeftButton, {}, from);
        QTest::mouseMove(kalibWin.Image, (from + to) / 2);
        QTest::mouseMove(kalibWin.Image, to);
        // Must be set up before the release, because the release opens the length dialog and does
        // not return until it closes. Without a callback nothing is prepared.
        if (onLength) WhenModal([onLength](QWidget*) { onLength(); });
        QTest::mouseRelease(kalibWin.Image, Qt::LeftButton, {}, to);
    }
    // A refused value leaves the dialog open, so this can be called again within the same showing.
    void Confirm(const QString& physical) {
        lengthDialog.FSz->setText(physical);
        QTest::mouseClick(lengthDialog.ApplyButton, Qt::LeftButton);
    }

    TempAppFolder folder;
    QImage reference{200, 100, QImage::Format_RGB32};
    ScriptedPrompter prompter;
    ScriptedFileChooser chooser;
    // The dialogs take references to the members declared above them, so this order must be kept.
    TKalkMastDialog lengthDialog{prompter};
    TKalibWin kalibWin{lengthDialog};
    TMstDialog mst{prompter, chooser, kalibWin};
};

}  // namespace

TEST_F(Calibration, ALineOfAKnownLengthGivesTheScale) {
    QString screen, physical;
    WhenModal([&](QWidget*) {
        // The line is 100 pixels long and the real length is entered as 50, so the scale is 50 /
        // 100 = 0.5. Before the entry, the dialog offers the pixel length as the real one.
        Draw({10, 10}, {110, 10}, [&] {
            screen = lengthDialog.ScrSz->text();
            physical = lengthDialog.FSz->text();
            Confirm("50");
        });
    });
    QTest::mouseClick(mst.KalibButton, Qt::LeftButton);
    EXPECT_EQ(screen, "100,0");
    EXPECT_EQ(physical, "100,0");
    EXPECT_EQ(mst.EditMst->text(), "0,5000");
    EXPECT_EQ(kalibWin.Image->Picture(), reference.convertToFormat(QImage::Format_RGB32))
        << "the not-XOR line is erased again";
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests[0].title, "Открыть изображение");
    EXPECT_TRUE(chooser.requests[0].startFolder.isEmpty());
}

TEST_F(Calibration, ConfirmingTheMeasuredSizeGivesOneAndAClickOpensNothing) {
    WhenModal([&](QWidget* window) {
        QTest::mouseClick(kalibWin.Image, Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_TRUE(window->isVisible()) << "a click without movement opens no dialog";
        // The sides 30 and 40 give a length of 50, and confirming the offered 50 makes the scale
        // 50 / 50 = 1.
        Draw({0, 0}, {30, 40}, [&] { Confirm(lengthDialog.FSz->text()); });
    });
    QTest::mouseClick(mst.KalibButton, Qt::LeftButton);
    EXPECT_EQ(mst.EditMst->text(), "1,0000");
}

TEST_F(Calibration, CancellingTheLengthKeepsTheWindowAndClosingItChangesNothing) {
    mst.EditMst->setText("0,7");
    WhenModal([&](QWidget* window) {
        Draw({10, 10}, {60, 10},
             [&] { QTest::mouseClick(lengthDialog.CancelButton, Qt::LeftButton); });
        EXPECT_TRUE(window->isVisible());
        // Cancelling the length does not close the calibration window, so it is closed here;
        // otherwise the outer click would not return.
        kalibWin.reject();
    });
    QTest::mouseClick(mst.KalibButton, Qt::LeftButton);
    EXPECT_EQ(mst.EditMst->text(), "0,7");
}

TEST_F(Calibration, APhysicalSizeThatIsNotAPositiveNumberIsRefused) {
    WhenModal([&](QWidget*) {
        Draw({10, 10}, {60, 10}, [&] {
            // Each refused entry shows one box, hence three in all. The accepted 25 over 50 pixels
            // then gives 0.5.
            for (const char* bad : {"abc", "0", "-5"}) {
                Confirm(bad);
                EXPECT_TRUE(lengthDialog.isVisible()) << bad;
            }
            Confirm("25");
        });
    });
    QTest::mouseClick(mst.KalibButton, Qt::LeftButton);
    EXPECT_EQ(prompter.boxes.size(), 3);
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(mst.EditMst->text(), "0,5000");
}

TEST_F(Calibration, ACancelledChoiceOrAnUnreadableImageChangesNothing) {
    // With no answer left the chooser acts as cancelled. The single box counted below belongs to
    // the unreadable file, so cancelling shows none.
    chooser.answers.clear();
    QTest::mouseClick(mst.KalibButton, Qt::LeftButton);
    folder.Write("битый.jpg", "not an image");
    chooser.answers.push_back(Chosen({folder.File("битый.jpg")}));
    QTest::mouseClick(mst.KalibButton, Qt::LeftButton);
    ASSERT_EQ(prompter.boxes.size(), 1);
    EXPECT_TRUE(prompter.boxes[0].text.contains("битый.jpg"));
    EXPECT_EQ(mst.EditMst->text(), "1");
}
