/*
 * Shows the compared groups as a chart, a table and a depth panel, and handles the buttons that
 * load, delete and clear them. The collection is the source of everything shown: a button changes
 * it, and the fill methods then rebuild the widgets from views computed from it. The chart's first
 * kGroupSeriesCount series belong to the group slots and live as long as the chart, while the
 * depth lines after them are replaced on each fill. Axis ranges must be settled before the depth
 * lines are drawn, since those run from one end of an axis to the other.
 */
#include "groupspage.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "appfolder.h"
#include "depthpanel.h"
#include "filechooser.h"
#include "groopcompare.h"
#include "groupdialogs.h"
#include "groupsview.h"
#include "prompter.h"
#include "serieschart.h"

namespace {

// A point symbol of the given shape, for the series' marker.
QImage PointSymbol(PointShape shape, const QColor& colour) {
    constexpr int kSize = 11;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    // The shape takes 9 × 9 pixels in the 11-pixel image, leaving a one-pixel margin so that the
    // outline is not cut off. The centre lies at 5.5, 5.5.
    const QRectF r(1, 1, kSize - 2, kSize - 2);
    const QPointF c = r.center();
    switch (shape) {
        case PointShape::Rectangle:
            p.drawRect(r);
            break;
        case PointShape::Circle:
            p.drawEllipse(r);
            break;
        case PointShape::Triangle:
            p.drawPolygon(QPolygonF({QPointF(c.x(), r.top()), r.bottomRight(), r.bottomLeft()}));
            break;
        case PointShape::DownTriangle:
            p.drawPolygon(QPolygonF({r.topLeft(), r.topRight(), QPointF(c.x(), r.bottom())}));
            break;
        case PointShape::Diamond:
            p.drawPolygon(QPolygonF({QPointF(c.x(), r.top()), QPointF(r.right(), c.y()),
                                     QPointF(c.x(), r.bottom()), QPointF(r.left(), c.y())}));
            break;
        case PointShape::Cross:
            // A cross has no area for the brush to fill, so it is drawn in the full colour with a
            // thicker pen instead of the darker outline.
            p.setPen(QPen(colour, 2));
            p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
            p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
            break;
        case PointShape::DiagonalCross:
            p.setPen(QPen(colour, 2));
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
            break;
        case PointShape::Star: {
            QPolygonF star;
            // Ten corners, 36° apart, alternate between the outer radius 4.5 and the inner radius
            // 9 / 4.5 = 2. The first is at −90°, which is the top because y grows downwards.
            for (int i = 0; i < 10; ++i) {
                const double radius = i % 2 ? r.width() / 4.5 : r.width() / 2;
                const double angle = -M_PI / 2 + i * M_PI / 5;
                star << c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
            }
            p.drawPolygon(star);
            break;
        }
    }
    return image;
}

}  // namespace

