#include "serieschart.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// The columns of a chart not laid out yet.
constexpr int kDefaultColumns = 2048;

// A point's circle has a radius of 1.5 pen widths: 9 pixels across.
constexpr int kPointPenWidth = 3;

QBarSet* BarSet(QAbstractSeries* series) {
    return static_cast<QBarSeries*>(series)->barSets().constFirst();
}

// Bars are shaded from a lighter tone at the top to their colour at the base.
QBrush BarBrush(const QColor& color) {
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, color.lighter(160));
    gradient.setColorAt(1, color);
    return QBrush(gradient);
}

void ApplyPointColor(SeriesChart::SeriesKind kind, QAbstractSeries* series, const QColor& color) {
    switch (kind) {
        case SeriesChart::SeriesKind::Bar: {
            QBarSet* set = BarSet(series);
            set->setBrush(BarBrush(color));
            set->setPen(QPen(color.darker(130)));
            break;
        }
        case SeriesChart::SeriesKind::Line:
        case SeriesChart::SeriesKind::Point: {
            auto* line = static_cast<QLineSeries*>(series);
            QPen pen = line->pen();
            pen.setColor(color);
            line->setPen(pen);
            break;
        }
    }
}

// The slice of `slices` equal slices of [left, left + width] that holds x; -1 for no number.
qsizetype SliceOf(double x, double left, double width, qsizetype slices) {
    const double q = (x - left) / width * double(slices);
    if (std::isnan(q)) return -1;
    return q <= 0 ? 0 : q >= double(slices - 1) ? slices - 1 : qsizetype(q);
}

// The points that shape a line of many points when drawn at `slices` columns: of each run of
// consecutive points within one slice of the positions, the first, lowest, highest and last, in
// their order. The segments of a run stay inside its slice, between its lowest and highest point,
// so the line keeps its look at any width up to `slices` pixels. A short line is drawn whole.
QList<QPointF> PointsToDraw(const QList<QPointF>& points, double left, double right,
                            qsizetype slices) {
    const double width = right - left;
    if (points.size() <= 4 * slices || !(width > 0)) return points;
    QList<QPointF> drawn;
    drawn.reserve(4 * slices);
    for (qsizetype first = 0; first < points.size();) {
        const qsizetype slice = SliceOf(points[first].x(), left, width, slices);
        qsizetype last = first, low = first, high = first;
        while (last + 1 < points.size() &&
               SliceOf(points[last + 1].x(), left, width, slices) == slice) {
            ++last;
            if (points[last].y() < points[low].y()) low = last;
            if (points[last].y() > points[high].y()) high = last;
        }
        qsizetype previous = -1;
        for (qsizetype k : {first, std::min(low, high), std::max(low, high), last})
            if (k != previous) {
                drawn.append(points[k]);
                previous = k;
            }
        first = last + 1;
    }
    return drawn;
}

// Of points drawn as symbols on a grid of columns x rows pixels spanning [minX, maxX] x [minY, maxY],
// the first in each pixel: the others fall on it. Points outside the grid and those that are not
// numbers are left out, as the chart does not show them either.
QList<QPointF> PointsInPixels(const QList<QPointF>& points, double minX, double maxX, double minY,
                              double maxY, int columns, int rows) {
    if (!(maxX > minX) || !(maxY > minY) || columns <= 0 || rows <= 0) return points;
    std::vector<bool> taken(size_t(columns) * size_t(rows));
    const double sx = columns / (maxX - minX), sy = rows / (maxY - minY);
    QList<QPointF> drawn;
    for (const QPointF& p : points) {
        const double cx = std::floor((p.x() - minX) * sx), cy = std::floor((p.y() - minY) * sy);
        if (!(cx >= 0 && cx < columns && cy >= 0 && cy < rows)) continue;
        const size_t cell = size_t(cy) * size_t(columns) + size_t(cx);
        if (taken[cell]) continue;
        taken[cell] = true;
        drawn.append(p);
    }
    return drawn;
}

