// Writing a full report to disk: a 2000 x 1500 image, a results table of 200 rows, the
// statistics, the histogram, the hardness graph, a group table and a group chart, composed,
// rendered, packaged and saved; against zipping the same already-rendered parts (the XML and
// the pictures) with libzip on one thread, as the report zips them, and writing them: the least a
// report of that content costs without the rendering.
// Prints medians and the ratio; never fails on timing.

#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "benchutil.h"
#include "docxdocument.h"
#include "docxpackage.h"
#include "filestore.h"
#include "reportcomposer.h"
#include "reportrunner.h"
#include "serieschart.h"

namespace {

// A polished specimen: grains of slowly changing grey with fine noise and a few indentations.
QImage Specimen(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The seed is fixed, so the noise, and with it the work of encoding the picture, is the same
    // in every start of the benchmark.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 keeps each pixel as one 32-bit QRgb, which is what makes writing the row
        // through this pointer valid; another format would need another pixel type here.
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Blocks of 90 x 70 pixels step through five greys, 0 to 48 above the base. At x =
            // 200, y = 150 the sum is 2 + 2 = 4, so the pixel gets 48.
            const int grain = ((x / 90 + y / 70) % 5) * 12;
            // bounded(24) gives 0 to 23, so the noise runs from -12 to 11 and g from 98 to 169.
            // The blue channel lies 4 higher, a slightly cold grey.
            const int g = std::clamp(110 + grain + int(random.bounded(24)) - 12, 0, 255);
            line[x] = qRgb(g, g, g + 4 > 255 ? 255 : g + 4);
        }
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::red, 2));
    for (int i = 0; i < 6; ++i) {
        // The centres alternate between two rows: (250, 400), (550, 1000) and so on to (1750,
        // 1000). They are absolute, so a picture much smaller than 2000 x 1500 would lose some of
        // the marks.
        const QPoint c(250 + i * 300, 400 + (i % 2) * 600);
        painter.drawPolygon(QPolygon(
            {c + QPoint(0, -60), c + QPoint(60, 0), c + QPoint(0, 60), c + QPoint(-60, 0)}));
    }
    return image;
}

}  // namespace

