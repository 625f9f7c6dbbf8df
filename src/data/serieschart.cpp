#include "serieschart.h"

#include <QGraphicsItem>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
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

void ApplyBarColor(QAbstractSeries* series, const QColor& color) {
    QBarSet* set = BarSet(series);
    set->setBrush(BarBrush(color));
    set->setPen(QPen(color.darker(130)));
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

// Of points drawn as symbols on a grid of columns x rows pixels spanning [minX, maxX] x [minY,
// maxY], the first in each pixel: the others fall on it. Points outside the grid and those that are
// not numbers are left out, as the chart does not show them either.
QList<QPointF> PointsInPixels(const QList<QPointF>& points, double minX, double maxX, double minY,
                              double maxY, int columns, int rows) {
    if (!(maxX > minX) || !(maxY > minY) || columns <= 0 || rows <= 0) return points;
    const size_t cells = size_t(columns) * size_t(rows);
    std::vector<uint64_t> taken((cells + 63) / 64);  // a bit per pixel
    const double sx = columns / (maxX - minX), sy = rows / (maxY - minY);
    QList<QPointF> drawn(std::min(points.size(), qsizetype(cells)));
    QPointF* to = drawn.data();
    for (const QPointF& p : points) {
        const double cx = (p.x() - minX) * sx, cy = (p.y() - minY) * sy;
        // Inside the grid (a number that is not one fails too); then truncation is the floor.
        if (!(cx >= 0 && cx < columns && cy >= 0 && cy < rows)) continue;
        const size_t cell = size_t(cy) * size_t(columns) + size_t(cx);
        uint64_t& word = taken[cell / 64];
        const uint64_t bit = uint64_t(1) << (cell % 64);
        if (word & bit) continue;
        word |= bit;
        *to++ = p;
    }
    drawn.resize(to - drawn.constData());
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

// The range widened to whole steps, labelled at every step from 0; with `whole`, a step of at
// least 1, so that counts are labelled with whole numbers only.
void SetNiceRange(QValueAxis& axis, double min, double max, bool whole = false) {
    double step = NiceStep(max - min, 5);
    if (whole) step = std::max(1.0, std::round(step));
    if (!std::isfinite(step) || !(step > 0)) return;
    const double low = std::floor(min / step) * step, high = std::ceil(max / step) * step;
    ApplyAxisRange(axis, low, high > low ? high : low + step, step);
}

}  // namespace

// A line or the points of a series, painted over the plot area by an item of the chart's own.
// The points are mapped to pixels only while painting, as the chart's series map theirs, and
// nothing else is built for them: a chart series also builds the outline of its whole path for
// mouse hits on every change of its points, which costs more than painting them and which a chart
// that is only looked at never uses. The picture is the series' picture: segments joined by
// separate strokes clipped to the plot area, circles of 1.5 pen widths unclipped, the value above
// each point while marks are shown.
class SeriesLayer : public QGraphicsItem {
  public:
    SeriesLayer(QChart* chart, const QValueAxis* position, const QValueAxis* value,
                SeriesChart::SeriesKind kind, int penWidth)
        : QGraphicsItem(chart),
          chart_(chart),
          position_(position),
          value_(value),
          kind_(kind),
          penWidth_(penWidth) {
        // Above the grid and the axes' lines, as the chart's series.
        setZValue(4);
    }

    QRectF boundingRect() const override {
        // Marks may stand above the plot area: the whole chart and a margin.
        return chart_->rect().adjusted(-64, -64, 64, 64);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (drawn_.isEmpty() || !position_) return;
        const QRectF area = chart_->plotArea();
        const double minX = position_->min(), maxX = position_->max();
        const double minY = value_->min(), maxY = value_->max();
        if (area.isEmpty() || !(maxX > minX) || !(maxY > minY)) return;
        const double sx = area.width() / (maxX - minX), sy = area.height() / (maxY - minY);
        QList<QPointF> at(drawn_.size());
        for (qsizetype i = 0; i < drawn_.size(); ++i)
            at[i] = QPointF(area.left() + (drawn_[i].x() - minX) * sx,
                            area.top() + (area.height() - (drawn_[i].y() - minY) * sy));

        painter->save();
        if (kind_ == SeriesChart::SeriesKind::Line) {
            // The plot area widened by up to half a pixel where its edges fall between pixels, so
            // that a line along an edge shows, never more.
            const double x1 = area.left() - int(area.left()), y1 = area.top() - int(area.top());
            const double x2 = (area.width() + 0.5) - int(area.width() + 0.5);
            const double y2 = (area.height() + 0.5) - int(area.height() + 0.5);
            painter->setClipRect(area.adjusted(-x1, -y1, std::max(x1, x2), std::max(y1, y2)),
                                 Qt::IntersectClip);
            QPen pen(color_);
            pen.setWidth(penWidth_);
            painter->setPen(pen);
            for (qsizetype i = 1; i < at.size(); ++i)
                if (std::isfinite(at[i - 1].x()) && std::isfinite(at[i - 1].y()) &&
                    std::isfinite(at[i].x()) && std::isfinite(at[i].y()))
                    painter->drawLine(at[i - 1], at[i]);
        }
        if (marks_) {
            painter->setClipping(false);
            QFont font;
            font.setPixelSize(QFontInfo(font).pixelSize());
            painter->setFont(font);
            painter->setPen(QPen(Qt::black));
            const QFontMetrics metrics(font);
            const int offset = penWidth_ / 2 + 2;
            const QLocale locale = chart_->localizeNumbers() ? chart_->locale() : QLocale::c();
            for (qsizetype i = 0; i < at.size(); ++i) {
                const QString text = locale.toString(drawn_[i].y(), 'g', 6);
                painter->drawText(
                    QPointF(at[i].x() - metrics.horizontalAdvance(text) / 2, at[i].y() - offset),
                    text);
            }
        }
        painter->restore();
        if (kind_ == SeriesChart::SeriesKind::Point) PaintCircles(painter, at);
    }

    void SetDrawn(QList<QPointF> points) {
        drawn_ = std::move(points);
        update();
    }
    const QList<QPointF>& Drawn() const { return drawn_; }
    void SetColor(const QColor& color) {
        if (color != color_) circles_.clear();
        color_ = color;
        update();
    }
    void SetMarksVisible(bool visible) {
        marks_ = visible;
        update();
    }
    bool MarksVisible() const { return marks_; }
    // The chart changed its size: the item covers it.
    void ChartResized() { prepareGeometryChange(); }

  private:
    QChart* chart_;
    const QValueAxis* position_;
    const QValueAxis* value_;
    SeriesChart::SeriesKind kind_;
    int penWidth_;
    QColor color_;
    bool marks_ = false;
    QList<QPointF> drawn_;
    // The circle of a point drawn at each of kPhases x kPhases offsets within a pixel, its centre
    // circleOrigin_ pixels from the image's corner; each made when first needed in a colour.
    static constexpr int kPhases = 32;
    std::vector<QImage> circles_;
    int circleOrigin_ = 0;

    // The circles of points at the pixels `at`. Where the painter only moves by whole pixels, each
    // is the picture of the circle drawn at the nearest 1/32 of a pixel, copied: a few thousand
    // circles cost as many small copies instead of as many filled paths.
    void PaintCircles(QPainter* painter, const QList<QPointF>& at) {
        const double radius = penWidth_ * 1.5;
        const QTransform device = painter->deviceTransform();
        const bool wholePixels = device.type() <= QTransform::TxTranslate &&
                                 device.dx() == std::floor(device.dx()) &&
                                 device.dy() == std::floor(device.dy());
        if (!wholePixels || !painter->testRenderHint(QPainter::Antialiasing)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(color_);
            for (const QPointF& p : at) painter->drawEllipse(p, radius, radius);
            return;
        }
        if (circles_.empty()) {
            circleOrigin_ = int(std::ceil(radius)) + 1;
            circles_.resize(size_t(kPhases) * kPhases);
        }
        const auto circle = [&](int fx, int fy) -> const QImage& {
            QImage& image = circles_[size_t(fy) * kPhases + size_t(fx)];
            if (!image.isNull()) return image;
            const int side = 2 * circleOrigin_ + 1;
            image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter draw(&image);
            draw.setRenderHint(QPainter::Antialiasing);
            draw.setPen(Qt::NoPen);
            draw.setBrush(color_);
            draw.drawEllipse(
                QPointF(circleOrigin_ + double(fx) / kPhases, circleOrigin_ + double(fy) / kPhases),
                radius, radius);
            return image;
        };
        for (const QPointF& p : at) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::abs(p.x()) > 1e6 ||
                std::abs(p.y()) > 1e6)
                continue;
            const int sx = int(std::lround(p.x() * kPhases)),
                      sy = int(std::lround(p.y() * kPhases));
            const int x = int(std::floor(double(sx) / kPhases)),
                      y = int(std::floor(double(sy) / kPhases));
            painter->drawImage(QPoint(x - circleOrigin_, y - circleOrigin_),
                               circle(sx - x * kPhases, sy - y * kPhases));
        }
    }
};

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
    // Lines and points follow the axes and the chart's size.
    const auto repaint = [this] {
        for (const Series& s : series_)
            if (s.layer) s.layer->update();
    };
    connect(valueAxis_, &QValueAxis::rangeChanged, this, repaint);
    if (auto* position = qobject_cast<QValueAxis*>(positionAxis_))
        connect(position, &QValueAxis::rangeChanged, this, repaint);
    connect(c, &QGraphicsWidget::geometryChanged, this, [this] {
        for (const Series& s : series_)
            if (s.layer) s.layer->ChartResized();
    });
}