GroupsPage::GroupsPage(GroopCompare& groups, const QString& appFolder, Prompter& prompter,
                       FileChooser& fileChooser, QWidget* parent)
    : QWidget(parent),
      groups_(groups),
      appFolder_(appFolder),
      prompter_(prompter),
      fileChooser_(fileChooser) {
    // The constructor only builds and connects the widgets; ShowGroups puts the groups into them.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupSplitter = new QSplitter(Qt::Horizontal, this);
    GroupSplitter->setObjectName("GroupSplitter");
    layout->addWidget(GroupSplitter);

    Panel2 = new QWidget(GroupSplitter);
    Panel2->setObjectName("Panel2");
    // ApplyWidthLimits reads this minimum back as the lowest value for the maximum width.
    Panel2->setMinimumWidth(680);
    auto* chartLayout = new QVBoxLayout(Panel2);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto* chart = new QChart();
    chart->legend()->setAlignment(Qt::AlignBottom);
    UseOperatorNumbers(*chart);
    auto* axisX = new QValueAxis(chart);
    auto* axisY = new QValueAxis(chart);
    axisX->setTitleText(kGroupChartDistanceTitle);
    axisY->setTitleText(kGroupChartHardnessTitle);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    const auto& styles = GroupSeriesStyles();
    // These series are added before any other, so series k of the chart is group slot k.
    // FillGroupChart and FillDepth find them by that position, so another series must not be put
    // in front of them.
    for (int k = 0; k < kGroupSeriesCount; ++k) {
        auto* series = new QLineSeries(chart);
        series->setObjectName(QStringLiteral("Series%1").arg(k + 3));
        series->setColor(styles[k].colour);
        series->setPointsVisible(true);
        series->setMarkerSize(9);
        // A series has to be in the chart before it can be attached to the chart's axes.
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
    // The view takes ownership of the chart, and the chart owns its axes and series.
    ChartGroop = new QChartView(chart, Panel2);
    ChartGroop->setObjectName("ChartGroop");
    ChartGroop->setRenderHint(QPainter::Antialiasing);
    chartLayout->addWidget(ChartGroop);

    auto* right = new QWidget(GroupSplitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    StringGridGroop = new QTableWidget(right);
    StringGridGroop->setObjectName("StringGridGroop");
    StringGridGroop->verticalHeader()->hide();
    StringGridGroop->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridGroop->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    rightLayout->addWidget(StringGridGroop, 1);
    auto* buttons = new QHBoxLayout();
    ButtonLoad = new QPushButton(QStringLiteral("Загрузить группу"), right);
    ButtonDel = new QPushButton(QStringLiteral("Удалить группу"), right);
    ButtonClear = new QPushButton(QStringLiteral("Очистить"), right);
    ButtonLoad->setObjectName("ButtonLoad");
    ButtonDel->setObjectName("ButtonDel");
    ButtonClear->setObjectName("ButtonClear");
    buttons->addWidget(ButtonLoad);
    buttons->addWidget(ButtonDel);
    buttons->addWidget(ButtonClear);
    rightLayout->addLayout(buttons);
    // This label stays hidden and outside the layout. FitGroupColumns uses it to measure header
    // texts.
    LabelTit = new QLabel(right);
    LabelTit->setObjectName("LabelTit");
    LabelTit->hide();
    // The member has the same name as its class, so the class needs the leading :: here.
    DepthPanel = new ::DepthPanel(AppFile(appFolder_, "Config/Depth.cfg"), prompter_, right);
    rightLayout->addWidget(DepthPanel, 1);
    // The chart pane was created first and so has index 0; it takes the extra width when the
    // window grows.
    GroupSplitter->setStretchFactor(0, 1);

    connect(ButtonLoad, &QPushButton::clicked, this, &GroupsPage::ButtonLoadClick);
    connect(ButtonDel, &QPushButton::clicked, this, &GroupsPage::ButtonDelClick);
    connect(ButtonClear, &QPushButton::clicked, this, &GroupsPage::ButtonClearClick);
    // Changed depth settings affect the limit lines and with them the vertical range, so the whole
    // chart is filled again; the table does not depend on them.
    connect(DepthPanel, &DepthPanel::SettingsChanged, this, &GroupsPage::FillGroupChart);
}

void GroupsPage::ApplyWidthLimits(int windowWidth) {
    // The right pane is left 320 pixels: a window of 1280 allows the chart 960. For a window of
    // 900 the result would be 580, below the pane's minimum, so the minimum of 680 is used.
    Panel2->setMaximumWidth(std::max(Panel2->minimumWidth(), windowWidth - 320));
}

void GroupsPage::FillGroupGrid() {
    // Without groups the table keeps its last cells; UpdateGroupControls sets whether it is shown.
    if (groups_.GroupCount() == 0) return;
    const GroupTableView view = BuildGroupTable(groups_);
    // Clearing also removes the header items, so the labels are set again, after the column count,
    // because they go only to columns that exist.
    StringGridGroop->clear();
    StringGridGroop->setColumnCount(static_cast<int>(view.headers.size()));
    StringGridGroop->setRowCount(static_cast<int>(view.rows.size()));
    StringGridGroop->setHorizontalHeaderLabels(view.headers);
    for (int r = 0; r < static_cast<int>(view.rows.size()); ++r)
        for (int c = 0; c < view.rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(view.rows[r][c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 0) item->setBackground(palette().button());
            // The table takes ownership of the item and deletes it at the next clear.
            StringGridGroop->setItem(r, c, item);
        }
}

void GroupsPage::FitGroupColumns() {
    // Column 0 is not a group's and keeps its width. The other columns get the width of their
    // header text plus 10 pixels, so the headers must be filled in first.
    for (int c = 1; c < StringGridGroop->columnCount(); ++c) {
        const QTableWidgetItem* header = StringGridGroop->horizontalHeaderItem(c);
        LabelTit->setText(header ? header->text() : QString());
        LabelTit->adjustSize();
        StringGridGroop->setColumnWidth(c, LabelTit->sizeHint().width() + 10);
    }
}

void GroupsPage::FillGroupChart() {
    // The depths are computed first because their limit lines widen the vertical range, but drawn
    // last, when the axes are final.
    const DepthView depth = BuildDepthView(groups_, DepthPanel->Settings());
    // Without groups the series and axes stay as they are; only the panel is updated and the old
    // depth lines are removed.
    if (groups_.GroupCount() == 0) {
        FillDepth(depth);
        return;
    }
    const auto views = BuildGroupSeries(groups_);
    const QList<QAbstractSeries*> all = ChartGroop->chart()->series();
    // This range from 0 to 1 stands only when no group has a finite point.
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    bool first = true;
    for (int k = 0; k < kGroupSeriesCount && k < all.size(); ++k) {
        auto* series = static_cast<QLineSeries*>(all[k]);
        const GroupSeriesView& view = views[k];
        series->clear();
        QList<QPointF> points;
        for (const ChartPoint& p : view.points) {
            // A value that is not a number has no place on the chart.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            points << QPointF(p.x, p.y);
            // The first finite point of all the groups replaces the starting range. Otherwise 0
            // and 1 would always be part of it, and hardness from 200 to 800 would be drawn from
            // 0.
            if (first) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                first = false;
            }
            minX = std::min<double>(minX, p.x);
            maxX = std::max<double>(maxX, p.x);
            minY = std::min<double>(minY, p.y);
            maxY = std::max<double>(maxY, p.y);
        }
        series->replace(points);
        series->setName(view.title);
        QPen pen(view.style.colour);
        pen.setWidth(view.lineWidth);
        series->setPen(pen);
        series->setLightMarker(PointSymbol(view.style.shape, view.style.colour));
        // The series of every slot stays in the chart, so slots that are not to be listed are
        // hidden in the legend by their markers.
        for (QLegendMarker* marker : ChartGroop->chart()->legend()->markers(series))
            marker->setVisible(view.inLegend);
    }
    // The limit lines stay in sight even when every point is far above or below them.
    for (const DepthLimitLine& line : depth.limits) {
        minY = std::min(minY, line.hardnessHv);
        maxY = std::max(maxY, line.hardnessHv);
    }
    // Hardness from 200 to 800 gets a margin of 60 and so a range of 140 to 860. The minimum
    // margin of 1 keeps the range from shrinking to nothing when all values are equal.
    const double padX = std::max(1.0, (maxX - minX) * 0.05),
                 padY = std::max(1.0, (maxY - minY) * 0.1);
    // Distances and hardness numbers that are not negative keep their axis from zero up: a margin
    // reaching a little below zero would otherwise round the axis down by a whole tick step.
    const auto lower = [](double min, double pad) {
        // A minimum of 50 with a margin of 60 gives 0, while a minimum of −20 with the same margin
        // gives −80.
        return min >= 0 ? std::max(0.0, min - pad) : min - pad;
    };
    for (QAbstractAxis* axis : ChartGroop->chart()->axes(Qt::Horizontal)) {
        axis->setRange(lower(minX, padX), maxX + padX);
        // This may widen the range to round tick values, so it follows setRange, and FillDepth
        // must read the axis ends only after it.
        static_cast<QValueAxis*>(axis)->applyNiceNumbers();
    }
    for (QAbstractAxis* axis : ChartGroop->chart()->axes(Qt::Vertical)) {
        axis->setRange(lower(minY, padY), maxY + padY);
        static_cast<QValueAxis*>(axis)->applyNiceNumbers();
    }
    FillDepth(depth);
}

void GroupsPage::FillDepth(const DepthView& view) {
    // The panel is updated even without groups, so that it does not go on showing the depths of
    // removed ones.
    DepthPanel->ShowDepths(view);
    QChart* chart = ChartGroop->chart();
    // The series after the groups' own are the depth overlays of the last fill.
    const QList<QAbstractSeries*> all = chart->series();
    // The list is a copy, so removing series from the chart does not shift the positions still to
    // be visited.
    for (qsizetype i = kGroupSeriesCount; i < all.size(); ++i) {
        chart->removeSeries(all[i]);
        // The chart gives up ownership of a series it removes, so it has to be deleted here.
        delete all[i];
    }
    if (groups_.GroupCount() == 0) return;
    // The constructor adds exactly one axis on each side, so the first is the one the groups use.
    auto* axisX = static_cast<QValueAxis*>(chart->axes(Qt::Horizontal).constFirst());
    auto* axisY = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).constFirst());
    const auto& styles = GroupSeriesStyles();
    auto overlay = [&](QPointF from, QPointF to, int slot, Qt::PenStyle style) {
        auto* series = new QLineSeries(chart);
        series->setObjectName(QStringLiteral("DepthOverlay"));
        series->append(from);
        series->append(to);
        // A negative slot marks a line that belongs to no single group: it is thin and black.
        // Other lines are thicker and take the colour of their group's slot.
        QPen pen(slot < 0 ? QColor(Qt::black) : styles[size_t(slot)].colour);
        pen.setWidth(slot < 0 ? 1 : 2);
        pen.setStyle(style);
        series->setPen(pen);
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        // The legend has a marker for the line only after it was added to the chart. It is hidden
        // so that the legend lists groups alone.
        for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(false);
    };
    // A hardness limit is a horizontal line across the whole distance axis; a depth mark below is
    // a vertical one over the whole hardness axis. Their ends are fixed points, so a changed axis
    // range needs a new fill.
    for (const DepthLimitLine& line : view.limits)
        overlay({axisX->min(), line.hardnessHv}, {axisX->max(), line.hardnessHv}, line.slot,
                Qt::DashLine);
    for (const DepthMark& mark : view.marks)
        overlay({mark.depthUm, axisY->min()}, {mark.depthUm, axisY->max()}, mark.slot, Qt::DotLine);
}