// A step of 1, 2 or 5 times a power of ten that cuts the span into about `parts` pieces.
double NiceStep(double span, int parts) {
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0})
        if (raw <= factor * power) return factor * power;
    return 10.0 * power;
}

// Sets an axis of dynamic ticks to [low, high] labelled every `step`. The chart lays the ticks out
// at each change of the range and of the step, so the step is changed first when it grows and
// last when it shrinks: no state in between has more ticks than the old or the new one. A range
// that is not finite, or too narrow for its step to move a number of its size, is not applied.
void ApplyAxisRange(QValueAxis& axis, double low, double high, double step) {
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(step) || !(high > low) ||
        !(step > 0))
        return;
    const double magnitude = std::max(std::abs(low), std::abs(high));
    if (step < magnitude * 1e-12 || (high - low) / step > 1000) return;
    if (step > axis.tickInterval()) {
        axis.setTickInterval(step);
        axis.setRange(low, high);
    } else {
        axis.setRange(low, high);
        if (axis.tickInterval() != step) axis.setTickInterval(step);
    }
}

// The range widened to whole steps, labelled at every step from 0.
void SetNiceRange(QValueAxis& axis, double min, double max) {
    const double step = NiceStep(max - min, 5);
    if (!std::isfinite(step) || !(step > 0)) return;
    const double low = std::floor(min / step) * step, high = std::ceil(max / step) * step;
    ApplyAxisRange(axis, low, high > low ? high : low + step, step);
}

}  // namespace

void UseOperatorNumbers(QChart& chart) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    chart.setLocale(locale);
    chart.setLocalizeNumbers(true);
}

SeriesChart::SeriesChart(PositionLabels positionLabels, QWidget* parent)
    : QChartView(new QChart(), parent), positionLabels_(positionLabels) {
    setRenderHint(QPainter::Antialiasing);
    QChart* c = chart();
    c->legend()->hide();
    UseOperatorNumbers(*c);
    // Numbers on the axes with no more decimals than they need, at round steps.
    auto numbers = [c] {
        auto* axis = new QValueAxis(c);
        axis->setLabelFormat(QStringLiteral("%.6g"));
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        return axis;
    };
    if (positionLabels == PositionLabels::PointLabels)
        positionAxis_ = new QBarCategoryAxis(c);
    else
        positionAxis_ = numbers();
    valueAxis_ = numbers();
    c->addAxis(positionAxis_, Qt::AlignBottom);
    c->addAxis(valueAxis_, Qt::AlignLeft);
    // The points drawn depend on the plot area's size in pixels.
    connect(c, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        if (area.size().toSize() == drawnForSize_) return;
        drawnForSize_ = area.size().toSize();
        for (int i = 0; i < SeriesCount(); ++i)
            if (series_[size_t(i)].kind != SeriesKind::Bar && !series_[size_t(i)].points.isEmpty())
                ApplyDrawnPoints(i);
    });
}

int SeriesChart::AddSeries(SeriesKind kind, const QColor& color, int penWidth) {
    QAbstractSeries* series = nullptr;
    if (kind == SeriesKind::Bar) {
        auto* bars = new QBarSeries(chart());
        bars->setBarWidth(1.0);
        bars->setLabelsFormat(QStringLiteral("@value"));
        bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        bars->setLabelsPrecision(4);
        auto* set = new QBarSet(QString(), bars);
        set->setLabelColor(Qt::black);
        bars->append(set);
        series = bars;
    } else {
        // Points are a line without its segments whose circles are painted with the line, not
        // made an item each: a series of thousands of points is replaced in one pass.
        auto* line = new QLineSeries(chart());
        QPen pen(color);
        pen.setWidth(kind == SeriesKind::Point ? kPointPenWidth : penWidth);
        if (kind == SeriesKind::Point) {
            pen.setStyle(Qt::NoPen);
            line->setPointsVisible(true);
        }
        line->setPen(pen);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        line->setPointLabelsColor(Qt::black);
        line->setPointLabelsClipping(false);
        series = line;
    }
    ApplyPointColor(kind, series, color);
    chart()->addSeries(series);
    series->attachAxis(positionAxis_);
    series->attachAxis(valueAxis_);
    series_.push_back({kind, series, {}, {}, color, {}});
    return static_cast<int>(series_.size()) - 1;
}