int SeriesChart::AddSeries(SeriesKind kind, const QColor& color, int penWidth) {
    QAbstractSeries* series = nullptr;
    SeriesLayer* layer = nullptr;
    if (kind == SeriesKind::Bar) {
        auto* bars = new QBarSeries(chart());
        bars->setBarWidth(1.0);
        bars->setLabelsFormat(QStringLiteral("@value"));
        bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        bars->setLabelsPrecision(4);
        auto* set = new QBarSet(QString(), bars);
        set->setLabelColor(Qt::black);
        bars->append(set);
        ApplyBarColor(bars, color);
        chart()->addSeries(bars);
        bars->attachAxis(positionAxis_);
        bars->attachAxis(valueAxis_);
        series = bars;
    } else {
        layer = new SeriesLayer(chart(), qobject_cast<QValueAxis*>(positionAxis_), valueAxis_, kind,
                                kind == SeriesKind::Point ? kPointPenWidth : penWidth);
        layer->SetColor(color);
    }
    series_.push_back({kind, series, layer, {}, {}, color, {}});
    return static_cast<int>(series_.size()) - 1;
}

void SeriesChart::Clear(int series) { SetPoints(series, {}, {}, series_.at(series).color); }

void SeriesChart::SetPoints(int series, const QList<QPointF>& points, const QStringList& labels,
                            const QColor& color) {
    SetPoints({{series, points, labels, color}});
}