void GroupsPage::UpdateGroupControls() {
    const GroupControls controls = GroupControlsFor(groups_);
    ButtonLoad->setEnabled(controls.loadEnabled);
    // The chart and the table are shown or hidden together, and ReportPart later reads this state
    // from them.
    ChartGroop->setVisible(controls.contentVisible);
    StringGridGroop->setVisible(controls.contentVisible);
    ButtonDel->setEnabled(controls.deleteEnabled);
    ButtonClear->setEnabled(controls.clearEnabled);
}

void GroupsPage::ShowGroups() {
    // The table comes first because the column widths are measured from its headers. Call this
    // after the collection was changed from outside the page.
    FillGroupGrid();
    FitGroupColumns();
    FillGroupChart();
    UpdateGroupControls();
}

GroupsReportPart GroupsPage::ReportPart() const {
    GroupsReportPart part;
    // The part points to the page's own models and chart view and copies no cells, so it must not
    // outlive the page and shows later changes too.
    part.groups = StringGridGroop->model();
    part.depth = DepthPanel->DepthModel();
    part.depthHeading = DepthPanel->Heading();
    // isHidden tells only whether the widget itself was hidden. isVisible would also be false
    // while the page is not on screen, and the report would lose its table and chart.
    part.tableShown = !StringGridGroop->isHidden();
    part.chartShown = !ChartGroop->isHidden();
    part.chart = ChartGroop;
    return part;
}

