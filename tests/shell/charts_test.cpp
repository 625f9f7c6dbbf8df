// The histogram, the hardness graph, the conversion bar and the archive buttons of the "Данные"
// page, driven through the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chartmath.h"
#include "datapage.h"
#include "datapagecontrols.h"
#include "diskfull.h"
#include "mainformfixture.h"
#include "records.h"
#include "serieschart.h"

namespace {

// Uses EXPECT because a fatal check cannot be used in a function that returns a value. A file that
// does not open fails the test and yields an empty array.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(HARDNESS_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A square-pyramid database with these hardness values.
QByteArray QuadraticDatabase(std::initializer_list<float> hardness) {
    QByteArray bytes;
    for (float hv : hardness) {
        QuadraticRecord r;
        // The diagonals are the same in each record, with dm their mean, (31 + 29) / 2 = 30. The
        // hardness is stored as given and not derived from them, so a test can pick any value.
        r.d1 = 31;
        r.d2 = 29;
        r.dm = 30;
        r.hardness = hv;
        bytes += Encode(r);
    }
    return bytes;
}

// ys needs at least as many values as xs, since its iterator moves on with each x and is not
// checked against the end.
QList<QPointF> Positions(std::initializer_list<double> xs, std::initializer_list<double> ys) {
    QList<QPointF> points;
    auto y = ys.begin();
    for (double x : xs) points << QPointF(x, *y++);
    return points;
}

// A role without data gives an invalid variant and so an empty string, which is how the tests see
// that a cell has no tooltip.
QString Cell(QAbstractItemModel* model, int row, int column, int role = Qt::DisplayRole) {
    return model->data(model->index(row, column), role).toString();
}

QStringList Headers(QAbstractItemModel* model) {
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    return headers;
}

// The main window on its "Данные" page with one database in its AppFolder.
class DataCharts : public ::testing::Test {
  protected:
    // The tool is passed as a pointer to member because the toolbar does not exist until the form
    // has been started. The page returned belongs to the form, which the fixture keeps.
    DataPage& Open(const QString& database, const QByteArray& bytes,
                   QToolButton* MainToolBar::*tool) {
        // Written before the form starts, so the tool's click finds the database. An empty name
        // starts the window without one.
        if (!database.isEmpty()) f.folder.Write(database, bytes);
        TMainForm& form = f.Start();
        form.resize(1300, 760);
        form.show();
        // Brings the data page to the front, so that the later mouse and key events go to visible
        // controls.
        form.PageControl->setCurrentIndex(1);
        QTest::mouseClick(form.MainToolBar->*tool, Qt::LeftButton);
        return form.Data();
    }

    // A click on a control of the page, with its chart page in front.
    void Click(QWidget* control) {
        DataPage& page = f.form->Data();
        const DataPageControls ui(page);
        // Looks for the chart tab that contains the control. A control outside the tabs, such as
        // the save button, matches none and leaves the current tab in front.
        for (int i = 0; i < ui.PageControl1->count(); ++i)
            if (ui.PageControl1->widget(i)->isAncestorOf(control))
                ui.PageControl1->setCurrentIndex(i);
        QTest::mouseClick(control, Qt::LeftButton);
    }

    // Replaces the text as a user would: select all, then type. Each key is a change of its own,
    // so typing "25" passes through "2".
    void Type(QLineEdit* edit, const QString& text) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Typing an empty string sends no key at all, so the selected text has to be deleted
        // explicitly.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    MainFormFixture f;
};

}  // namespace

// The steps run in order on one page, and each starts from the state the last one left: "counts
// again" switches the percentages off while the two bins stay.
TEST_F(DataCharts, HistogramBinsFollowTheBinCountAndThePercentOption) {
    DataPage& page = Open("Data/Quadratic.dat", Fixture("quadratic3.dat"), &MainToolBar::HVButton);
    const DataPageControls ui(page);
    // HV 200, 210 and 220; 220 is the maximum and lands in the last bin.
    const struct {
        const char* step;
        std::function<void()> act;
        // Labels are bin centres. Five bins over 200..220 are 4 wide, the first centred at 202;
        // two bins are 10 wide, centred at 205 and 215.
        QStringList labels;
        // With five bins 210 falls at (210 - 200) / 4 = 2.5, in bin 2. With two bins it falls at
        // exactly 1, so it joins 220 in the upper bin and the heights are 1 and 2.
        std::vector<float> heights;
        QString countTitle;
    } steps[] = {
        {"five bins at start",
         [] {},
         {"202,0", "206,0", "210,0", "214,0", "218,0"},
         {1, 0, 1, 0, 1},
         "Количество"},
        {"percentages",
         [&] { Click(ui.Procent); },
         {"202,0", "206,0", "210,0", "214,0", "218,0"},
         {100.f / 3, 0, 100.f / 3, 0, 100.f / 3},
         "%"},
        {"two bins",
         [&] {
             // Three steps down take the spin box from 5 bins to 2.
             for (int i = 0; i < 3; ++i) QTest::keyClick(ui.GCount, Qt::Key_Down);
         },
         {"205,0", "215,0"},
         {100.f / 3, 200.f / 3},
         "%"},
        {"counts again", [&] { Click(ui.Procent); }, {"205,0", "215,0"}, {1, 2}, "Количество"},
    };
    for (const auto& s : steps) {
        s.act();
        SeriesChart& chart = *ui.Gistogram;
        EXPECT_EQ(chart.Labels(0), s.labels) << s.step;
        const QList<QPointF> bars = chart.Points(0);
        ASSERT_EQ(bars.size(), qsizetype(s.heights.size())) << s.step;
        for (size_t i = 0; i < s.heights.size(); ++i) {
            // The tolerance covers float rounding of shares such as 100 / 3.
            EXPECT_NEAR(bars[i].y(), s.heights[i], 1e-4) << s.step << " bin " << i;
            EXPECT_EQ(bars[i].x(), double(i)) << s.step;
        }
        // The bars the chart draws, changed in place or made anew, and their labels.
        const QList<QPointF> drawn = chart.DrawnPoints(0);
        ASSERT_EQ(drawn.size(), bars.size()) << s.step;
        for (qsizetype i = 0; i < drawn.size(); ++i)
            EXPECT_NEAR(drawn[i].y(), bars[i].y(), 1e-4) << s.step << " bin " << i;
        // The labels are checked a second time on the axis itself, since those the chart stores
        // could be right while the axis still shows the old ones.
        EXPECT_EQ(static_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).constFirst())
                      ->categories(),
                  s.labels)
            << s.step;
        EXPECT_EQ(chart.PointColor(0), QColor(128, 128, 128)) << s.step;
        EXPECT_EQ(chart.AxisTitle(Qt::Horizontal), "HV") << s.step;
        EXPECT_EQ(chart.AxisTitle(Qt::Vertical), s.countTitle) << s.step;
        // Counts are labelled at whole numbers only (a count of 1 gave ticks at 0,5 and 1,5).
        auto* counts = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Vertical).constFirst());
        ASSERT_NE(counts, nullptr);
        // Percentages may well have ticks at fractions, so the whole-number rule is checked for
        // counts alone.
        if (s.countTitle == QLatin1String("Количество")) {
            // A whole interval counted from a whole minimum puts each major tick on a whole
            // number; the ban on minor ticks below keeps fractions from appearing in between.
            EXPECT_GE(counts->tickInterval(), 1.0) << s.step;
            EXPECT_EQ(counts->tickInterval(), std::round(counts->tickInterval())) << s.step;
            EXPECT_EQ(counts->min(), std::round(counts->min())) << s.step;
            EXPECT_EQ(counts->minorTickCount(), 0) << s.step;
        }
    }
    EXPECT_EQ(ui.GCount->value(), 2);
}

