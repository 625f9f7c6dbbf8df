#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QtCharts/QChartView>
#include <functional>
#include <optional>
#include <vector>

class QAbstractAxis;
class QAbstractSeries;
class QValueAxis;
class SeriesLayer;

// Numbers on a chart's axes as the operator's locale writes them (a decimal comma on a Russian
// system), without digit grouping, as in the tables.
void UseOperatorNumbers(QChart& chart);

// Any chart drawn on a white background into an image of `size` pixels; the chart on the screen
// keeps its size and colours.
QImage RenderChartOnWhite(QChartView& view, const QSize& size);

// A chart with the operations the program performs on its charts: series of points with labels
// and a colour, value marks, axis titles and their visibility, and a picture of the chart for the
// report. No legend, no title. The series share one horizontal (position) and one vertical
// (value) axis; both axes follow the points put on the chart.
class SeriesChart : public QChartView {
    Q_OBJECT
  public:
    enum class SeriesKind {
        Bar,    // one bar per point, side by side at the positions 0, 1, ... in point order
        Line,   // the points joined by straight segments, no symbols
        Point,  // a circle at each point
    };
    // What the position axis shows: the numbers of the positions, or the labels of the points of
    // the first series (a bar chart, one category per bar).
    enum class PositionLabels { Numbers, PointLabels };

    explicit SeriesChart(PositionLabels positionLabels, QWidget* parent = nullptr);

    // Adds a series drawn in `color` until points bring their own; a line is `penWidth` pixels
    // wide. Returns its index, the number of series added before it.
    int AddSeries(SeriesKind kind, const QColor& color, int penWidth = 1);
    int SeriesCount() const { return static_cast<int>(series_.size()); }

    void Clear(int series);
    // Replaces the points of a series in one go, all in `color`: a line takes the colour of its
    // points. `labels` is empty (no labels) or holds one label per point. A bar's height is the
    // point's y; its x is not used. The axes are fitted to all series before the points are
    // drawn.
    void SetPoints(int series, const QList<QPointF>& points, const QStringList& labels,
                   const QColor& color);
    struct SeriesPoints {
        int series;
        QList<QPointF> points;
        QStringList labels;
        QColor color;
    };
    // Replaces the points of several series in one go: the axes are fitted once, to all of them.
    void SetPoints(const std::vector<SeriesPoints>& all);

    // A fill of the series put off while the chart is hidden (replacing one put off before): it
    // runs when the chart is shown or drawn into a picture, when its points are read, or never if
    // points are set first.
    void DeferFill(std::function<void()> fill);
    void RunPendingFill() const;

    QList<QPointF> Points(int series) const;
    QStringList Labels(int series) const;  // empty when the points came without labels
    QColor PointColor(int series) const;

    // Value marks: each point's value written at the point (above a bar).
    void SetMarksVisible(int series, bool visible);
    bool MarksVisible(int series) const;

    void SetAxisTitle(Qt::Orientation axis, const QString& title);
    QString AxisTitle(Qt::Orientation axis) const;
    void SetAxisVisible(Qt::Orientation axis, bool visible);
    bool AxisVisible(Qt::Orientation axis) const;
    // Fonts of the axis texts; the titles are written in bold when `boldTitles`.
    void SetAxisFonts(const QFont& labels, bool boldTitles);
    // Unlabelled ticks between two labelled ones of the value axis.
    void SetMinorTicks(int count);
    // Values that are counts: the value axis is labelled at whole numbers only.
    void SetWholeValues(bool whole);

    // The chart drawn on a white background into an image of `size` pixels, as the report takes
    // it; the chart on the screen keeps its size and colours.
    QImage Render(const QSize& size);

    // How many points of a series the chart draws: a line of many points is drawn through those
    // that shape it at the chart's resolution (of each run of consecutive points within one pixel
    // column of the plot area, the first, lowest, highest and last point); of many symbols, the
    // first in each pixel of the plot area.
    qsizetype DrawnPointCount(int series) const;
    // Those points; a bar's point is its position and height.
    QList<QPointF> DrawnPoints(int series) const;

    // The pixel columns of the plot area (2048 before the chart is first laid out).
    int PlotColumns() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct Extent {
        double minX, maxX, minY, maxY;
    };
    struct Series {
        SeriesKind kind;
        QAbstractSeries* series;  // the chart's series of bars
        SeriesLayer* layer;       // the item that paints a line or points
        QList<QPointF> points;
        QStringList labels;
        QColor color;
        std::optional<Extent> extent;  // of the finite points
    };
    QAbstractAxis* Axis(Qt::Orientation axis) const;
    // Fits the axes to the points of all series; true when a range changed.
    bool FitAxes();
    // Hands the chart the replaced points of a series.
    void ApplyPoints(int series);
    // Hands the chart the points of a line or point series that it can show at its plot area's
    // size: a long line through its shaping points, many symbols one per pixel.
    void ApplyDrawnPoints(int series);

    std::vector<Series> series_;
    QAbstractAxis* positionAxis_;
    QValueAxis* valueAxis_;
    bool wholeValues_ = false;
    PositionLabels positionLabels_;
    QSize drawnForSize_;  // the plot area size the drawn points were chosen for
    mutable std::function<void()> pendingFill_;
};