void GroupsPage::ButtonLoadClick() {
    const FileDialogResult chosen = fileChooser_.OpenFiles(GroupLoadRequest(appFolder_), true);
    if (!chosen.accepted) return;
    QStringList told;
    for (const QString& file : chosen.files) {
        // A chosen file that no longer exists is passed over without a message.
        if (!QFileInfo::exists(file)) continue;
        const GroupFileResult result = groups_.LoadGroupFile(file);
        // Each file is loaded on its own, so one that fails does not stop the rest. Files met when
        // eight groups are already held add nothing and have no message.
        if (!result.message.isEmpty()) told << result.message;
    }
    // The page is refreshed before the error box, so the groups that did load can be seen behind
    // it. All messages go into one box.
    ShowGroups();
    if (!told.isEmpty()) prompter_.Error(told.join(QStringLiteral("\n\n")));
}

void GroupsPage::ButtonDelClick() {
    // The group of slot s stands in column s + 1. Column 0 gives −1 and a table without a current
    // cell gives −2, and DeleteGroup ignores both.
    groups_.DeleteGroup(StringGridGroop->currentColumn() - 1);
    FillGroupGrid();
    // Later groups have moved one slot down, so all series are filled again and not just the one
    // that was removed.
    FillGroupChart();
    UpdateGroupControls();
}

void GroupsPage::ButtonClearClick() {
    groups_.ClearGroups();
    // With the collection empty the table and chart fills would return early, so only the depth
    // panel and its lines are refreshed. The old cells and series remain until the next fill
    // replaces them.
    FillDepth(BuildDepthView(groups_, DepthPanel->Settings()));
    UpdateGroupControls();
}