TEST(DataChartsOfARefresh, AppearOnlyForValuesThatGiveAHistogram) {
    // Bins divide the range from the lowest to the highest value. One value, or three equal ones,
    // has a range of zero, so both charts stay hidden and GraphCount is 0.
    const struct {
        const char* what;
        std::initializer_list<float> hardness;
        bool shown;
        QList<QPointF> line;  // series 0 when shown
    } cases[] = {
        {"one value", {200}, false, {}},
        {"all equal", {200, 200, 200}, false, {}},
        {"two values: a plain line despite the approximation",
         {200, 220},
         true,
         Positions({0, 1}, {200, 220})},
    };
    for (const auto& c : cases) {
        // Each case needs its own database at start, so the fixture is made inside the loop
        // instead of being shared.
        MainFormFixture f;
        f.folder.Write("Data/Quadratic.dat", QuadraticDatabase(c.hardness));
        TMainForm& form = f.Start();
        QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
        DataPage& page = form.Data();
        const DataPageControls ui(page);
        // The form is not shown in this test, so isVisible would be false for either chart;
        // isHidden reports the chart's own state whatever its parents do.
        EXPECT_EQ(!ui.Gistogram->isHidden(), c.shown) << c.what;
        EXPECT_EQ(!ui.Hist->isHidden(), c.shown) << c.what;
        EXPECT_EQ(page.GraphCount, c.shown ? c.hardness.size() : 0u) << c.what;
        if (c.shown) {
            // The approximation is on at start, but with two values the line is the measured
            // points themselves, so both series hold the same list.
            EXPECT_EQ(ui.Hist->Points(0), c.line) << c.what;
            EXPECT_EQ(ui.Hist->Points(1), c.line) << c.what;
            // Series 0 is the grey line and series 1 the red points; the other graph tests use the
            // same numbering.
            EXPECT_EQ(ui.Hist->PointColor(0), QColor(128, 128, 128)) << c.what;
            EXPECT_EQ(ui.Hist->PointColor(1), QColor(255, 0, 0)) << c.what;
        }
    }
}

TEST_F(DataCharts, GraphCurveFollowsTheApproximationChoice) {
    DataPage& page = Open("Data/Quadratic.dat", Fixture("quadratic3.dat"), &MainToolBar::HVButton);
    const DataPageControls ui(page);
    SeriesChart& graph = *ui.Hist;
    EXPECT_EQ(graph.AxisTitle(Qt::Horizontal), "Шаг");
    EXPECT_EQ(graph.AxisTitle(Qt::Vertical), "HV");
    // Without a distance step the points sit at their index: 0, 1, 2.
    EXPECT_EQ(graph.Points(1), Positions({0, 1, 2}, {200, 210, 220}));

    // The smooth curve at start: ten sub-steps per interval, through every value.
    const QList<QPointF> curve = graph.Points(0);
    // Three values make two intervals, and 2 * 10 sub-steps plus the starting point make 21.
    ASSERT_EQ(curve.size(), 21);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(curve[i * 10].x(), i, 1e-5);
        // Each tenth curve point falls on a measured value: curve[10] is at 1 with 210.
        EXPECT_NEAR(curve[i * 10].y(), 200 + 10 * i, 1e-3);
    }
    EXPECT_NEAR(curve[5].x(), 0.5, 1e-5);
    // The points carry their labels only while the marks are shown.
    EXPECT_TRUE(graph.Labels(1).isEmpty());
    // The marks stay on for the rest of the test, which is why the steps below can compare labels.
    Click(ui.HMarkers);
    EXPECT_TRUE(graph.MarksVisible(1));
    EXPECT_TRUE(graph.Labels(0).isEmpty());
    EXPECT_EQ(graph.Labels(1), (QStringList{"0,00", "1,00", "2,00"}));

    // The steps build on each other. The last one ticks the approximation again and gets the
    // straight line, not the smooth curve, so the choice made in the first step survives being
    // switched off.
    const struct {
        const char* step;
        QWidget* control;
        // The three values lie on one straight line, so the linear approximation runs exactly from
        // 200 to 220 and two end points describe it. Without approximation the line goes through
        // the values.
        QList<QPointF> line;
        QStringList lineLabels;
        QStringList pointLabels;
        // The two curve buttons can be used only while the approximation is ticked.
        bool choiceEnabled;
    } steps[] = {
        {"linear",
         ui.RadioButtonLine,
         Positions({0, 2}, {200, 220}),
         {"0", "2"},
         {"0", "1", "2"},
         true},
        {"no approximation",
         ui.AproCheck,
         Positions({0, 1, 2}, {200, 210, 220}),
         {"0", "1", "2"},
         {"0", "1", "2"},
         false},
        {"approximation again",
         ui.AproCheck,
         Positions({0, 2}, {200, 220}),
         {"0", "2"},
         {"0", "1", "2"},
         true},
    };
    for (const auto& s : steps) {
        Click(s.control);
        const QList<QPointF> line = graph.Points(0);
        ASSERT_EQ(line.size(), s.line.size()) << s.step;
        for (qsizetype i = 0; i < line.size(); ++i) {
            EXPECT_NEAR(line[i].x(), s.line[i].x(), 1e-9) << s.step;
            EXPECT_NEAR(line[i].y(), s.line[i].y(), 1e-4) << s.step;
        }
        EXPECT_EQ(graph.Labels(0), s.lineLabels) << s.step;
        EXPECT_EQ(graph.Labels(1), s.pointLabels) << s.step;
        // Whatever the line does, the points stay at the measured values.
        EXPECT_EQ(graph.Points(1), Positions({0, 1, 2}, {200, 210, 220})) << s.step;
        EXPECT_EQ(ui.RadioButtonFine->isEnabled(), s.choiceEnabled) << s.step;
        EXPECT_EQ(ui.RadioButtonLine->isEnabled(), s.choiceEnabled) << s.step;
    }
}

