// A rubber-band mouse move of the line tool on a large picture against the same move on a small
// one: only the changed rectangle is drawn and repainted, so the two should cost about the same.
// Prints medians and their ratio; never fails on timing.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "benchutil.h"
#include "filechooser.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "mainform.h"

namespace {

// Median time of one mouse move (drawing, repaint of the changed area) while dragging a line.
double MoveCost(TMainForm& form, const QString& image, int moves) {
    form.AddImageFile(image);
    QApplication::processEvents();
    QTest::mouseClick(form.MainToolBar->LineButton, Qt::LeftButton);
    const QPoint start(200, 200);
    QTest::mousePress(form.Image, Qt::LeftButton, {}, start);
    QApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < moves; ++i) {
        const QPoint to = start + QPoint(40 + i % 60, 25 + (i * 7) % 50);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseMove(form.Image, to);
        QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    form.Tools.SetToolMode(-1);  // leave the drag without a measurement box
    QTest::mouseRelease(form.Image, Qt::LeftButton, {}, start);
    return bench::Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int moves = bench::RunsFromArgs(argc, argv, 300);
    QTemporaryDir dir;
    bench::StderrPrompter prompter;
    bench::NoFileChooser chooser;
    TMainForm form(dir.path() + "/", {prompter, chooser, {}, {}});
    form.resize(1400, 900);
    form.show();

    double small = 0, large = 0;
    for (const QSize size : {QSize(1000, 1000), QSize(8000, 6000)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(140, 140, 145));
        const QString path =
            dir.filePath(QStringLiteral("%1x%2.bmp").arg(size.width()).arg(size.height()));
        SaveImageFile(picture, path);
        const double cost = MoveCost(form, path, moves);
        std::printf("%5d x %-5d picture: median move %8.1f us\n", size.width(), size.height(),
                    cost);
        (size.width() == 1000 ? small : large) = cost;
    }
    std::printf("ratio large/small: %.2fx (target <= 2x)\n", large / small);
    return 0;
}
