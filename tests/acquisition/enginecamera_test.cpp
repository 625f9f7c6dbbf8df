// The traverse's frames from the capture engine: the next frame without the mark, the mark back
// afterwards, and a request that no frame answers refused in time.
#include "enginecamera.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "captureengine.h"
#include "fakedevice.h"

namespace {

// The fake device's frames hold only grey 90 and one green corner pixel, so a single exact match
// with the overlay's Qt::red proves the mark got into the picture.
bool HasPureRed(const QImage& frame) {
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixel(x, y) == qRgb(255, 0, 0)) return true;
    return false;
}

}  // namespace

TEST(EngineTraverseCamera, GivesTheNextFrameWithoutTheMarkOrFailsInTime) {
    const struct {
        const char* what;
        bool streaming;
        bool silent;
        bool mark;
        TraverseCamera::Poll answer;
    } cases[] = {
        {"a frame comes, the mark on", true, false, true, TraverseCamera::Poll::Frame},
        {"a frame comes, the mark off", true, false, false, TraverseCamera::Poll::Frame},
        {"the camera is silent", true, true, true, TraverseCamera::Poll::Failed},
        {"no stream", false, false, true, TraverseCamera::Poll::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VideoDeviceList devices;
        auto fake = std::make_unique<FakeDevice>();
        // Taken before the pointer is moved away: the object stays where it is on the heap, so the
        // test can still switch it.
        FakeDevice& device = *fake;
        devices.push_back(std::move(fake));
        CaptureEngine engine(std::move(devices));
        engine.SetVideoDevice(0);
        // The rectangle ends near (160, 120), well inside the 320 x 240 frame, so a mark left on
        // would be seen.
        engine.SetShapeOverlay(QRect(100, 60, 60, 60), Qt::red, 2);
        engine.SetShapeOverlayEnabled(c.mark);
        engine.captureTimeoutMs = 200;
        if (c.streaming) {
            ASSERT_TRUE(engine.Start());
        }
        QTest::qWait(50);
        // Silence starts only after the 50 ms wait, about five frame periods of 10 ms, so this
        // case is a running stream that stops.
        device.silent = c.silent;

        EngineTraverseCamera camera(engine);
        camera.RequestFrame();
        QImage frame;
        TraverseCamera::Poll answer;
        QElapsedTimer clock;
        clock.start();
        // The 2000 ms cap ends an endless Waiting, which then fails the checks below instead of
        // hanging; qWait keeps delivering events between polls.
        while ((answer = camera.PollFrame(frame)) == TraverseCamera::Poll::Waiting &&
               clock.elapsed() < 2000)
            QTest::qWait(5);
        EXPECT_EQ(answer, c.answer);
        EXPECT_LT(clock.elapsed(), 1000);
        // Holds after a failed request too, and a mark that was off must not come back on.
        EXPECT_EQ(engine.ShapeOverlayEnabled(), c.mark);
        if (answer == TraverseCamera::Poll::Frame) {
            EXPECT_EQ(frame.size(), QSize(320, 240));
            EXPECT_FALSE(HasPureRed(frame));
        }
        // A second request is answered the same way.
        camera.RequestFrame();
        clock.restart();
        while ((answer = camera.PollFrame(frame)) == TraverseCamera::Poll::Waiting &&
               clock.elapsed() < 2000)
            QTest::qWait(5);
        EXPECT_EQ(answer, c.answer);
        engine.Stop();
    }
}