// A refresh while the graph's tab is in the back leaves the curve to be built when the tab comes
// to the front, or when a picture of the graph is taken first; either shows the latest values.
TEST_F(DataCharts, AGraphInTheBackIsDrawnFromTheLatestValuesWhenShownOrPictured) {
    DataPage& page =
        Open("Data/Quadratic.dat", QuadraticDatabase({200, 210, 220}), &MainToolBar::HVButton);
    const DataPageControls ui(page);
    // A precondition: if the graph were in front already, the first case would not test the late
    // building.
    ASSERT_NE(ui.PageControl1->currentWidget(), ui.Hist->parentWidget());
    // Counts pixels close to pure red. The limits let slightly blended pixels in but keep the grey
    // line and the white background out.
    const auto redPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return count;
    };
    // Reads the points handed to the drawing, not the stored series, so it shows what the picture
    // was made from.
    const auto shownValues = [&ui] {
        QList<double> values;
        for (const QPointF& p : ui.Hist->DrawnPoints(1)) values << p.y();
        return values;
    };
    const struct {
        const char* what;
        std::initializer_list<float> values;
        // The way the graph is looked at; it is called twice per case to compare the two pictures.
        std::function<QImage()> look;
    } cases[] = {
        {"tab brought to the front",
         {300, 310, 305, 320},
         [&] {
             ui.PageControl1->setCurrentWidget(ui.Hist->parentWidget());
             // Lets the events caused by the tab change run before the picture is grabbed.
             QApplication::processEvents();
             return ui.Hist->grab().toImage();
         }},
        {"picture for the report",
         {400, 390, 410},
         [&] { return ui.Hist->Render(QSize(600, 400)); }},
    };
    for (const auto& c : cases) {
        f.folder.Write("Data/Quadratic.dat", QuadraticDatabase(c.values));
        // The first case leaves the graph in front, so it has to be sent to the back again before
        // the refresh.
        ui.PageControl1->setCurrentIndex(0);
        page.RefreshCurrent();
        // A circle 9 pixels across covers about 64 pixels. The check asks for more than 30 per
        // value, which allows for blended edges and the line crossing the circles: more than 120
        // for four values.
        const QImage picture = c.look();
        // Three or four red circles 9 pixels across.
        EXPECT_GT(redPixels(picture), int(c.values.size()) * 30) << c.what;
        // Reading the points builds nothing more: the picture was already the latest one.
        EXPECT_EQ(shownValues(), QList<double>(c.values.begin(), c.values.end())) << c.what;
        // A second look gives the same picture, so nothing was left to be built after the first.
        EXPECT_EQ(c.look(), picture) << c.what;
    }
}

TEST_F(DataCharts, DistanceStepPlacesThePointsAndABadStepKeepsThem) {
    // Five rhombic measurements with hardness 10 .. 50.
    DataPage& page = Open("Data/Rhombic.dat", Fixture("rhombic5.dat"), &MainToolBar::HromButton);
    const DataPageControls ui(page);
    SeriesChart& graph = *ui.Hist;
    // Reads the positions from the measured points, series 1, because the smooth line has ten
    // sub-steps per interval.
    auto xs = [&] {
        QList<double> positions;
        for (const QPointF& p : graph.Points(1)) positions << p.x();
        return positions;
    };
    EXPECT_EQ(xs(), (QList<double>{0, 1, 2, 3, 4}));

    Click(ui.RadioButtonSz);
    EXPECT_EQ(xs(), (QList<double>{0, 100, 200, 300, 400})) << "the step edit holds 100";
    EXPECT_EQ(graph.AxisTitle(Qt::Horizontal), "мкм");
    Type(ui.EditMastSt, "25");
    // Moves from мкм to мм. The unit changes the axis title alone: a step of 25 still places the
    // points at 0, 25, 50 and so on.
    QTest::keyClick(ui.ComboBoxMst, Qt::Key_Down);
    ASSERT_EQ(ui.ComboBoxMst->currentText(), "мм");
    EXPECT_EQ(xs(), (QList<double>{0, 25, 50, 75, 100}));
    EXPECT_EQ(graph.AxisTitle(Qt::Horizontal), "мм");
    // Five values make four intervals: 4 * 10 + 1 = 41 curve points, the last at 4 * 25 = 100.
    EXPECT_EQ(graph.Points(0).size(), 41);
    EXPECT_NEAR(graph.Points(0).last().x(), 100, 1e-3);
    EXPECT_EQ(page.GraphStep, 25.0f);
    ASSERT_TRUE(f.prompter.boxes.isEmpty());

    // A copy of the line from before the bad step, to compare with afterwards.
    const QList<QPointF> before = graph.Points(0);
    // The edit accepts the comma, and the redraw that each change causes then fails on '25,', so
    // the box appears without Enter being pressed.
    QTest::keyClick(ui.EditMastSt, Qt::Key_Comma);
    ASSERT_EQ(f.prompter.boxes.size(), 1);
    EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка");
    EXPECT_EQ(f.prompter.boxes[0].icon, Prompter::Icon::Error);
    EXPECT_EQ(f.prompter.boxes[0].text, "'25,' не является целым числом");
    EXPECT_EQ(xs(), (QList<double>{0, 25, 50, 75, 100})) << "the graph keeps its points";
    EXPECT_EQ(graph.Points(0), before);
    EXPECT_EQ(graph.AxisTitle(Qt::Horizontal), "мм");
    // The last good step is kept together with the points drawn from it.
    EXPECT_EQ(page.GraphStep, 25.0f);
    QTest::keyClick(ui.EditMastSt, Qt::Key_Return);
    EXPECT_EQ(f.prompter.boxes.size(), 2) << "Enter redraws, and fails again";

    // Clearing the edit is a normal stage of typing a new step, so it brings neither a box nor a
    // redraw.
    Type(ui.EditMastSt, "");
    EXPECT_EQ(f.prompter.boxes.size(), 2) << "an empty step draws nothing";
    EXPECT_EQ(xs(), (QList<double>{0, 25, 50, 75, 100}));
    // Positions by index do not read the step, so this works while the edit is still empty.
    Click(ui.RadioButtonSt);
    EXPECT_EQ(xs(), (QList<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(graph.AxisTitle(Qt::Horizontal), "Шаг");
    EXPECT_EQ(graph.AxisTitle(Qt::Vertical), "Твердость");
}

TEST_F(DataCharts, MarkerBoxesShowTheValueMarksOfTheirSeries) {
    DataPage& page = Open("Data/Quadratic.dat", Fixture("quadratic3.dat"), &MainToolBar::HVButton);
    const DataPageControls ui(page);
    const struct {
        const char* what;
        QCheckBox* box;
        SeriesChart* chart;
        // The index of the series whose marks the box switches; in the graph that is the points,
        // not the line.
        int series;
    } boxes[] = {
        {"histogram", ui.Markers, ui.Gistogram, 0},
        {"graph points", ui.HMarkers, ui.Hist, 1},
    };
    for (const auto& b : boxes) {
        EXPECT_FALSE(b.chart->MarksVisible(b.series)) << b.what;
        // Taken with the marks off, as the picture to compare with.
        const QImage plain = b.chart->Render(QSize(500, 300));
        Click(b.box);
        EXPECT_TRUE(b.chart->MarksVisible(b.series)) << b.what;
        // Shows that the marks are really painted; MarksVisible alone would report just the
        // setting.
        EXPECT_NE(b.chart->Render(QSize(500, 300)), plain) << b.what << ": marks are drawn";
        Click(b.box);
        EXPECT_FALSE(b.chart->MarksVisible(b.series)) << b.what;
    }
    EXPECT_FALSE(ui.Hist->MarksVisible(0)) << "the graph's line has no marks";
}

TEST_F(DataCharts, ChartsRenderIntoAnImageOfTheAskedSize) {
    DataPage& page = Open("Data/Quadratic.dat", Fixture("quadratic3.dat"), &MainToolBar::HVButton);
    const DataPageControls ui(page);
    // Equal channels near 128, the grey of the series. The band from 110 to 140 leaves out the
    // white background and any dark text.
    auto grey = [](QColor c) {
        return c.red() == c.green() && c.green() == c.blue() && c.red() >= 110 && c.red() <= 140;
    };
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const struct {
        SeriesChart* chart;
        std::function<bool(QColor)> drawn;  // the colour of what the chart shows
        // Lower bounds well below what the shape covers, so blended edges and small layout
        // differences do not matter: three points need 120 red pixels, about 40 each.
        int atLeast;                        // pixels of it
    } cases[] = {
        {ui.Gistogram, grey, 5000},  // three bars
        {ui.Hist, grey, 200},        // the curve
        {ui.Hist, red, 3 * 40},      // three points
    };
    for (const auto& c : cases) {
        const std::string name = c.chart->objectName().toStdString();
        // The chart's tab comes to the front first, so the size remembered on the next line is
        // that of a chart on view.
        ui.PageControl1->setCurrentWidget(c.chart->parentWidget());
        const QSize shown = c.chart->chart()->size().toSize();
        const QImage image = c.chart->Render(QSize(640, 420));
        ASSERT_EQ(image.size(), QSize(640, 420)) << name;
        // A pixel close to the corner lies outside the plot, so it shows the background, which is
        // white in the rendered image.
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white)) << name;
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) pixels += c.drawn(image.pixelColor(x, y));
        EXPECT_GE(pixels, c.atLeast) << name;
        // Rendering at 640 x 420 must not leave the chart on the screen at that size.
        EXPECT_EQ(c.chart->chart()->size().toSize(), shown)
            << name << ": the shown chart keeps its size";
    }
}