void SeriesChart::SetPoints(const std::vector<SeriesPoints>& all) {
    pendingFill_ = nullptr;
    for (const SeriesPoints& one : all) {
        Series& s = series_.at(one.series);
        s.points = one.points;
        s.labels = one.labels;
        s.extent.reset();
        for (qsizetype i = 0; i < s.points.size(); ++i) {
            // Bars stand at their index.
            const double x = s.kind == SeriesKind::Bar ? double(i) : s.points[i].x();
            const double y = s.points[i].y();
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            if (!s.extent) s.extent = Extent{x, x, y, y};
            Extent& e = *s.extent;
            e = {std::min(e.minX, x), std::max(e.maxX, x), std::min(e.minY, y),
                 std::max(e.maxY, y)};
        }
        if (one.color != s.color) {
            s.color = one.color;
            if (s.layer)
                s.layer->SetColor(one.color);
            else
                ApplyBarColor(s.series, one.color);
        }
    }
    const bool axesMoved = FitAxes();
    bool marks = false;
    for (int series = 0; series < SeriesCount(); ++series) {
        const bool replaced =
            std::any_of(all.begin(), all.end(),
                        [series](const SeriesPoints& one) { return one.series == series; });
        const Series& s = series_[size_t(series)];
        if (replaced) {
            ApplyPoints(series);
            marks = marks || MarksVisible(series);
        } else if (axesMoved && s.kind == SeriesKind::Point && !s.points.isEmpty()) {
            // Symbols are picked per pixel of the axes' ranges.
            ApplyDrawnPoints(series);
        }
    }
    // Marks lie outside the area a series repaints when its points move: repaint them all.
    if (marks) scene()->update();
}

void SeriesChart::ApplyPoints(int series) {
    const Series& s = series_.at(series);
    if (s.kind != SeriesKind::Bar) {
        ApplyDrawnPoints(series);
        return;
    }
    // As many bars as before change their heights in place, and only those that changed: the
    // chart lays out its bars again only when their number changes.
    QBarSet* set = BarSet(s.series);
    if (set->count() == s.points.size()) {
        for (qsizetype i = 0; i < s.points.size(); ++i)
            if (set->at(i) != s.points[i].y()) set->replace(i, s.points[i].y());
    } else {
        set->remove(0, set->count());
        QList<qreal> heights;
        heights.reserve(s.points.size());
        for (const QPointF& p : s.points) heights << p.y();
        set->append(heights);
    }
    if (positionLabels_ == PositionLabels::PointLabels && series == 0) {
        // The axis takes each category once: a repeated label (the centres of narrow bins
        // written with one decimal) is told apart by trailing zero-width spaces.
        QStringList categories;
        for (qsizetype i = 0; i < s.points.size(); ++i) {
            QString category = i < s.labels.size() ? s.labels[i] : QString::number(i);
            while (categories.contains(category)) category += QChar(0x200B);
            categories << category;
        }
        auto* axis = static_cast<QBarCategoryAxis*>(positionAxis_);
        if (axis->categories() != categories) axis->setCategories(categories);
    }
}

QList<QPointF> SeriesChart::Points(int series) const {
    RunPendingFill();
    return series_.at(series).points;
}

