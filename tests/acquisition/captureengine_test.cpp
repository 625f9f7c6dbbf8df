#include "captureengine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <type_traits>

#include "fakedevice.h"
#include "simulatedcamera.h"
#include "waitfor.h"

static_assert(!std::is_base_of_v<QWidget, CaptureEngine>, "the engine runs without a window");

namespace {

bool HasPureRed(const QImage& frame) {
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixel(x, y) == qRgb(255, 0, 0)) return true;
    return false;
}

int VisibleWindows() {
    int count = 0;
    for (const QWidget* w : QApplication::topLevelWidgets()) count += w->isVisible();
    return count;
}

}  // namespace

// A frame of the simulated microscope camera taken with no window anywhere: the whole frame, the
// indentation at its centre with the diagonal it was drawn with, and no mark in it although the
// mark is on; the mark is back afterwards.
TEST(CaptureEngine, TakesAFrameFromTheSimulatedCameraWithoutAWindow) {
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    const QSize size(640, 480);
    auto camera = std::make_unique<SimulatedCamera>(60.0);
    camera->SetSteady(true);
    const int sizePosition = int(camera->FrameSizes().indexOf(size));
    ASSERT_GE(sizePosition, 0);
    VideoDeviceList devices;
    devices.push_back(std::move(camera));

    CaptureEngine engine(std::move(devices));
    engine.SetVideoDevice(0);
    engine.SetVideoSize(sizePosition);
    engine.SetShapeOverlay(QRect(290, 210, 60, 60), Qt::red, 4);
    engine.SetShapeOverlayEnabled(true);
    engine.markOffDelayMs = 0;
    engine.captureTimeoutMs = 10000;  // the first frame draws the specimen
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(WaitFor([&] { return engine.FramesMade() > 0; }, 10000));
    const QImage withMark = engine.TakeLatestFrame();
    ASSERT_FALSE(withMark.isNull());
    EXPECT_TRUE(HasPureRed(withMark));  // the mark is drawn into the stream

    QSignalSpy taken(&engine, &CaptureEngine::FrameTaken);
    QSignalSpy notTaken(&engine, &CaptureEngine::FrameNotTaken);
    ASSERT_TRUE(engine.TakeFrame());
    EXPECT_TRUE(engine.TakingFrame());
    ASSERT_TRUE(taken.wait(10000));
    EXPECT_EQ(notTaken.count(), 0);
    EXPECT_FALSE(engine.TakingFrame());
    EXPECT_TRUE(engine.ShapeOverlayEnabled());
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windowsBefore);
    EXPECT_EQ(VisibleWindows(), 0);

    const QImage frame = taken[0][0].value<QImage>();
    ASSERT_EQ(frame.size(), size);
    EXPECT_FALSE(HasPureRed(frame));
    // The dark diagonals of the indentation run through the centre along the axes.
    const QPoint c(size.width() / 2, size.height() / 2);
    auto dark = [&](QPoint p) { return qGray(frame.pixel(p)) < 110; };
    ASSERT_TRUE(dark(c));
    EXPECT_FALSE(dark(QPoint(20, 20)));
    QPoint left = c, right = c;
    while (left.x() > 0 && dark(left - QPoint(1, 0))) left.rx() -= 1;
    while (right.x() < size.width() - 1 && dark(right + QPoint(1, 0))) right.rx() += 1;
    const double diagonal = SimulatedCamera::IndentationDiagonalPx(size);
    EXPECT_NEAR(right.x() - left.x(), diagonal, diagonal * 0.03 + 2);
    engine.Stop();
    EXPECT_FALSE(engine.IsStreaming());
}