// Conversion into HRC with the tables built beside the program.
TEST_F(DataCharts, ConversionShowsTheScaleAndMarksValuesOutsideTheTable) {
    const QDir shipped(QStringLiteral(HARDNESS_OUTPUT_DIR "/HardBase"));
    // Copies the tables into the fixture's folder before Open, so they are there when the form
    // starts.
    for (const QString& name : shipped.entryList({"*.cvh"}, QDir::Files)) {
        QFile table(shipped.filePath(name));
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        f.folder.Write("HardBase/" + name, table.readAll());
    }
    // 230 HV is below the table's first row (240 HV).
    DataPage& page =
        Open("Data/Quadratic.dat", QuadraticDatabase({500, 230, 600}), &MainToolBar::HVButton);
    const DataPageControls ui(page);
    // More than one entry means that at least one table was found; with HV alone the rest of the
    // test would have no scale to choose.
    ASSERT_GT(ui.ComboBoxHard->count(), 1);
    EXPECT_EQ(ui.ComboBoxHard->itemText(0), "HV");
    EXPECT_FALSE(ui.ComboBoxHard->isEnabled());
    EXPECT_FALSE(ui.CheckBoxHVsrc->isEnabled());

    Click(ui.CheckBoxConvert);
    EXPECT_TRUE(ui.ComboBoxHard->isEnabled());
    EXPECT_TRUE(ui.CheckBoxHVsrc->isEnabled());
    // Conversion is on but the scale is still HV, so the title names HV twice until HRC is picked.
    EXPECT_EQ(ui.TitleData->text(), "КОНВЕРТАЦИЯ: Tвердость по Виккерсу (HV) - HV");
    // Typed letters pick the matching entry of the list, as from a keyboard.
    QTest::keyClicks(ui.ComboBoxHard, "HRC");
    ASSERT_EQ(ui.ComboBoxHard->currentText(), "HRC");

    // This pointer is used through all the later clicks, so the table has to keep its model and
    // refill it.
    QAbstractItemModel* grid = ui.DataTable->model();
    EXPECT_EQ(Headers(grid),
              (QStringList{"№№", "Dсред, мкм", "Dмакс, мкм", "Dмин, мкм", "HV", "HRC"}));
    EXPECT_EQ(Cell(grid, 0, 4), "500,0");
    EXPECT_EQ(Cell(grid, 0, 5), "49,1");
    EXPECT_EQ(Cell(grid, 2, 5), "55,2");
    // 230 HV lies below the table, so the cell shows 0,0 and is marked with a tooltip and a text
    // colour of its own.
    EXPECT_EQ(Cell(grid, 1, 5), "0,0");
    EXPECT_EQ(Cell(grid, 1, 5, Qt::ToolTipRole), "вне таблицы");
    EXPECT_TRUE(grid->data(grid->index(1, 5), Qt::ForegroundRole).isValid());
    // Neither the converted cell of another row nor the HV cell of the same row may carry the
    // mark.
    EXPECT_EQ(Cell(grid, 0, 5, Qt::ToolTipRole), "");
    EXPECT_FALSE(grid->data(grid->index(0, 5), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(grid->data(grid->index(1, 4), Qt::ForegroundRole).isValid());
    EXPECT_EQ(ui.TitleData->text(), "КОНВЕРТАЦИЯ: Tвердость по Виккерсу (HV) - HRC");
    EXPECT_EQ(Cell(ui.StatModel, 3, 0), "HRC");
    // The statistics take the 0,0 of the value outside the table as it stands: it becomes the
    // lowest value here, and 55,2 the highest.
    EXPECT_EQ(Cell(ui.StatModel, 3, 3), "0,0");
    EXPECT_EQ(Cell(ui.StatModel, 3, 4), "55,2");
    // The zero counts in the mean as well: (49.1 + 0 + 55.2) / 3 is about 34.8, not the 52.15 of
    // the two converted values.
    EXPECT_FLOAT_EQ(page.MeanHardness, (49.1f + 0.0f + 55.2f) / 3);
    // The graph takes the values cut to tenths: 49.1f lies just below 49.1.
    EXPECT_EQ(page.GraphValues, (std::vector<float>{49.0f, 0.0f, 55.2f}));
    EXPECT_EQ(ui.Gistogram->AxisTitle(Qt::Horizontal), "HRC");
    EXPECT_EQ(ui.Hist->AxisTitle(Qt::Vertical), "HRC");
    EXPECT_NEAR(ui.Hist->Points(1)[0].y(), 49.0, 1e-4);

    // Takes the HV column out of the table, so HRC moves from column 5 to column 4 and its mark
    // moves with it.
    Click(ui.CheckBoxHVsrc);
    EXPECT_EQ(Headers(grid), (QStringList{"№№", "Dсред, мкм", "Dмакс, мкм", "Dмин, мкм", "HRC"}));
    EXPECT_EQ(Cell(grid, 0, 4), "49,1");
    EXPECT_EQ(Cell(grid, 1, 4, Qt::ToolTipRole), "вне таблицы");

    Click(ui.CheckBoxConvert);
    EXPECT_FALSE(ui.ComboBoxHard->isEnabled());
    EXPECT_EQ(Headers(grid), (QStringList{"№№", "Dсред, мкм", "Dмакс, мкм", "Dмин, мкм", "HV"}));
    EXPECT_EQ(ui.TitleData->text(), "Твердость по Виккерсу (HV)");
    // Back to the measured values, 1330 / 3 = 443.3, so the conversion did not alter what was read
    // from the database.
    EXPECT_EQ(page.MeanHardness, (500.0f + 230.0f + 600.0f) / 3);
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
}

TEST_F(DataCharts, WithoutConversionTablesTheScaleListHoldsOnlyHv) {
    DataPage& page = Open("Data/Quadratic.dat", Fixture("quadratic3.dat"), &MainToolBar::HVButton);
    const DataPageControls ui(page);
    EXPECT_EQ(ui.ComboBoxHard->count(), 1);
    EXPECT_EQ(ui.ComboBoxHard->itemText(0), "HV");
    // Conversion can still be switched on; with HV as the scale, the converted column repeats the
    // measured 210,0.
    Click(ui.CheckBoxConvert);
    EXPECT_EQ(Cell(ui.DataTable->model(), 1, 5), "210,0");
}

TEST_F(DataCharts, ArchiveSavedAndReopenedRestoresTheDatabase) {
    const QByteArray three = Fixture("quadratic3.dat");
    DataPage& page = Open("Data/Quadratic.dat", three, &MainToolBar::HVButton);
    const DataPageControls ui(page);
    EXPECT_EQ(page.ArchiveFolder, f.folder.File("Archives"));
    // Chosen without an extension: saving adds .pvq, as the check of the written file shows.
    const QString archive = f.folder.File("Archives/Серия");
    // Answers are queued before the click because the file dialog is asked for while the click is
    // being handled.
    f.chooser.answers.push_back(Chosen({archive}));
    Click(ui.SaveButton);
    ASSERT_EQ(f.chooser.requests.size(), 1);
    const FileDialogRequest& save = f.chooser.requests[0];
    EXPECT_EQ(save.title, "Сохранить архив");
    EXPECT_EQ(save.filter, "Микротвёрдость (*.pvq)|*.pvq");
    const QDate today = QDate::currentDate();
    // The start folder carries the proposed file name too. Month and day have no leading zeros,
    // since arg prints plain numbers.
    EXPECT_EQ(save.startFolder, QDir(f.folder.File("Archives"))
                                    .filePath(QStringLiteral("Hq %1-%2-%3 (1)")
                                                  .arg(today.year())
                                                  .arg(today.month())
                                                  .arg(today.day())));
    // The archive is an eight-byte header followed by the database byte for byte. The length is
    // given because the literal contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(f.folder.Read("Archives/Серия.pvq"), QByteArray("HRD\0\1\0\0\0", 8) + three);

    // Later measurements replace the database; the archive brings the three back.
    f.folder.Write("Data/Quadratic.dat", QuadraticDatabase({300}));
    // The file changed on disk behind the page; clicking the tool again makes the page read it.
    QTest::mouseClick(f.form->MainToolBar->HVButton, Qt::LeftButton);
    ASSERT_EQ(ui.DCount->text(), "1");
    f.chooser.answers.push_back(Chosen({archive + ".pvq"}));
    Click(ui.LoadButton);
    ASSERT_EQ(f.chooser.requests.size(), 2);
    EXPECT_EQ(f.chooser.requests[1].title, "Открыть архив");
    EXPECT_EQ(f.chooser.requests[1].startFolder, f.folder.File("Archives"));
    // Opening an archive overwrites the working database itself, not merely what the page shows.
    EXPECT_EQ(f.folder.Read("Data/Quadratic.dat"), three);
    EXPECT_EQ(ui.DCount->text(), "3");
    EXPECT_EQ(page.GraphValues, (std::vector<float>{200, 210, 220}));
    EXPECT_EQ(ui.Hist->Points(1).size(), 3);
    EXPECT_EQ(ui.TitleData->text(), "Четырёхгранная пирамида с квадратным основанием");
    EXPECT_TRUE(f.prompter.boxes.isEmpty());

    // An empty answer stands for a cancelled dialog. The request is still recorded, which is
    // enough to read the proposed name.
    f.chooser.answers.push_back({});
    Click(ui.SaveButton);
    EXPECT_TRUE(f.chooser.requests[2].startFolder.endsWith(" (2)")) << "counted per run";
}

TEST_F(DataCharts, OpeningAnArchiveSwitchesToItsMethod) {
    // The archive holds square-pyramid records while the page is opened with the Brinell tool, so
    // loading it has to change the method.
    f.folder.Write("Archives/tri.pvq", QByteArray("HRD\0\1\0\0\0", 8) + Fixture("quadratic3.dat"));
    DataPage& page = Open("Data/Brinell.dat", Fixture("brinell2.dat"), &MainToolBar::HBButton);
    const DataPageControls ui(page);
    // The conversion panel is hidden for Brinell; its appearance after loading is one sign of the
    // switch.
    ASSERT_TRUE(ui.PanelConvert->isHidden());
    // Connected before the load, since a spy records only what is emitted after it was made.
    QSignalSpy selected(&page, &DataPage::ArchiveToolSelected);
    f.chooser.answers.push_back(Chosen({f.folder.File("Archives/tri.pvq")}));
    Click(ui.LoadButton);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 1);
    EXPECT_FALSE(ui.PanelConvert->isHidden());
    EXPECT_EQ(ui.DCount->text(), "3");
    EXPECT_EQ(ui.TitleData->text(), "Четырёхгранная пирамида с квадратным основанием");

    // The page now works on the square pyramid: its archive is proposed next.
    f.chooser.answers.push_back({});
    // The save is cancelled; it is made just to see which name the page proposes after the switch.
    Click(ui.SaveButton);
    ASSERT_EQ(f.chooser.requests.size(), 2);
    EXPECT_TRUE(QFileInfo(f.chooser.requests[1].startFolder).fileName().startsWith("Hq "));
}

TEST_F(DataCharts, SavingWithTheBrinellToolDoesNothing) {
    DataPage& page = Open("Data/Brinell.dat", Fixture("brinell2.dat"), &MainToolBar::HBButton);
    const DataPageControls ui(page);
    // A copy, because the page's own counter is what the click might change.
    const ArchiveCounters before = page.ArchiveCounter;
    Click(ui.SaveButton);
    EXPECT_TRUE(f.chooser.requests.isEmpty());
    EXPECT_TRUE(f.prompter.boxes.isEmpty());
    // An attempt that does nothing must not use up an archive number either.
    EXPECT_EQ(page.ArchiveCounter.next, before.next);
    EXPECT_TRUE(QDir(f.folder.File("Archives")).isEmpty());
}

TEST_F(DataCharts, ArchiveFailuresAreShownAndForeignFilesIgnored) {
    const QByteArray three = Fixture("quadratic3.dat");
    DataPage& page = Open("Data/Quadratic.dat", three, &MainToolBar::HVButton);
    const DataPageControls ui(page);
    // Differs from a valid archive in the fourth header byte alone, and the records after it are
    // sound, so only a check of the header can turn it down.
    f.folder.Write("Archives/other.pvq", QByteArray("HRDX\1\0\0\0", 8) + three);
    const struct {
        const char* what;
        QToolButton* button;
        QString chosen;
        // Just the start is compared, as the rest of the message depends on the file and the
        // cause. An empty text means that no box may appear.
        QString error;  // the start of the "Ошибка" text, or none
    } cases[] = {
        {"save into a missing folder", ui.SaveButton, f.folder.File("Нет/a.pvq"),
         "Не удалось записать архив"},
        {"open a missing file", ui.LoadButton, f.folder.File("Archives/нет.pvq"),
         "Не удалось открыть архив"},
        {"open a file that is no archive", ui.LoadButton, f.folder.File("Archives/other.pvq"), {}},
    };
    for (const auto& c : cases) {
        // Boxes add up over the cases, so they are cleared to let each one count its own.
        f.prompter.boxes.clear();
        f.chooser.answers.push_back(Chosen({c.chosen}));
        Click(c.button);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(f.prompter.boxes.isEmpty()) << c.what;
        } else {
            ASSERT_EQ(f.prompter.boxes.size(), 1) << c.what;
            EXPECT_EQ(f.prompter.boxes[0].caption, "Ошибка") << c.what;
            EXPECT_TRUE(f.prompter.boxes[0].text.startsWith(c.error)) << c.what;
        }
        // Checked after each case: neither a failed save nor a failed or ignored open may touch
        // the working database.
        EXPECT_EQ(f.folder.Read("Data/Quadratic.dat"), three) << c.what;
        EXPECT_EQ(ui.DCount->text(), "3") << c.what;
    }
}

