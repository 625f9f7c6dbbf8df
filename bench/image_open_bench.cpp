// Opening a large JPEG: a bare QImageReader decode against the main window showing the file
// (load, hand over to the image control, centre, paint).
//
// Usage: image_open_bench [--runs N] [--keep-image PATH]
//   --runs N        timed runs per case (default 7); the median is reported
//   --keep-image P  use the picture at P, creating the 6000 x 4000 JPEG (quality 90) there if
//                   missing, instead of one in a temporary folder

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "benchutil.h"
#include "filechooser.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "mainform.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A colour picture with structure at several scales: gradients, ripples, a few dark discs (the
// look of indentations) and fine grain noise, so the encoder has real work to do.
QImage MakeTexturedPicture() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    uint32_t seed = 0x12345678u;
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 24) & 0x1f) - 16;  // -16..15
    };
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double fy = static_cast<double>(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const double fx = static_cast<double>(x) / kWidth;
            const double ripple = 24.0 * std::sin(x * 0.013 + 3.0 * std::sin(y * 0.007));
            int base = static_cast<int>(90 + 80 * fx + 40 * fy + ripple);
            // Dark discs on a grid, like indentation marks.
            const int cx = (x % 1000) - 500, cy = (y % 1000) - 500;
            if (cx * cx + cy * cy < 120 * 120) base -= 70;
            const int g = noise();
            auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
            line[x] = qRgb(clamp(base + g + 10), clamp(base + g), clamp(base + g - 12));
        }
    }
    return image;
}

bool WritePicture(const QString& path) {
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(MakeTexturedPicture());
}

// Counts the paint events of one widget, to prove the timed interval includes the paint.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

void PrintCase(const char* name, const std::vector<double>& ms) {
    std::printf("  %-44s median %8.1f ms   (min %7.1f, max %7.1f, n=%zu)\n", name,
                bench::Median(ms), bench::Min(ms), bench::Max(ms), ms.size());
}

QString ArgValue(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == name) return QString::fromLocal8Bit(argv[i + 1]);
    return QString();
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 7);

    QTemporaryDir pictureDir;
    QString path = ArgValue(argc, argv, "--keep-image");
    if (path.isEmpty()) path = pictureDir.path() + QStringLiteral("/texture.jpg");
    if (!QFileInfo::exists(path)) {
        QElapsedTimer made;
        made.start();
        if (!WritePicture(path)) {
            std::fprintf(stderr, "cannot write the test picture %s\n", qPrintable(path));
            return 1;
        }
        std::printf("Test picture written in %.1f s\n", made.elapsed() / 1000.0);
    }
    const QSize size = QImageReader(path).size();
    std::printf("Picture: %s, %d x %d, %.1f MB on disk\n", qPrintable(path), size.width(),
                size.height(), QFileInfo(path).size() / 1048576.0);
    std::printf("Platform: %s, %d timed runs per case after one warm-up\n\n",
                qPrintable(QGuiApplication::platformName()), runs);

    // (a) Baseline: a bare decode into a reused image.
    QImageReader::setAllocationLimit(2048);
    std::vector<double> baseline;
    {
        QImage image;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            QImageReader reader(path);
            const bool ok = reader.read(&image);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (!ok) {
                std::fprintf(stderr, "baseline decode failed: %s\n",
                             qPrintable(reader.errorString()));
                return 1;
            }
            if (i > 0) baseline.push_back(ms);
        }
        std::printf("Decoded format: %d (QImage::Format), %d x %d\n", int(image.format()),
                    image.width(), image.height());
    }

    // For the breakdown: the same decode into a fresh image each time (allocation included), and
    // the program's own loader.
    std::vector<double> freshDecode, loadImageFile;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        {
            QImageReader reader(path);
            QImage image = reader.read();
            if (image.isNull()) return 1;
            if (i > 0) freshDecode.push_back(timer.nsecsElapsed() / 1e6);
        }
        timer.restart();
        {
            const QImage image = LoadImageFile(path);
            if (image.isNull()) return 1;
            if (i > 0) loadImageFile.push_back(timer.nsecsElapsed() / 1e6);
        }
    }

    // (b) Ours: the main window showing the file.
    std::vector<double> ours, oursCall, oursPaint;
    int paintedRuns = 0;
    QSize viewport;
    {
        QTemporaryDir appDir;
        if (!appDir.isValid()) return 1;
        bench::StderrPrompter prompter;
        DialogFileChooser fileChooser;
        TMainForm form(appDir.path() + QLatin1Char('/'), {prompter, fileChooser, {}});
        form.resize(1600, 900);
        form.show();
        QElapsedTimer wait;
        wait.start();
        while (!(form.windowHandle() && form.windowHandle()->isExposed()) && wait.elapsed() < 5000)
            QApplication::processEvents();
        QApplication::processEvents();

        PaintCounter counter;
        form.Image->installEventFilter(&counter);
        for (int i = 0; i <= runs; ++i) {
            const int paintsBefore = counter.paints;
            QElapsedTimer timer;
            timer.start();
            form.ShowImageFile(path);
            const qint64 called = timer.nsecsElapsed();
            QApplication::processEvents();
            // Should the paint not have been delivered by that one pass, wait for it (bounded):
            // the figure must include it.
            while (counter.paints == paintsBefore && timer.elapsed() < 2000)
                QApplication::processEvents();
            const qint64 total = timer.nsecsElapsed();
            if (form.WorkBitmap.isNull() || !form.Image->HasPicture()) {
                std::fprintf(stderr, "the main window did not show the picture\n");
                return 1;
            }
            if (i > 0) {
                ours.push_back(total / 1e6);
                oursCall.push_back(called / 1e6);
                oursPaint.push_back((total - called) / 1e6);
                if (counter.paints > paintsBefore) ++paintedRuns;
            }
        }
        viewport = form.ScrollBox->viewport()->size();
        if (prompter.shown) std::printf("(message boxes shown: %d)\n", prompter.shown);
    }

    std::printf("\nResults\n");
    PrintCase("(a) baseline: QImageReader::read(&reused)", baseline);
    PrintCase("(b) ours: TMainForm::ShowImageFile + paint", ours);
    const double ratio = bench::Median(ours) / bench::Median(baseline);
    std::printf("  ratio ours/baseline: %.2fx   (target <= 1.30x)\n", ratio);

    std::printf("\nBreakdown (medians)\n");
    PrintCase("QImageReader::read() into a fresh image", freshDecode);
    PrintCase("LoadImageFile(path)", loadImageFile);
    PrintCase("ShowImageFile call (no event processing)", oursCall);
    PrintCase("event processing after it (paint)", oursPaint);
    std::printf("  runs with the image control painted: %d of %zu; viewport %d x %d\n", paintedRuns,
                ours.size(), viewport.width(), viewport.height());
    return 0;
}
