// Drawing the hardness graph of 10,000 values ("--values N" for another count) with the smooth
// curve: DataPage::RedrawGraph (the chart maths, both series replaced, the axes fitted) against
// SplineResample of the values alone, the least any smooth curve costs. Also prints where the
// time goes, and the redraw with the chart painted. Prints medians and ratios; never fails on
// timing.

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "benchutil.h"
#include "chartmath.h"
#include "datapage.h"
#include "serieschart.h"

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = bench::RunsFromArgs(argc, argv, 15);
    // "--values N": the number of values, 10,000 unless told.
    int valueCount = 10000;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--values")
            valueCount = std::max(3, QByteArray(argv[i + 1]).toInt());
    QTemporaryDir dir;
    bench::StderrPrompter prompter;
    bench::NoFileChooser chooser;
    DataPage page(dir.path() + "/", prompter, chooser);
    page.resize(1400, 800);
    page.show();
    // The page's controls, found by their object names.
    SeriesChart* graph = page.findChild<SeriesChart*>("Hist");
    page.findChild<QWidget*>("DataMode")->show();
    page.findChild<QTabWidget*>("PageControl1")->setCurrentWidget(graph->parentWidget());
    QApplication::processEvents();

    // Hardness values of a specimen: a slow trend with scatter, cut to tenths as the table does.
    std::vector<float> values(valueCount);
    for (int i = 0; i < valueCount; ++i)
        values[i] =
            float(int((200.0f + 0.002f * i + float((int64_t(i) * 7919) % 200) * 0.1f) * 10)) / 10;
    page.GraphValues = values;
    page.GraphCount = valueCount;

    // "Аппроксимация" with "Гладкая", by "Шаг", marks off: what the page computes for its chart.
    GraphControls controls;
    controls.labels = false;
    controls.columns = graph->PlotColumns();
    std::vector<double> spline, maths, redraw, painted;
    for (int i = 0; i <= runs; ++i) {
        const double s = bench::TimeMs([&] {
            volatile size_t keep = SplineResample(values, 10).size();
            (void)keep;
        });
        const double m = bench::TimeMs([&] {
            volatile size_t keep = ComputeGraph(values, controls).line.size();
            (void)keep;
        });
        const double r = bench::TimeMs([&] { page.RedrawGraph(); });
        const double p = bench::TimeMs([&] {
            page.RedrawGraph();
            graph->viewport()->repaint();
        });
        if (i == 0) continue;  // warm-up
        spline.push_back(s);
        maths.push_back(m);
        redraw.push_back(r);
        painted.push_back(p);
    }
    const double s = bench::Median(spline), m = bench::Median(maths), r = bench::Median(redraw),
                 p = bench::Median(painted);
    std::printf("graph of %d values, smooth curve of %lld points\n", valueCount,
                static_cast<long long>(graph->Points(0).size()));
    std::printf("SplineResample of the values  %8.2f ms\n", s);
    std::printf("chart maths (ComputeGraph)    %8.2f ms  %.2fx\n", m, m / s);
    std::printf("whole redraw (RedrawGraph)    %8.2f ms  %.2fx  (goal <= 3x)\n", r, r / s);
    std::printf("  of which the chart          %8.2f ms  %.2fx  (%lld points drawn of the curve)\n",
                r - m, (r - m) / s, static_cast<long long>(graph->DrawnPointCount(0)));
    std::printf("redraw and paint              %8.2f ms  %.2fx\n", p, p / s);
    return 0;
}