TEST(SeriesChartOfManyPoints, DrawsALongLineThroughItsShapingPoints) {
    // A noisy curve: its lowest and highest points sit inside it.
    QList<QPointF> curve;
    // Scatters the heights over 0..999. The largest product, 99999 * 7919 = 791,892,081, still
    // fits an int.
    for (int i = 0; i < 100000; ++i) curve << QPointF(i * 0.01, (i * 7919) % 1000);
    // The two outliers lie outside 0..999 and away from the ends, so a reduction that took points
    // at even distances could lose them.
    curve[50001].setY(-500);
    curve[70001].setY(2500);
    // Positions out of order: a jump back and forth, and a run that is not a number.
    QList<QPointF> unordered = curve;
    std::swap(unordered[10], unordered[20000]);
    // A position that is not a number breaks the line. The points on both sides, 29999 and 30001,
    // have to be kept as well so that the break stays in its place.
    unordered[30000].setX(qQNaN());
    // 8192 = 4 * 2048 points, few enough to be drawn whole.
    const QList<QPointF> shortLine = curve.mid(0, 8192);

    const struct {
        const char* what;
        SeriesChart::SeriesKind kind;
        QList<QPointF> points;
        QList<qsizetype> kept;  // indices the drawing keeps; empty: every point is drawn
    } cases[] = {
        {"long ascending line", SeriesChart::SeriesKind::Line, curve, {0, 50001, 70001, 99999}},
        {"long line out of order",
         SeriesChart::SeriesKind::Line,
         unordered,
         {0, 10, 20000, 29999, 30000, 30001, 50001, 70001, 99999}},
        {"short line", SeriesChart::SeriesKind::Line, shortLine, {}},
        {"few points", SeriesChart::SeriesKind::Point, curve.mid(0, 8000), {}},
    };
    for (const auto& c : cases) {
        SeriesChart chart(SeriesChart::PositionLabels::Numbers);
        chart.AddSeries(c.kind, Qt::gray);
        chart.SetPoints(0, c.points, {}, Qt::gray);
        EXPECT_EQ(chart.Points(0).size(), c.points.size())
            << c.what << ": the series keeps every point";
        if (c.kept.isEmpty()) {
            EXPECT_EQ(chart.DrawnPointCount(0), c.points.size()) << c.what;
            continue;
        }
        // At most 8208 points are drawn out of 100,000: four for each of 2048 steps, and a few
        // more for the special places.
        EXPECT_LE(chart.DrawnPointCount(0), 4 * 2048 + 16) << c.what;
        const QList<QPointF> drawn = chart.DrawnPoints(0);
        // The drawn points are a selection of the points in their order.
        qsizetype from = 0;
        // Each search starts where the last one ended, so the points have to be found in their
        // order as well as be present.
        for (qsizetype k : c.kept) {
            const QPointF p = c.points[k];
            // Not-a-number differs even from itself, so a plain comparison would not find point
            // 30000; two such positions count as equal here.
            auto same = [p](QPointF q) {
                return (q.x() == p.x() || (qIsNaN(q.x()) && qIsNaN(p.x()))) && q.y() == p.y();
            };
            const auto at = std::find_if(drawn.begin() + from, drawn.end(), same);
            ASSERT_NE(at, drawn.end()) << c.what << ": point " << k;
            from = at - drawn.begin();
        }
        // Both ends must survive, or the line would start late or stop early.
        EXPECT_TRUE(drawn.first() == c.points.first()) << c.what;
        EXPECT_TRUE(drawn.last() == c.points.last()) << c.what;
    }
}