// How a take ends, on the fake camera (a frame every 10 ms): the answers in their order, and the
// mark afterwards.
TEST(CaptureEngine, TakeAnswersOnceOrNotAtAll) {
    struct Case {
        const char* what;
        bool streaming;  // the stream runs when the frame is asked for
        std::function<void(FakeDevice&, CaptureEngine&)> meanwhile;  // right after TakeFrame
        bool accepted;
        QStringList answers;
        bool markAfter;
    };
    const auto silent = [](FakeDevice& d, CaptureEngine&) { d.silent = true; };
    const auto unplugged = [](FakeDevice& d, CaptureEngine&) {
        d.silent = true;
        QTest::qWait(50);  // the frame has been asked for
        d.unplugged = true;
    };
    const auto cancel = [](FakeDevice&, CaptureEngine& e) { e.CancelTakeFrame(); };
    const auto again = [](FakeDevice&, CaptureEngine& e) { EXPECT_FALSE(e.TakeFrame()); };
    const Case cases[] = {
        {"a frame comes", true, nullptr, true, {"taken"}, true},
        {"no stream", false, nullptr, false, {}, true},
        {"the camera goes silent", true, silent, true, {"not taken"}, true},
        {"the camera is unplugged while the frame is awaited",
         true,
         unplugged,
         true,
         {"not taken", "lost"},
         true},
        {"the take is cancelled", true, cancel, true, {}, false},
        {"a second take meanwhile is refused", true, again, true, {"taken"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoDeviceList devices;
        auto fake = std::make_unique<FakeDevice>();
        FakeDevice& device = *fake;
        devices.push_back(std::move(fake));
        CaptureEngine engine(std::move(devices));
        engine.SetVideoDevice(0);
        engine.SetShapeOverlay(QRect(100, 60, 60, 60), Qt::red, 2);
        engine.SetShapeOverlayEnabled(true);
        engine.markOffDelayMs = 0;
        engine.captureTimeoutMs = 200;
        QStringList answers;
        QImage frame;
        QObject::connect(&engine, &CaptureEngine::FrameTaken, [&](const QImage& f) {
            answers << "taken";
            frame = f;
        });
        QObject::connect(&engine, &CaptureEngine::FrameNotTaken, [&] { answers << "not taken"; });
        QObject::connect(&engine, &CaptureEngine::DeviceLost, [&] { answers << "lost"; });
        if (c.streaming) {
            ASSERT_TRUE(engine.Start());
        }

        EXPECT_EQ(engine.TakeFrame(), c.accepted);
        if (c.meanwhile) c.meanwhile(device, engine);
        QTest::qWait(engine.captureTimeoutMs + 300);
        EXPECT_EQ(answers, c.answers);
        EXPECT_FALSE(engine.TakingFrame());
        EXPECT_EQ(engine.ShapeOverlayEnabled(), c.markAfter);
        if (!frame.isNull()) {
            EXPECT_EQ(frame.size(), QSize(320, 240));
            EXPECT_FALSE(HasPureRed(frame));
        }
    }
}

// A slow camera (a frame every 300 ms: a long exposure) gets three of its frame periods to send
// the frame asked for when the least time-out is shorter, whether the device tells its period or
// only the stream's frame times show it. The frame is asked for just after one has come, so that
// the next is nearly a whole period away.
TEST(CaptureEngine, ASlowCameraHasThreeFramePeriodsToSendTheTakenFrame) {
    const struct {
        const char* what;
        double reportedMs;
        int framesBefore;  // frames made before the take
    } cases[] = {
        {"the device tells its period", 300, 1},  // one frame: no frame interval seen yet
        {"the frame times show the period", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VideoDeviceList devices;
        auto fake = std::make_unique<FakeDevice>();
        fake->frameEveryMs = 300;
        fake->reportedPeriodMs = c.reportedMs;
        devices.push_back(std::move(fake));
        CaptureEngine engine(std::move(devices));
        engine.SetVideoDevice(0);
        engine.markOffDelayMs = 0;
        engine.captureTimeoutMs = 100;
        EXPECT_EQ(engine.CaptureTimeoutNowMs(), c.reportedMs > 0 ? 900 : 100);
        ASSERT_TRUE(engine.Start());
        ASSERT_TRUE(WaitFor([&] { return engine.FramesMade() >= c.framesBefore; }));
        EXPECT_GE(engine.CaptureTimeoutNowMs(), 900);
        QSignalSpy taken(&engine, &CaptureEngine::FrameTaken);
        QSignalSpy notTaken(&engine, &CaptureEngine::FrameNotTaken);
        ASSERT_TRUE(engine.TakeFrame());
        EXPECT_TRUE(WaitFor([&] { return taken.count() + notTaken.count() > 0; }, 2000));
        EXPECT_EQ(taken.count(), 1);
        EXPECT_EQ(notTaken.count(), 0);
        engine.Stop();
    }

    // One late frame of a quick camera (a busy machine) does not stretch the time-out.
    VideoDeviceList devices;
    auto fake = std::make_unique<FakeDevice>();
    FakeDevice& device = *fake;
    devices.push_back(std::move(fake));
    CaptureEngine engine(std::move(devices));
    engine.SetVideoDevice(0);
    engine.captureTimeoutMs = 300;
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(WaitFor([&] { return engine.FramesMade() >= 3; }));
    device.frameEveryMs = 700;
    const qint64 before = engine.FramesMade();
    // A quick frame may be on its way still; the one after it is late.
    ASSERT_TRUE(WaitFor([&] { return engine.FramesMade() >= before + 2; }));
    device.frameEveryMs = 10;
    EXPECT_EQ(engine.CaptureTimeoutNowMs(), 300);
}