void SeriesChart::Clear(int series) { SetPoints(series, {}, {}, series_.at(series).color); }

void SeriesChart::SetPoints(int series, const QList<QPointF>& points, const QStringList& labels,
                            const QColor& color) {
    Series& s = series_.at(series);
    s.points = points;
    s.labels = labels;
    s.extent.reset();
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Bars stand at their index.
        const double x = s.kind == SeriesKind::Bar ? double(i) : points[i].x();
        const double y = points[i].y();
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        if (!s.extent) s.extent = Extent{x, x, y, y};
        Extent& e = *s.extent;
        e = {std::min(e.minX, x), std::max(e.maxX, x), std::min(e.minY, y), std::max(e.maxY, y)};
    }
    if (color != s.color) {
        s.color = color;
        ApplyPointColor(s.kind, s.series, color);
    }
    FitAxes();
    if (s.kind == SeriesKind::Bar) {
        QBarSet* set = BarSet(s.series);
        set->remove(0, set->count());
        QList<qreal> heights;
        heights.reserve(points.size());
        for (const QPointF& p : points) heights << p.y();
        set->append(heights);
        if (positionLabels_ == PositionLabels::PointLabels && series == 0) {
            // The axis takes each category once: a repeated label (the centres of narrow bins
            // written with one decimal) is told apart by trailing zero-width spaces.
            QStringList categories;
            for (qsizetype i = 0; i < points.size(); ++i) {
                QString category = i < labels.size() ? labels[i] : QString::number(i);
                while (categories.contains(category)) category += QChar(0x200B);
                categories << category;
            }
            static_cast<QBarCategoryAxis*>(positionAxis_)->setCategories(categories);
        }
    } else {
        ApplyDrawnPoints(series);
    }
    // Marks lie outside the area a series repaints when its points move: repaint them all.
    if (MarksVisible(series)) scene()->update();
}

QList<QPointF> SeriesChart::Points(int series) const { return series_.at(series).points; }

QStringList SeriesChart::Labels(int series) const { return series_.at(series).labels; }

QColor SeriesChart::PointColor(int series) const { return series_.at(series).color; }

void SeriesChart::ApplyDrawnPoints(int series) {
    const Series& s = series_.at(series);
    auto* xy = static_cast<QXYSeries*>(s.series);
    if (s.kind == SeriesKind::Line) {
        xy->replace(s.extent ? PointsToDraw(s.points, s.extent->minX, s.extent->maxX, PlotColumns())
                             : s.points);
        return;
    }
    const QRectF area = chart()->plotArea();
    const auto* position = qobject_cast<QValueAxis*>(positionAxis_);
    if (s.points.size() <= 4 * PlotColumns() || !position) {
        xy->replace(s.points);
        return;
    }
    xy->replace(PointsInPixels(s.points, position->min(), position->max(), valueAxis_->min(),
                               valueAxis_->max(), PlotColumns(),
                               area.height() > 0 ? int(area.height()) : kDefaultColumns));
}

int SeriesChart::PlotColumns() const {
    const int width = int(chart()->plotArea().width());
    return width > 0 ? width : kDefaultColumns;
}

qsizetype SeriesChart::DrawnPointCount(int series) const {
    const Series& s = series_.at(series);
    if (s.kind == SeriesKind::Bar) return BarSet(s.series)->count();
    return static_cast<QXYSeries*>(s.series)->count();
}