TEST(SeriesChartOfBars, ShowsEveryBarUnderItsLabelAlsoWhenLabelsRepeat) {
    // Narrow bins: three centres written alike with one decimal.
    SeriesChart chart(SeriesChart::PositionLabels::PointLabels);
    chart.AddSeries(SeriesChart::SeriesKind::Bar, Qt::gray);
    // A bar category axis takes each category once. Equal labels would be merged, and four bars
    // would have to share two places.
    const QStringList labels{"200,0", "200,0", "200,0", "200,1"};
    chart.SetPoints(0, Positions({0, 1, 2, 3}, {1, 0, 2, 1}), labels, Qt::gray);
    EXPECT_EQ(chart.Labels(0), labels);
    // The bar of height 0 counts too; leaving it out would shift the bars after it to the wrong
    // labels.
    EXPECT_EQ(chart.DrawnPointCount(0), 4);
    auto* axis = static_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).constFirst());
    ASSERT_EQ(axis->count(), 4);
    // The categories are kept apart by zero-width spaces (U+200B), which do not show; with these
    // removed, the text is the label that was given.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(axis->at(i).remove(QChar(0x200B)), labels[i]) << "bar " << i;
}

// Values that once made the chart axes lay out ticks without end: values close together (three
// distinct ones inside a tenth), a far outlier after a series of ordinary values, and values that
// are not finite or at the ends of the float range. Every refresh ends and the window paints.
TEST(DataChartsOfAnyValues, AreDrawnAndPaintedInBoundedWork) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // From -max to max the span overflows a float to infinity, so the axis range cannot simply be
    // their difference in that type.
    const float big = std::numeric_limits<float>::max();
    const struct {
        const char* what;
        std::vector<float> before;  // in the database at start
        std::vector<float> after;   // appended, then refreshed
    } cases[] = {
        {"three values inside a tenth", {205, 210}, {200.01f, 200.02f, 200.03f}},
        {"nine values inside a tenth",
         {},
         {412.11f, 412.12f, 412.13f, 412.14f, 412.15f, 412.16f, 412.17f, 412.18f, 412.19f}},
        {"an outlier after twelve ordinary values",
         {204, 205, 206, 203, 207, 205, 204, 206, 205, 203, 207, 205},
         {128208.0f}},
        {"a huge value", {205, 210, 215}, {1e30f}},
        {"tiny values", {}, {1e-30f, 2e-30f, 3e-30f}},
        {"the ends of the float range", {205}, {big, -big, 1.0f}},
        {"values that are not numbers", {205, 210}, {nan, inf, -inf, 207}},
    };
    for (const auto& c : cases) {
        MainFormFixture f;
        // Unlike QuadraticDatabase it takes a vector, as the cases hold their values in vectors
        // and an initializer list cannot be made from one.
        const auto database = [](const std::vector<float>& values) {
            QByteArray bytes;
            for (float hv : values) {
                QuadraticRecord r;
                r.d1 = r.d2 = r.dm = 30;
                r.hardness = hv;
                bytes += Encode(r);
            }
            return bytes;
        };
        f.folder.Write("Data/Quadratic.dat", database(c.before));
        TMainForm& form = f.Start();
        form.resize(1300, 760);
        form.show();
        form.PageControl->setCurrentIndex(1);
        QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
        QApplication::processEvents();
        // Appends by writing the old records again with the new ones after them; the page learns
        // of it at the next click on the tool.
        f.folder.Write("Data/Quadratic.dat", database(c.before) + database(c.after));
        const int rows = int(c.before.size() + c.after.size());
        // Each case is drawn without the approximation and then with it, because the two take
        // different ways to the curve.
        for (int approximation = 0; approximation < 2; ++approximation) {
            Named<QCheckBox>(&form.Data(), "AproCheck")->setChecked(approximation == 1);
            // The click reads the changed file again and redraws with the setting just made.
            QTest::mouseClick(form.MainToolBar->HVButton, Qt::LeftButton);
            QApplication::processEvents();
            const QImage painted = form.grab().toImage();  // paints every chart
            EXPECT_EQ(painted.size(), form.size()) << c.what;
            // Every value is listed, and every chart's value axes span a finite range with a
            // bounded number of ticks.
            EXPECT_EQ(DataPageControls(form.Data()).DataTable->model()->rowCount(), rows) << c.what;
            const QList<QChartView*> views = form.Data().findChildren<QChartView*>();
            EXPECT_FALSE(views.isEmpty());
            for (QChartView* view : views)
                for (QAbstractAxis* axis : view->chart()->axes()) {
                    auto* values = qobject_cast<QValueAxis*>(axis);
                    // A category axis has no numeric range to check.
                    if (!values) continue;
                    EXPECT_TRUE(std::isfinite(values->min()) && std::isfinite(values->max()))
                        << c.what << ": " << values->min() << ".." << values->max();
                    // Equal ends are allowed; a reversed range is not.
                    EXPECT_LE(values->min(), values->max()) << c.what;
                    // Dynamic ticks are set by their interval, so their number is the range
                    // divided by it; an interval of 0 falls back to the fixed count, which also
                    // avoids dividing by zero.
                    const double ticks =
                        values->tickType() == QValueAxis::TicksDynamic && values->tickInterval() > 0
                            ? (values->max() - values->min()) / values->tickInterval()
                            : values->tickCount();
                    // An interval of 0.5 kept from the ordinary values would give about 256,000
                    // ticks once 128208 has stretched the axis.
                    EXPECT_LE(ticks, 1000.0) << c.what;
                }
        }
    }
}

