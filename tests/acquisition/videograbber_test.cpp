/*
 * Runs a VideoGrabber on a FakeDevice and checks its device lists, overlays, single-frame capture,
 * mirroring and the loss of the device. The fixture moves the fake into the grabber's device list
 * and selects it, keeping a raw pointer through which tests change its behaviour or read what
 * reached it. Frames are drawn on a capture thread while the tests run on the GUI thread, so they
 * wait with WaitFor or a signal spy, which keep the event loop running, before looking at results.
 */
#include "videograbber.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "fakedevice.h"
#include "waitfor.h"

namespace {

class Grabber : public ::testing::Test {
  protected:
    void SetUp() override {
        VideoDeviceList list;
        auto fake = std::make_unique<FakeDevice>();
        // Taken before the move below, after which the list holds the fake; the fixture must not
        // delete it.
        device = fake.get();
        list.push_back(std::move(fake));
        grabber = std::make_unique<VideoGrabber>(std::move(list));
        grabber->Engine().SetVideoDevice(0);
    }
    FakeDevice* device;
    std::unique_ptr<VideoGrabber> grabber;
};

}  // namespace

TEST_F(Grabber, ListsAndPositionsComeFromTheDevice) {
    EXPECT_EQ(grabber->Engine().VideoDevices(), QStringList{QStringLiteral("Тестовая камера")});
    EXPECT_EQ(grabber->Engine().VideoSizes(), (QStringList{"320 x 240", "640 x 480"}));
    EXPECT_EQ(grabber->Engine().VideoSize(), 0);
    EXPECT_EQ(grabber->Engine().VideoInputs(), (QStringList{"Composite", "S-Video"}));
    grabber->Engine().SetVideoInput(1);
    EXPECT_EQ(grabber->Engine().VideoInput(), 1);
    grabber->Engine().SetAnalogVideoStandard(1);
    EXPECT_EQ(device->standard, 1);
    EXPECT_TRUE(grabber->Engine().IsAnalogVideoDecoderAvailable());
    grabber->Engine().SetVideoSize(1);
    // Size 1 is 640 x 480, so a zoom of 50 percent makes the widget 320 x 240.
    grabber->SetPreviewZoomSize(50);
    EXPECT_EQ(grabber->size(), QSize(320, 240));
}

// The overlays are drawn into every frame on the capture thread; a capture answers on the GUI
// thread with the frame as drawn after the request, here with the mark switched off before it.
TEST_F(Grabber, OverlaysAndAsynchronousCapture) {
    // Starts as true so that an overlay that is never called fails the check as well. The lambda
    // holds it by reference, so streaming has to end before it goes out of scope.
    std::atomic<bool> onGuiThread{true};
    QThread* gui = QThread::currentThread();
    grabber->Engine().SetFrameOverlay([&](QPainter& painter, QSize frame) {
        if (QThread::currentThread() == gui)
            onGuiThread = true;
        else
            onGuiThread = false;
        painter.fillRect(QRect(frame.width() - 3, 0, 3, frame.height()), Qt::blue);
    });
    // The square spans x 100 to 159 and y 60 to 119, so row 90 crosses the circle at its leftmost
    // point. The search from 96 to 104 leaves room for the pen width and for rasterising.
    grabber->Engine().SetShapeOverlay(QRect(100, 60, 60, 60), Qt::red, 2);
    grabber->Engine().SetShapeOverlayEnabled(true);
    ASSERT_TRUE(grabber->Engine().Start());
    ASSERT_TRUE(WaitFor([&] { return grabber->FramesShown() >= 2; }));
    const QImage shown = grabber->LastFrame();
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(shown.pixel(319, 100), qRgb(0, 0, 255));
    auto redNearLeftEdge = [](const QImage& f) {  // the circle's left edge on its middle row
        for (int x = 96; x <= 104; ++x)
            if (f.pixel(x, 90) == qRgb(255, 0, 0)) return true;
        return false;
    };
    EXPECT_TRUE(redNearLeftEdge(shown));

    // Connected before the request, so a quick answer cannot be missed.
    QSignalSpy spy(&grabber->Engine(), &CaptureEngine::FrameCaptureCompleted);
    grabber->Engine().SetShapeOverlayEnabled(false);
    const qint64 id = grabber->Engine().CaptureFrameTo(CaptureEngine::fc_TBitmap, QString());
    EXPECT_GT(id, 0);
    ASSERT_TRUE(spy.wait(2000));
    const QImage frame = spy[0][0].value<QImage>();
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(spy[0][1].toInt(), 320);
    EXPECT_TRUE(spy[0][7].toBool());
    EXPECT_EQ(spy[0][8].toLongLong(), id);
    EXPECT_FALSE(redNearLeftEdge(frame));
    EXPECT_EQ(frame.pixel(319, 100), qRgb(0, 0, 255));
    grabber->Engine().Stop();
    // Once stopped, a request gets 0, which no accepted request returned here: the one above had
    // to be greater than 0.
    EXPECT_EQ(grabber->Engine().CaptureFrameTo(CaptureEngine::fc_TBitmap, QString()), 0);
}

// A device without flip controls is mirrored in software.
TEST_F(Grabber, SoftwareMirroring) {
    grabber->Engine().SetVideoProcessingLeftRight(true);
    grabber->Engine().SetVideoProcessingTopDown(true);
    ASSERT_TRUE(grabber->Engine().Start());
    ASSERT_TRUE(WaitFor([&] { return grabber->FramesShown() >= 1; }));
    const QImage frame = grabber->LastFrame();
    // In a 320 x 240 frame both flips move (x, y) to (319 - x, 239 - y), so the green corner at
    // (0, 0) lands here.
    EXPECT_EQ(frame.pixel(319, 239), qRgb(0, 255, 0));
    EXPECT_EQ(frame.pixel(0, 0), qRgb(90, 90, 90));
}

TEST_F(Grabber, SilentDeviceNeverBlocksAndUnpluggedDeviceStopsThePreview) {
    device->silent = true;
    ASSERT_TRUE(grabber->Engine().Start());
    QTest::qWait(150);
    QElapsedTimer clock;
    clock.start();
    // The device has delivered nothing, so this shows that stopping does not wait for a frame to
    // arrive.
    grabber->Engine().Stop();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(grabber->Engine().IsStreaming());

    device->silent = false;
    QSignalSpy lost(grabber.get(), &VideoGrabber::DeviceLost);
    ASSERT_TRUE(grabber->Engine().Start());
    device->unplugged = true;
    ASSERT_TRUE(lost.wait(2000));
    EXPECT_FALSE(grabber->Engine().IsStreaming());
    EXPECT_TRUE(lost[0][0].toString().contains(QStringLiteral("Тестовая камера")));
}
