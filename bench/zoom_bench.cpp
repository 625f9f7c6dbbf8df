// Dragging the view of an 8000 x 6000 picture shown at 400 % against the same drag at 100 %: each
// mouse move of the pointer tool scrolls the view by the same number of screen pixels and repaints
// what it uncovered. Also a repaint of the whole visible area at both zooms (what a zoom step or an
// uncovered window costs). Prints medians and their ratios (goal: 400 % at most 1.5 x 100 %);
// never fails on timing.

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "benchutil.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "imagezoom.h"
#include "mainform.h"

namespace {

struct Costs {
    double moveUs = 0;
    double fullRepaintUs = 0;
};

Costs Measure(TMainForm& form, double zoom, int runs) {
    form.Zoom->SetZoom(zoom);
    QApplication::processEvents();
    Costs costs;
    // A drag: the press point stays the anchor; moves alternate between two points either side of
    // it, so every move scrolls the view 16 x 12 screen pixels back or forth.
    const QPoint anchor = form.Image->Mapping().CentreOf(QPoint(4000, 3000)).toPoint();
    const QPoint step(16, 12);  // screen pixels: 4 x 3 picture pixels at 400 %
    QTest::mousePress(form.Image, Qt::LeftButton, {}, anchor);
    QApplication::processEvents();
    std::vector<double> moves;
    for (int i = 0; i < runs; ++i) {
        const QPoint to = anchor + (i % 2 ? step : -step);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseMove(form.Image, to);
        QApplication::processEvents();
        moves.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    QTest::mouseRelease(form.Image, Qt::LeftButton, {}, anchor);
    costs.moveUs = bench::Median(moves);

    std::vector<double> repaints;
    const QRect visible = form.Image->visibleRegion().boundingRect();
    for (int i = 0; i < runs / 4 + 1; ++i) {
        QElapsedTimer timer;
        timer.start();
        form.Image->update(visible);
        QApplication::processEvents();
        repaints.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    costs.fullRepaintUs = bench::Median(repaints);
    return costs;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 100);
    QTemporaryDir dir;
    bench::StderrPrompter prompter;
    bench::NoFileChooser chooser;
    TMainForm form(dir.path() + "/", {prompter, chooser, {}, {}});
    form.resize(1400, 900);
    form.show();

    // A textured picture, so that no repaint can take a shortcut through flat colour.
    QImage picture(8000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, (x ^ y) & 255);
    }
    const QString path = dir.filePath(QStringLiteral("large.bmp"));
    SaveImageFile(picture, path);
    form.AddImageFile(path);
    QTest::mouseClick(form.MainToolBar->PointButton, Qt::LeftButton);
    const QSize view = form.ScrollBox->viewport()->size();
    std::printf("8000 x 6000 picture, visible area %d x %d\n", view.width(), view.height());

    // Rounds alternate the two zooms, so that a busy machine slows both alike; medians of rounds.
    std::vector<double> moveOne, moveFour, fullOne, fullFour;
    for (int round = 0; round < 5; ++round) {
        const Costs one = Measure(form, 1.0, runs);
        const Costs four = Measure(form, 4.0, runs);
        moveOne.push_back(one.moveUs);
        moveFour.push_back(four.moveUs);
        fullOne.push_back(one.fullRepaintUs);
        fullFour.push_back(four.fullRepaintUs);
    }
    Costs one{bench::Median(moveOne), bench::Median(fullOne)};
    Costs four{bench::Median(moveFour), bench::Median(fullFour)};
    std::printf(
        "drag move (scroll 16 x 12 + repaint):  100 %% %8.1f us   400 %% %8.1f us   ratio %.2fx "
        "(goal <= 1.5x)\n",
        one.moveUs, four.moveUs, four.moveUs / one.moveUs);
    std::printf(
        "repaint of the whole visible area:     100 %% %8.1f us   400 %% %8.1f us   ratio %.2fx\n",
        one.fullRepaintUs, four.fullRepaintUs, four.fullRepaintUs / one.fullRepaintUs);
    return 0;
}