TEST_F(DataCharts, ArchivesOnAFullDiskLoseNothingAndSayWhy) {
    QByteArray many;
    // 150 records with hardness 200 to 206, one record added per call.
    for (int i = 0; i < 150; ++i) many += QuadraticDatabase({200.0f + i % 7});
    DataPage& page = Open("Data/Quadratic.dat", many, &MainToolBar::HVButton);
    const DataPageControls ui(page);
    f.folder.Write("Archives/другой.pvq",
                   QByteArray("HRD\0\1\0\0\0", 8) + QuadraticDatabase({300}));
    {
        // Writing fails while this object lives. The block ends before the checks, so they run
        // with the disk working again.
        FailingDisk disk;
        // Opening comes first: it would replace the working database, so a write that fails
        // halfway must leave the old records in place.
        f.chooser.answers.push_back(Chosen({f.folder.File("Archives/другой.pvq")}));
        Click(ui.LoadButton);
        f.chooser.answers.push_back(Chosen({f.folder.File("Archives/новый")}));
        Click(ui.SaveButton);
    }
    EXPECT_EQ(f.folder.Read("Data/Quadratic.dat"), many);
    EXPECT_EQ(ui.DCount->text(), "150");
    EXPECT_FALSE(QFile::exists(f.folder.File("Archives/новый.pvq")));
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up here and in the next check.
    EXPECT_EQ(QDir(f.folder.File("Archives")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"другой.pvq"});
    EXPECT_EQ(QDir(f.folder.File("Data")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Quadratic.dat"});
    ASSERT_EQ(f.prompter.boxes.size(), 2);
    // The boxes come in the order of the clicks: opening names the database it could not replace,
    // saving names the archive it could not write.
    EXPECT_TRUE(f.prompter.boxes[0].text.contains("Quadratic.dat"));
    EXPECT_TRUE(f.prompter.boxes[1].text.contains("новый.pvq"));
    for (const auto& box : f.prompter.boxes) {
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_TRUE(box.text.endsWith("Недостаточно места на диске"));
    }
}

// What the chart is handed for a long curve and many symbols is reduced to what its plot area can
// show, and painted by the chart's own items; the picture is the one the chart widget's series draw
// of the full series. Antialiased edges of symbols that fall on one pixel and of line segments
// split at other points may differ by a shade, nothing more.
TEST(SeriesChartOfManyPoints, DrawsThePictureOfTheFullSeries) {
    // A slow rise from 200 to about 204 with a scatter of up to 4.9 on top, cut to tenths: a dense
    // band in which many points share a pixel column.
    std::vector<float> values;
    for (int i = 0; i < 20000; ++i)
        values.push_back(float(int((200.0 + 0.0002 * i + (i * 7919) % 50 * 0.1) * 10)) / 10);
    const struct {
        const char* what;
        bool smooth;
    } cases[] = {{"smooth curve", true}, {"plain line", false}};
    for (const auto& c : cases) {
        SeriesChart chart(SeriesChart::PositionLabels::Numbers);
        chart.AddSeries(SeriesChart::SeriesKind::Line, QColor(kChartGrey));
        chart.AddSeries(SeriesChart::SeriesKind::Point, QColor(kChartRed));
        // The size fixes the plot area. The chart is shown and its events are run before
        // PlotColumns is asked, so that the layout is done by then.
        chart.resize(900, 520);
        chart.show();
        QApplication::processEvents();
        GraphControls controls;
        controls.smooth = c.smooth;
        // The plain case turns the approximation off altogether, so its line goes through the
        // values themselves.
        controls.approximation = c.smooth;
        controls.labels = false;
        // Computed before columns is set, so this is the full plot; the second call differs from
        // it in the column count alone.
        const GraphPlot full = ComputeGraph(values, controls);
        controls.columns = chart.PlotColumns();
        const GraphPlot reduced = ComputeGraph(values, controls);
        const auto list = [](const std::vector<GraphPoint>& points) {
            QList<QPointF> l;
            for (const GraphPoint& p : points) l << QPointF(p.x, p.y);
            return l;
        };
        chart.SetPoints(0, list(full.line), {}, QColor(kChartGrey));
        chart.SetPoints(1, list(full.points), {}, QColor(kChartRed));
        // Kept for later: the same full line goes to the chart widget's own series for the
        // comparison picture.
        const QList<QPointF> shownLine = list(full.line);
        // Only the line is handed over in reduced form. The points stay complete, and the chart
        // itself drops symbols that would fall on others, as the count of series 1 shows.
        chart.SetPoints(0, list(reduced.line), {}, QColor(kChartGrey));
        EXPECT_LT(chart.DrawnPointCount(0), shownLine.size() / 4) << c.what;
        EXPECT_LT(chart.DrawnPointCount(1), qsizetype(values.size())) << c.what;
        // Rendered at the widget's own size, so the picture has the plot width for which the
        // columns were counted.
        const QImage drawn = chart.Render(chart.size());

        // The same chart, its axes kept, with every point handed over as it is to the chart
        // widget's own series: a grey line and red circles 9 pixels across.
        chart.Clear(0);
        chart.Clear(1);
        // The chart takes ownership of a series with addSeries, so neither of the two is deleted
        // here.
        auto* line = new QLineSeries();
        line->setPen(QPen(QColor(kChartGrey), 1));
        auto* points = new QLineSeries();
        QPen pointPen(QColor(kChartRed), 3);
        // No line may join the points, but the pen's width still counts: it sets the size of the
        // circles.
        pointPen.setStyle(Qt::NoPen);
        points->setPen(pointPen);
        points->setPointsVisible(true);
        for (QLineSeries* series : {line, points}) {
            chart.chart()->addSeries(series);
            // Attached to the existing axes, the new series share the scale of the first picture;
            // otherwise the two could not be compared pixel by pixel.
            for (QAbstractAxis* axis : chart.chart()->axes()) series->attachAxis(axis);
        }
        line->replace(shownLine);
        points->replace(list(full.points));
        const QImage whole = chart.Render(chart.size());

        // Fatal, because the loop reads both images at the same coordinates.
        ASSERT_EQ(drawn.size(), whole.size());
        // A circle is a copy of one drawn at the nearest 1/32 pixel: its antialiased edge may be
        // a few levels off the circle drawn at the point itself.
        int shaded = 0, differing = 0, farApart = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor a = drawn.pixelColor(x, y), b = whole.pixelColor(x, y);
                // The largest difference of the three colour channels, so a change of hue at equal
                // brightness counts too.
                const int d =
                    std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
                // The counts are nested: a pixel that is off by 100 levels adds to all three.
                shaded += d > 0;
                differing += d > 16;
                farApart += d > 96;
            }
        const int pixels = drawn.width() * drawn.height();
        // Printed on each run, also when the limits hold.
        std::printf("%s: %d of %d pixels differ, %d by more than 16 levels, %d by more than 96\n",
                    c.what, shaded, pixels, differing, farApart);
        // For 900 x 520 = 468,000 pixels the limits are 4680 that differ at all, 2340 by more than
        // 16 levels and 234 by more than 96: many faint differences pass, a missing stretch of
        // line does not.
        EXPECT_LT(shaded, pixels / 100) << c.what << ": " << shaded << " of " << pixels;
        EXPECT_LT(differing, pixels / 200) << c.what << ": " << differing << " of " << pixels;
        EXPECT_LT(farApart, pixels / 2000) << c.what << ": " << farApart << " of " << pixels;
    }
}
