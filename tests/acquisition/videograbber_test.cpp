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
        device = fake.get();
        list.push_back(std::move(fake));
        grabber = std::make_unique<VideoGrabber>(std::move(list));
        grabber->SetVideoDevice(0);
    }
    FakeDevice* device;
    std::unique_ptr<VideoGrabber> grabber;
};

}  // namespace

TEST_F(Grabber, ListsAndPositionsComeFromTheDevice) {
    EXPECT_EQ(grabber->VideoDevices(), QStringList{QStringLiteral("Тестовая камера")});
    EXPECT_EQ(grabber->VideoSizes(), (QStringList{"320 x 240", "640 x 480"}));
    EXPECT_EQ(grabber->VideoSize(), 0);
    EXPECT_EQ(grabber->VideoInputs(), (QStringList{"Composite", "S-Video"}));
    grabber->SetVideoInput(1);
    EXPECT_EQ(grabber->VideoInput(), 1);
    grabber->SetAnalogVideoStandard(1);
    EXPECT_EQ(device->standard, 1);
    EXPECT_TRUE(grabber->IsAnalogVideoDecoderAvailable());
    grabber->SetVideoSize(1);
    grabber->SetPreviewZoomSize(50);
    EXPECT_EQ(grabber->size(), QSize(320, 240));
}

// The overlays are drawn into every frame on the capture thread; a capture answers on the GUI
// thread with the frame as drawn after the request, here with the mark switched off before it.
TEST_F(Grabber, OverlaysAndAsynchronousCapture) {
    std::atomic<bool> onGuiThread{true};
    QThread* gui = QThread::currentThread();
    grabber->SetFrameOverlay([&](QPainter& painter, QSize frame) {
        if (QThread::currentThread() == gui)
            onGuiThread = true;
        else
            onGuiThread = false;
        painter.fillRect(QRect(frame.width() - 3, 0, 3, frame.height()), Qt::blue);
    });
    grabber->SetShapeOverlay(QRect(100, 60, 60, 60), Qt::red, 2);
    grabber->SetShapeOverlayEnabled(true);
    ASSERT_TRUE(grabber->StartPreview());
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

    QSignalSpy spy(grabber.get(), &VideoGrabber::FrameCaptureCompleted);
    grabber->SetShapeOverlayEnabled(false);
    const qint64 id = grabber->CaptureFrameTo(VideoGrabber::fc_TBitmap, QString());
    EXPECT_GT(id, 0);
    ASSERT_TRUE(spy.wait(2000));
    const QImage frame = spy[0][0].value<QImage>();
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(spy[0][1].toInt(), 320);
    EXPECT_TRUE(spy[0][7].toBool());
    EXPECT_EQ(spy[0][8].toLongLong(), id);
    EXPECT_FALSE(redNearLeftEdge(frame));
    EXPECT_EQ(frame.pixel(319, 100), qRgb(0, 0, 255));
    grabber->StopPreview();
    EXPECT_EQ(grabber->CaptureFrameTo(VideoGrabber::fc_TBitmap, QString()), 0);
}

// A device without flip controls is mirrored in software.
TEST_F(Grabber, SoftwareMirroring) {
    grabber->SetVideoProcessingLeftRight(true);
    grabber->SetVideoProcessingTopDown(true);
    ASSERT_TRUE(grabber->StartPreview());
    ASSERT_TRUE(WaitFor([&] { return grabber->FramesShown() >= 1; }));
    const QImage frame = grabber->LastFrame();
    EXPECT_EQ(frame.pixel(319, 239), qRgb(0, 255, 0));
    EXPECT_EQ(frame.pixel(0, 0), qRgb(90, 90, 90));
}

TEST_F(Grabber, SilentDeviceNeverBlocksAndUnpluggedDeviceStopsThePreview) {
    device->silent = true;
    ASSERT_TRUE(grabber->StartPreview());
    QTest::qWait(150);
    QElapsedTimer clock;
    clock.start();
    grabber->StopPreview();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(grabber->IsPreviewing());

    device->silent = false;
    QSignalSpy lost(grabber.get(), &VideoGrabber::DeviceLost);
    ASSERT_TRUE(grabber->StartPreview());
    device->unplugged = true;
    ASSERT_TRUE(lost.wait(2000));
    EXPECT_FALSE(grabber->IsPreviewing());
    EXPECT_TRUE(lost[0][0].toString().contains(QStringLiteral("Тестовая камера")));
}
