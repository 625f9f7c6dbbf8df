// Reports opened by a real word processor: LibreOffice Writer turns them into PDF, whose text and
// pictures are read back.
#include "rendered.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include "docxdocument.h"
#include "reportcomposer.h"
#include "reportrunner.h"
#include "serieschart.h"

namespace {

// The size matters to the caption: at the 0.5 µm per pixel set below, 640 pixels are 0.32 mm,
// which gives the x500 that the first report expects.
QImage Specimen() {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(150, 150, 150));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::red, 2));
    painter.drawPolygon(
        QPolygon({QPoint(300, 200), QPoint(340, 240), QPoint(300, 280), QPoint(260, 240)}));
    return image;
}

// Gives each test a folder of its own and the way from a document to a PDF: package, save,
// convert. The tests then read the PDF's text and count its pictures.
class RenderedReport : public ::testing::Test {
  protected:
    // A skip in SetUp() also keeps the test's body from running, so no test reaches Render()
    // without the converter.
    void SetUp() override {
        if (!HaveWordProcessor())
            GTEST_SKIP() << "soffice (LibreOffice Writer) is not installed: the reports are not "
                            "checked in a word processor. scripts/setup installs it.";
    }

    // Saves the document, converts it and returns the PDF's path.
    QString Render(const DocxDocument& doc) {
        // Failures are recorded and the steps go on with empty values. The caller sees an empty
        // path, which is why each test asserts on it before reading the PDF.
        QString error;
        const std::optional<QByteArray> bytes = doc.Package(&error);
        EXPECT_TRUE(bytes) << error.toStdString();
        const SavedReport saved = SaveReportFile(dir.path(), bytes.value_or(QByteArray()));
        EXPECT_TRUE(saved.ok()) << saved.error.toStdString();
        const std::optional<QString> pdf = ConvertToPdf(saved.path, dir.path(), &error);
        EXPECT_TRUE(pdf) << error.toStdString();
        // HARDNESS_KEEP_REPORTS=folder keeps the reports and their PDFs for a look.
        const QString keep = qEnvironmentVariable("HARDNESS_KEEP_REPORTS");
        // QFile::copy does not overwrite, so files of the same name from an earlier run stay as
        // they are. Delete them first to see new ones.
        if (pdf && !keep.isEmpty()) {
            const QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            QFile::copy(*pdf, QDir(keep).filePath(name + ".pdf"));
            QFile::copy(saved.path, QDir(keep).filePath(name + ".docx"));
        }
        return pdf.value_or(QString());
    }

    // Removed with everything in it when the test ends, so a path from Render() is of no use after
    // that.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(RenderedReport, DefaultSquarePyramidReportReadsInOrder) {
    SeriesChart histogram(SeriesChart::PositionLabels::PointLabels);
    histogram.AddSeries(SeriesChart::SeriesKind::Bar, QColor(0xC0C0C0));
    histogram.SetPoints(0, {{0, 1}, {1, 3}, {2, 2}}, {"630", "640", "650"}, QColor(0xC0C0C0));
    histogram.SetAxisTitle(Qt::Horizontal, "HV");
    // The chart is never shown, so its picture takes the size given here.
    histogram.resize(600, 400);

    ReportSources s;
    s.toolMode = 1;
    s.micrometresPerPixel = 0.5;
    s.loadKgf = 0.2;
    s.meanHardness = 640.5f;
    s.imageEntries = 1;
    s.selectedImage = QStringLiteral("шлиф 1.bmp");
    s.shownImage = Specimen();
    s.resultsGrid = {{"№№", "Dсред, мкм", "HV"}, {"1", "24,1", "638,4"}, {"2", "24,0", "642,6"}};
    s.statisticsGrid = {{"Параметр", "Среднее", "Откл", "Мин", "Макс"},
                        {"HV", "640,5", "2,1", "638,4", "642,6"}};
    // The chart is held by reference and drawn when the function is called, so it has to outlive
    // ComposeReport().
    s.histogram = [&] { return ChartPictureOnWhite(histogram); };

    DocxDocument doc(kReportCaption);
    ASSERT_FALSE(ComposeReport(doc, ReportOptions(), s));
    const QString pdf = Render(doc);
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = PdfText(pdf);
    // The order is checked as well as the presence. The last line shows the number formats: the
    // load of 0.2 with three decimals, the mean with one, both with a comma.
    EXPECT_EQ(
        FirstOutOfOrder(text, {"ГОСТ 9450-76", "Метод восстановленного отпечатка.",
                               "шлиф 1.bmp Увеличение x500", "Результаты промеров:", "№№",
                               "Dсред, мкм", "638,4", "642,6", "Cтатистика:", "Параметр", "Макс",
                               "640,5", "Гистограмма распределения", "Результат: HV 0,200 640,5"}),
        std::nullopt)
        << text.toStdString();
    // The specimen and the histogram.
    EXPECT_EQ(PdfImageCount(pdf), 2);
}

