/*
 * Drives the main window from a click on its camera button through a capture session and back,
 * with a fake camera and a stub stage library in place of hardware. The actions inside the capture
 * window sit in a callback that is registered before the click, because the click returns only
 * after that modal window has closed. What the main window took over is checked afterwards.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "cupmaster.h"
#include "fakedevice.h"
#include "mainformfixture.h"
#include "modal.h"
#include "videoquality.h"
#include "waitfor.h"

// The main toolbar's camera button runs the capture window with the stage module's state; frames
// saved there land in the main window's image list, and the file name chosen there comes back.
TEST(CameraButton, OpensTheCaptureWindowAndTakesItsFramesAndFileNameBack) {
    MainFormFixture f;
    ASSERT_TRUE(QFile::copy(HARDNESS_STAGE_STUB, f.folder.File("libPelorix.so")));
    // The variable is needed only while the form starts; clearing it right after keeps it from
    // later tests in the same process.
    qputenv("STAGESTUB_READY", "1");
    f.services.videoDevices = [] {
        VideoDeviceList list;
        list.push_back(std::make_unique<FakeDevice>());
        return list;
    };
    TMainForm& form = f.Start();
    qunsetenv("STAGESTUB_READY");
    form.show();
    EXPECT_TRUE(form.CupMaster == nullptr) << "built before it is needed";
    form.CaptureWindow().Engine->markOffDelayMs = 0;
    ASSERT_NE(form.FrmVideoQuality, nullptr);
    EXPECT_EQ(form.CupMaster->PictureControls, form.FrmVideoQuality);

    const QString chosen = f.folder.File("Снимки/образец.png");
    QDir().mkpath(f.folder.File("Снимки"));
    f.chooser.answers.push_back(Chosen({chosen}, 1));
    bool ran = false;
    WhenModal([&](QWidget* modal) {
        auto* window = qobject_cast<TCupMaster*>(modal);
        // A failed assertion here leaves only the callback, so ran stays false and the check after
        // the click ends the test.
        ASSERT_NE(window, nullptr);
        ran = true;
        EXPECT_TRUE(window->VideoGrabber1->Engine().IsStreaming());
        EXPECT_TRUE(window->StPanel->isVisible());
        EXPECT_TRUE(window->ButtonStage->isEnabled());
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::mouseClick(window->CupButton, Qt::LeftButton);
        // The frame must have been taken before the session goes on to the file dialog and closes
        // the window.
        EXPECT_TRUE(WaitFor([&] { return !window->CapturePending(); }));
        QTest::mouseClick(window->FileButton, Qt::LeftButton);
        QTest::mouseClick(window->DeviceBtn, Qt::LeftButton);
        EXPECT_TRUE(form.FrmVideoQuality->isVisible());
        form.FrmVideoQuality->close();
        window->close();
    });
    QTest::mouseClick(form.MainToolBar->VideoSource, Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(form.CupMaster->VideoGrabber1->Engine().IsStreaming());
    ASSERT_EQ(form.ImagePathList.size(), 1);
    EXPECT_EQ(form.ImagePathList[0], f.folder.File("Image/Кадр0.jpg"));
    EXPECT_EQ(form.ListImage->item(0)->text(), QStringLiteral("Кадр0.jpg"));
    EXPECT_EQ(form.WorkBitmap.size(), QSize(320, 240));
    // The .png name chosen comes back with the extension .bmp, and the type is the 1 given with
    // the chooser's answer.
    EXPECT_EQ(form.CaptureFilePath, f.folder.File("Снимки/образец.bmp"));
    EXPECT_EQ(form.CaptureFileType, 1);
    // Both files are read before the main form closes, so they must have been written by the end
    // of the capture session.
    EXPECT_EQ(f.folder.Read("Config/Capture.cfg").size(), 40);
    EXPECT_EQ(f.folder.Read("Config/Capture.stp").size(), 1288);
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
    form.close();
}
