// The capture window on the simulated camera at 1920 x 1080 and 30 frames per second, with the
// mark and the crop bars on, for ten seconds: frames shown per frames made, and the per-frame
// overlay's share of a frame period. The baseline is the simulated camera alone, read as fast as
// it sends, without a window or overlays. Prints figures; never fails on timing.
//
//   camera_bench [seconds]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "benchutil.h"
#include "cupmaster.h"
#include "simulatedcamera.h"

namespace {

constexpr double kFps = 30.0;
const QSize kSize(1920, 1080);

int SizePosition(const SimulatedCamera& camera) { return int(camera.FrameSizes().indexOf(kSize)); }

// Frames the bare camera delivers in the given time.
long BareCamera(double seconds) {
    SimulatedCamera camera(kFps);
    camera.StartStreaming(kSize, nullptr);
    QImage frame;
    long frames = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000)
        if (camera.NextFrame(frame, 100) == VideoDevice::FrameResult::Frame) ++frames;
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;

    const long bare = BareCamera(seconds);

    bench::StderrPrompter prompter;
    bench::NoFileChooser chooser;
    QTemporaryDir folder;
    VideoDeviceList devices;
    auto camera = std::make_unique<SimulatedCamera>(kFps);
    const int sizePosition = SizePosition(*camera);
    devices.push_back(std::move(camera));
    TCupMaster window({prompter, chooser, {}}, std::move(devices));
    TCupMaster::Context context;
    context.settingsPath = folder.filePath("Capture.cfg");
    context.captureFilePath = folder.filePath("Кадр.jpg");
    window.Prepare(context);
    window.resize(1600, 1000);
    window.show();
    window.VideoSizeBox->setCurrentIndex(sizePosition);
    window.CheckBox->setChecked(true);
    window.CheckCrop->setChecked(true);
    window.ComboView->setCurrentIndex(1);  // 50 %: the whole frame in view

    // The first frames draw the specimen; count from a running preview.
    QElapsedTimer clock;
    clock.start();
    while (window.VideoGrabber1->FramesShown() < 3 && clock.elapsed() < 10000) app.processEvents();
    VideoGrabber& grabber = *window.VideoGrabber1;
    const qint64 made0 = grabber.Engine().FramesMade(), shown0 = grabber.FramesShown(),
                 painted0 = grabber.FramesPainted(),
                 overlay0 = grabber.Engine().OverlayNanoseconds();
    clock.restart();
    while (clock.elapsed() < seconds * 1000) app.processEvents(QEventLoop::AllEvents, 5);
    const double elapsed = clock.elapsed() / 1000.0;
    const qint64 made = grabber.Engine().FramesMade() - made0;
    const qint64 shown = grabber.FramesShown() - shown0;
    const qint64 painted = grabber.FramesPainted() - painted0;
    const double overlayUs =
        made ? (grabber.Engine().OverlayNanoseconds() - overlay0) / 1e3 / made : 0.0;
    const double periodUs = 1e6 / kFps;
    window.close();

    std::printf("camera_bench: simulated camera %dx%d at %.0f fps, mark and crop bars on, %.1f s\n",
                kSize.width(), kSize.height(), kFps, elapsed);
    std::printf("  baseline, bare camera without window: %ld frames (%.1f fps)\n", bare,
                bare / seconds);
    std::printf("  capture window: frames made %lld (%.1f fps), shown %lld, painted %lld\n",
                (long long)made, made / elapsed, (long long)shown, (long long)painted);
    std::printf("  frames shown / frames made: %.3f (goal >= 0.97); painted / made: %.3f\n",
                made ? double(shown) / made : 0.0, made ? double(painted) / made : 0.0);
    std::printf("  frames made / bare camera frames: %.3f\n",
                bare ? double(made) * seconds / elapsed / bare : 0.0);
    std::printf(
        "  per-frame overlay (mark + crop bars): %.1f us = %.2f %% of the %.1f ms frame period "
        "(goal < 2 %%)\n",
        overlayUs, 100.0 * overlayUs / periodUs, periodUs / 1000.0);
    return 0;
}