// Everything that can be missing or awkward at once: markup characters, a scale of zero, no image,
// a grid with only its header, tabs and breaks inside cells. The report must still open and keep
// its order.
TEST_F(RenderedReport, BadInputStillOpens) {
    ReportOptions options;
    options.titleText = "<ГОСТ> & \"9450\"\t'76'\n";
    options.graph = true;
    options.signature = true;
    // Ten thousand letters without a space give the word processor no place to break the line. The
    // check below looks for a short piece of them only, as the text is spread over many lines.
    options.signatureText = "Подпись " + QString(10000, QChar(u'ж'));
    ReportSources s;
    s.toolMode = 5;
    s.micrometresPerPixel = 0;
    s.loadKgf = 187.5;
    s.ballDiameter = "2,5";
    s.meanHardness = 200;
    s.imageEntries = 1;
    s.selectedImage = "нет файла <&>.jpg";  // its file is gone: nothing in the image area
    s.resultsGrid = {{"№№", "HB"}};         // no results
    s.statisticsGrid = {{"a\tb", "c\nd & <e>"}};
    // A null picture must leave the report without a histogram image and not stop it.
    s.histogram = [] { return QImage(); };
    SeriesChart empty(SeriesChart::PositionLabels::Numbers);  // a chart with nothing to draw
    s.graph = [&] { return ChartPictureOnWhite(empty); };

    DocxDocument doc(kReportCaption);
    ASSERT_FALSE(ComposeReport(doc, options, s));
    const QString pdf = Render(doc);
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = PdfText(pdf);
    // The result line for a ball is built from the diameter, the load and the mean: 2,5 / 187,500
    // and 200,0. "d & <e>" is the part of a header cell that follows its line break.
    EXPECT_EQ(FirstOutOfOrder(text, {"<ГОСТ> & \"9450\"", "нет файла <&>.jpg",
                                     "Результаты промеров:", "HB", "Cтатистика:", "d & <e>",
                                     "Результат: HB 2,5/187,500 200,0", "Подпись", "жжжж"}),
              std::nullopt)
        << text.left(3000).toStdString();
    EXPECT_EQ(PdfImageCount(pdf), 1) << "only the empty chart is a picture";
}

// Needs no word processor, so it stands outside the fixture and runs where the others are skipped.
TEST(ChartPicture, DrawnOnWhiteWithoutChangingTheChartOnScreen) {
    SeriesChart histogram(SeriesChart::PositionLabels::PointLabels);
    histogram.AddSeries(SeriesChart::SeriesKind::Bar, Qt::darkGray);
    histogram.SetPoints(0, {{0, 1}, {1, 2}}, {"a", "b"}, Qt::darkGray);
    // A plain view beside the project's own chart class: the function has to work for both.
    QChartView plain;
    plain.chart()->addSeries(new QLineSeries());
    for (QChartView* view : {static_cast<QChartView*>(&histogram), &plain}) {
        view->resize(500, 300);
        view->show();
        // The chart gets its size only when the pending events are handled. Without this the size
        // noted below would not be the one on screen.
        QCoreApplication::processEvents();
        // Yellow makes both mistakes visible: a picture that takes over the screen's background,
        // and a background left white afterwards.
        view->chart()->setBackgroundBrush(QColor(255, 255, 0));
        const QSizeF shownSize = view->chart()->size();
        const QImage picture = ChartPictureOnWhite(*view);
        EXPECT_EQ(picture.size(), QSize(500, 300));
        // One point near the corner and one in the margin above the plot.
        EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::white));
        EXPECT_EQ(picture.pixelColor(250, 5), QColor(Qt::white));
        EXPECT_EQ(view->chart()->backgroundBrush().color(), QColor(255, 255, 0));
        EXPECT_EQ(view->chart()->size(), shownSize);
    }
    // A view not on screen gives the picture of its own size, and shows its chart at that size
    // when it is shown.
    SeriesChart hidden(SeriesChart::PositionLabels::PointLabels);
    hidden.AddSeries(SeriesChart::SeriesKind::Bar, Qt::darkGray);
    hidden.SetPoints(0, {{0, 1}, {1, 2}}, {"a", "b"}, Qt::darkGray);
    hidden.resize(500, 300);
    const QImage first = ChartPictureOnWhite(hidden);
    EXPECT_EQ(first.size(), QSize(500, 300));
    // Drawing must leave nothing behind that changes the next picture of the same view.
    EXPECT_TRUE(ChartPictureOnWhite(hidden) == first) << "a second picture differs";
    hidden.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden.chart()->size(), QSizeF(500, 300));
    // The scene has to match the chart, or the view would show it shifted or with scroll bars.
    EXPECT_EQ(hidden.sceneRect(), hidden.chart()->geometry());
    // A chart never laid out still gives a picture of a sensible size.
    QChartView tiny;
    tiny.resize(10, 10);
    // At 10 by 10 the view's own size is not used and a fixed one takes its place.
    EXPECT_EQ(ChartPictureOnWhite(tiny).size(), QSize(640, 400));
}