void SeriesChart::SetMarksVisible(int series, bool visible) {
    const Series& s = series_.at(series);
    if (s.kind == SeriesKind::Bar)
        static_cast<QBarSeries*>(s.series)->setLabelsVisible(visible);
    else
        static_cast<QXYSeries*>(s.series)->setPointLabelsVisible(visible);
}

bool SeriesChart::MarksVisible(int series) const {
    const Series& s = series_.at(series);
    if (s.kind == SeriesKind::Bar) return static_cast<QBarSeries*>(s.series)->isLabelsVisible();
    return static_cast<QXYSeries*>(s.series)->pointLabelsVisible();
}

QAbstractAxis* SeriesChart::Axis(Qt::Orientation axis) const {
    return axis == Qt::Horizontal ? positionAxis_ : valueAxis_;
}

void SeriesChart::SetAxisTitle(Qt::Orientation axis, const QString& title) {
    Axis(axis)->setTitleText(title);
}

QString SeriesChart::AxisTitle(Qt::Orientation axis) const { return Axis(axis)->titleText(); }

void SeriesChart::SetAxisVisible(Qt::Orientation axis, bool visible) {
    Axis(axis)->setVisible(visible);
}

bool SeriesChart::AxisVisible(Qt::Orientation axis) const { return Axis(axis)->isVisible(); }

void SeriesChart::SetAxisFonts(const QFont& labels, bool boldTitles) {
    for (QAbstractAxis* axis : {positionAxis_, static_cast<QAbstractAxis*>(valueAxis_)}) {
        axis->setLabelsFont(labels);
        QFont title = axis->titleFont();
        title.setBold(boldTitles);
        axis->setTitleFont(title);
    }
}

void SeriesChart::SetMinorTicks(int count) { valueAxis_->setMinorTickCount(count); }

void SeriesChart::FitAxes() {
    std::optional<Extent> all;
    bool bars = false;
    for (const Series& s : series_) {
        if (!s.extent) continue;
        const Extent& e = *s.extent;
        all = all ? Extent{std::min(all->minX, e.minX), std::max(all->maxX, e.maxX),
                           std::min(all->minY, e.minY), std::max(all->maxY, e.maxY)}
                  : e;
        bars = bars || s.kind == SeriesKind::Bar;
    }
    if (!all) return;
    double minY = all->minY, maxY = all->maxY;
    if (bars) {
        // Bars stand on zero, with room above the highest for its mark.
        minY = std::min(0.0, minY);
        maxY = maxY > 0 ? maxY * 1.15 : 1.0;
    } else {
        const double padY =
            maxY > minY ? (maxY - minY) * 0.05 : std::max(1.0, std::abs(maxY) * 0.05);
        minY -= padY;
        maxY += padY;
    }
    SetNiceRange(*valueAxis_, minY, maxY);
    // A little room at both ends, so that the symbols of the first and last points show whole.
    if (auto* position = qobject_cast<QValueAxis*>(positionAxis_)) {
        const double padX = all->maxX > all->minX ? (all->maxX - all->minX) * 0.02 : 1.0;
        ApplyAxisRange(*position, all->minX - padX, all->maxX + padX,
                       NiceStep(all->maxX - all->minX + 2 * padX, 5));
    }
}

QImage RenderChartOnWhite(QChartView& view, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QChart* c = view.chart();
    if (!c || !view.scene()) return image;
    const QSizeF shownSize = c->size();
    const QBrush shownBackground = c->backgroundBrush();
    const bool shownDropShadow = c->isDropShadowEnabled();
    c->setBackgroundBrush(Qt::white);
    c->setDropShadowEnabled(false);
    c->resize(size);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        view.scene()->render(&painter, QRectF(QPointF(0, 0), size),
                             QRectF(c->scenePos(), QSizeF(size)));
    }
    c->resize(shownSize);
    c->setBackgroundBrush(shownBackground);
    c->setDropShadowEnabled(shownDropShadow);
    return image;
}

QImage SeriesChart::Render(const QSize& size) { return RenderChartOnWhite(*this, size); }