// Charts and sources are built once, outside every timed block. The first loop then times the
// whole report and the plain zip in turn, the second the report with ready image bytes, and the
// third the single steps.
int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int runs = bench::RunsFromArgs(argc, argv, 7);
    QTemporaryDir dir;

    SeriesChart histogram(SeriesChart::PositionLabels::PointLabels);
    histogram.AddSeries(SeriesChart::SeriesKind::Bar, QColor(0xC0C0C0));
    QList<QPointF> bars;
    QStringList labels;
    for (int i = 0; i < 10; ++i) {
        // The heights stay between 5 and 16: i = 2 gives 5 + 14 % 13 = 6.
        bars << QPointF(i, 5 + (i * 7) % 13);
        labels << QString::number(600 + i * 5);
    }
    histogram.SetPoints(0, bars, labels, QColor(0xC0C0C0));
    histogram.resize(620, 420);
    SeriesChart graph(SeriesChart::PositionLabels::Numbers);
    graph.AddSeries(SeriesChart::SeriesKind::Line, Qt::gray);
    graph.AddSeries(SeriesChart::SeriesKind::Point, Qt::red);
    QList<QPointF> points;
    for (int i = 0; i < 200; ++i) points << QPointF(i, 640 + 20 * std::sin(i / 15.0));
    // Both series take the same 200 points, a sine between 620 and 660 with a period of about 94
    // points, so the markers lie on the line.
    graph.SetPoints(0, points, {}, Qt::gray);
    graph.SetPoints(1, points, {}, Qt::red);
    graph.resize(620, 420);
    SeriesChart groupChart(SeriesChart::PositionLabels::Numbers);
    groupChart.AddSeries(SeriesChart::SeriesKind::Line, Qt::blue, 2);
    groupChart.SetPoints(0, points.mid(0, 25), {}, Qt::blue);
    groupChart.resize(620, 420);

    ReportOptions options;
    options.graph = true;
    options.groupData = true;
    options.groupChart = true;
    options.signature = true;
    options.signatureText = QStringLiteral("Испытатель");
    ReportSources s;
    s.toolMode = 1;
    s.micrometresPerPixel = 0.25;
    s.loadKgf = 0.2;
    s.meanHardness = 640.5f;
    s.imageEntries = 1;
    s.selectedImage = QStringLiteral("шлиф.bmp");
    s.shownImage = Specimen(2000, 1500);
    s.resultsGrid.push_back({"№№", "Dсред, мкм", "Dмакс, мкм", "Dмин, мкм", "HV"});
    for (int i = 1; i <= 200; ++i)
        s.resultsGrid.push_back({QString::number(i), "24,1", "24,3", "23,9", "638,4"});
    s.statisticsGrid = {{"Параметр", "Среднее", "Откл", "Мин", "Макс"},
                        {"Dсред", "24,1", "0,1", "23,9", "24,3"},
                        {"HV", "640,5", "2,1", "630,4", "652,6"}};
    s.groupGrid.push_back({"Расстояние", "Группа 1", "Группа 2"});
    // QString::number rounds to six significant digits, so 3 * 0.1 is written as 0.3; it also
    // keeps the decimal point whatever the default locale.
    for (int i = 0; i < 25; ++i)
        s.groupGrid.push_back({QString::number(i * 0.1), "640,0", "512,5"});
    s.groupTableVisible = true;
    s.groupChartVisible = true;
    // These callbacks hold the charts by reference, and the copy of the sources made for the JPEG
    // case calls the same charts; they must live as long as either.
    s.histogram = [&] { return ChartPictureOnWhite(histogram); };
    s.graph = [&] { return ChartPictureOnWhite(graph); };
    s.groupChart = [&] { return ChartPictureOnWhite(groupChart); };

    std::vector<double> full, compose, settle, package, baseline;
    std::vector<PackagePart> parts;
    qint64 size = 0;
    for (int run = 0; run < runs; ++run) {
        // The inner timings are nested in this one, so full includes them as well as the saving.
        // Each median is taken on its own, so the printed parts need not add up exactly to the
        // total.
        full.push_back(bench::TimeMs([&] {
            DocxDocument doc(kReportCaption);
            compose.push_back(bench::TimeMs([&] { ComposeReport(doc, options, s); }));
            // Called for its waiting alone, the result being dropped; without it that wait would
            // be counted in the packaging time.
            settle.push_back(bench::TimeMs([&] { (void)doc.Pictures(); }));
            std::optional<QByteArray> bytes;
            package.push_back(bench::TimeMs([&] { bytes = doc.Package(); }));
            const SavedReport saved = SaveReportFile(dir.path(), bytes.value());
            if (!saved.ok()) std::fprintf(stderr, "not saved: %s\n", qPrintable(saved.error));
            size = bytes->size();
            // Kept from the first run, before its baseline needs them; the later baselines zip the
            // same parts again.
            if (parts.empty()) parts = doc.Parts();
        }));
        baseline.push_back(bench::TimeMs([&] {
            const std::optional<QByteArray> bytes = ZipParts(parts);
            WriteWholeFile(dir.path() + "/baseline.docx", bytes.value());
        }));
    }
    // The same report of a picture opened from a JPEG file, whose own bytes go into the document.
    std::vector<double> fromJpeg;
    // Copied only once s is complete, since later changes to s would not reach it. QImage shares
    // its pixels, so the large picture is not duplicated.
    ReportSources jpegSource = s;
    jpegSource.selectedImage = QStringLiteral("шлиф.jpg");
    // The lambda is called on the spot, so the encoded bytes are made once, outside the timing, by
    // a throwaway document that holds just this picture.
    jpegSource.shownImageJpeg = [&] {
        DocxDocument doc(kReportCaption);
        doc.InsertImagePicture(1, s.shownImage, "x.bmp", true, 0.25);
        return doc.Pictures().front().bytes;
    }();
    for (int run = 0; run < runs; ++run) {
        fromJpeg.push_back(bench::TimeMs([&] {
            DocxDocument doc(kReportCaption);
            ComposeReport(doc, options, jpegSource);
            const std::optional<QByteArray> bytes = doc.Package();
            const SavedReport saved = SaveReportFile(dir.path(), bytes.value());
            if (!saved.ok()) std::fprintf(stderr, "not saved: %s\n", qPrintable(saved.error));
        }));
    }
    // Where the time goes: the charts drawn, and the large picture encoded.
    std::vector<double> charts, imagePng, partsMs, zipMs, saveMs;
    // A loop of its own, so that these extra measurements add nothing to the full time above.
    for (int run = 0; run < runs; ++run) {
        {
            DocxDocument doc(kReportCaption);
            ComposeReport(doc, options, s);
            (void)doc.Pictures();
            // The pictures have been asked for already, so the next timing covers making the parts
            // without waiting for them.
            std::vector<PackagePart> made;
            partsMs.push_back(bench::TimeMs([&] { made = doc.Parts(); }));
            std::optional<QByteArray> bytes;
            zipMs.push_back(bench::TimeMs([&] { bytes = ZipParts(made); }));
            saveMs.push_back(bench::TimeMs([&] { SaveReportFile(dir.path(), bytes.value()); }));
        }
        // The pictures returned are dropped: only the three callbacks are timed, with no document
        // involved.
        charts.push_back(bench::TimeMs([&] {
            s.histogram();
            s.graph();
            s.groupChart();
        }));
        // The document is made and destroyed inside the timed block, so both count here along with
        // the insertion.
        imagePng.push_back(bench::TimeMs([&] {
            DocxDocument doc(kReportCaption);
            doc.InsertImagePicture(1, s.shownImage, "x.bmp", true, 0.25);
        }));
    }
    const double fullMs = bench::Median(full);
    const double baseMs = bench::Median(baseline);
    std::printf(
        "report: 2000x1500 image, 200-row results, statistics, histogram, graph, groups "
        "(%d runs, medians)\n",
        runs);
    std::printf(
        "  full report to disk          %8.1f ms  (compose and render %.1f ms, then waiting for "
        "the photograph %.1f ms, package %.1f ms)\n",
        fullMs, bench::Median(compose), bench::Median(settle), bench::Median(package));
    std::printf("    of which the three charts drawn %.1f ms, the image encoded %.1f ms\n",
                bench::Median(charts), bench::Median(imagePng));
    std::printf("    package: the parts written %.1f ms, zipped %.1f ms; saved %.1f ms\n",
                bench::Median(partsMs), bench::Median(zipMs), bench::Median(saveMs));
    std::printf("  libzip zip of the parts      %8.1f ms\n", baseMs);
    // The size is that of the last run's document.
    std::printf("  document size                %8.1f KiB\n", size / 1024.0);
    // A zero baseline median, as when no run was made, prints a ratio of 0 instead of dividing by
    // zero.
    std::printf("  ratio full / zip             %8.2f x  (goal at most 8 x)\n",
                baseMs > 0 ? fullMs / baseMs : 0.0);
    const double jpegMs = bench::Median(fromJpeg);
    std::printf("  the picture from a JPEG file %8.1f ms  (its own bytes in the document)\n",
                jpegMs);
    std::printf("  ratio from JPEG / zip        %8.2f x  (goal at most 8 x)\n",
                baseMs > 0 ? jpegMs / baseMs : 0.0);
    return 0;
}