QStringList SeriesChart::Labels(int series) const {
    RunPendingFill();
    return series_.at(series).labels;
}

QColor SeriesChart::PointColor(int series) const {
    RunPendingFill();
    return series_.at(series).color;
}

void SeriesChart::DeferFill(std::function<void()> fill) { pendingFill_ = std::move(fill); }

void SeriesChart::RunPendingFill() const {
    if (!pendingFill_) return;
    const std::function<void()> fill = std::move(pendingFill_);
    pendingFill_ = nullptr;
    fill();
}

void SeriesChart::showEvent(QShowEvent* event) {
    RunPendingFill();
    QChartView::showEvent(event);
}

void SeriesChart::ApplyDrawnPoints(int series) {
    const Series& s = series_.at(series);
    if (s.kind == SeriesKind::Line) {
        s.layer->SetDrawn(
            s.extent ? PointsToDraw(s.points, s.extent->minX, s.extent->maxX, PlotColumns())
                     : s.points);
        return;
    }
    const QRectF area = chart()->plotArea();
    const auto* position = qobject_cast<QValueAxis*>(positionAxis_);
    if (s.points.size() <= 4 * PlotColumns() || !position) {
        s.layer->SetDrawn(s.points);
        return;
    }
    s.layer->SetDrawn(PointsInPixels(s.points, position->min(), position->max(), valueAxis_->min(),
                                     valueAxis_->max(), PlotColumns(),
                                     area.height() > 0 ? int(area.height()) : kDefaultColumns));
}

int SeriesChart::PlotColumns() const {
    const int width = int(chart()->plotArea().width());
    return width > 0 ? width : kDefaultColumns;
}

qsizetype SeriesChart::DrawnPointCount(int series) const {
    RunPendingFill();
    const Series& s = series_.at(series);
    if (s.kind == SeriesKind::Bar) return BarSet(s.series)->count();
    return s.layer->Drawn().size();
}

QList<QPointF> SeriesChart::DrawnPoints(int series) const {
    RunPendingFill();
    const Series& s = series_.at(series);
    if (s.kind != SeriesKind::Bar) return s.layer->Drawn();
    const QBarSet* set = BarSet(s.series);
    QList<QPointF> bars;
    for (qsizetype i = 0; i < set->count(); ++i) bars << QPointF(double(i), set->at(i));
    return bars;
}

void SeriesChart::SetMarksVisible(int series, bool visible) {
    const Series& s = series_.at(series);
    if (s.kind == SeriesKind::Bar)
        static_cast<QBarSeries*>(s.series)->setLabelsVisible(visible);
    else
        s.layer->SetMarksVisible(visible);
}

bool SeriesChart::MarksVisible(int series) const {
    const Series& s = series_.at(series);
    if (s.kind == SeriesKind::Bar) return static_cast<QBarSeries*>(s.series)->isLabelsVisible();
    return s.layer->MarksVisible();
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

void SeriesChart::SetWholeValues(bool whole) {
    wholeValues_ = whole;
    // Minor ticks between whole numbers would stand for fractions of a count.
    if (whole) valueAxis_->setMinorTickCount(0);
}

bool SeriesChart::FitAxes() {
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
    if (!all) return false;
    const auto* position = qobject_cast<QValueAxis*>(positionAxis_);
    const double before[4] = {valueAxis_->min(), valueAxis_->max(), position ? position->min() : 0,
                              position ? position->max() : 0};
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
    SetNiceRange(*valueAxis_, minY, maxY, wholeValues_);
    // A little room at both ends, so that the symbols of the first and last points show whole.
    if (auto* x = qobject_cast<QValueAxis*>(positionAxis_)) {
        const double padX = all->maxX > all->minX ? (all->maxX - all->minX) * 0.02 : 1.0;
        ApplyAxisRange(*x, all->minX - padX, all->maxX + padX,
                       NiceStep(all->maxX - all->minX + 2 * padX, 5));
    }
    return before[0] != valueAxis_->min() || before[1] != valueAxis_->max() ||
           (position && (before[2] != position->min() || before[3] != position->max()));
}

QImage RenderChartOnWhite(QChartView& view, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // A chart whose fill was put off while it was hidden is filled first.
    if (auto* series = qobject_cast<SeriesChart*>(&view)) series->RunPendingFill();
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
    // At the view's own size the chart stays as it is drawn: that is the size the view gives it
    // (a hidden view when it is shown), and a chart laid out anew costs more than drawing it.
    if (size != view.size()) c->resize(shownSize);
    c->setBackgroundBrush(shownBackground);
    c->setDropShadowEnabled(shownDropShadow);
    return image;
}

QImage SeriesChart::Render(const QSize& size) { return RenderChartOnWhite(*this, size); }
