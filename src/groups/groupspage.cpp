#include "groupspage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

GroupsPage::GroupsPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupSplitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(GroupSplitter);

    Panel2 = new QWidget(GroupSplitter);
    Panel2->setObjectName("Panel2");
    Panel2->setMinimumWidth(680);
    auto* chartLayout = new QVBoxLayout(Panel2);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto* chart = new QChart();
    ChartGroop = new QChartView(chart, Panel2);
    ChartGroop->setObjectName("ChartGroop");
    ChartGroop->setRenderHint(QPainter::Antialiasing);
    chartLayout->addWidget(ChartGroop);

    auto* right = new QWidget(GroupSplitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    StringGridGroop = new QTableWidget(right);
    StringGridGroop->setObjectName("StringGridGroop");
    rightLayout->addWidget(StringGridGroop, 1);
    auto* buttons = new QHBoxLayout();
    ButtonLoad = new QPushButton(QStringLiteral("Загрузить группу"), right);
    ButtonDel = new QPushButton(QStringLiteral("Удалить группу"), right);
    ButtonClear = new QPushButton(QStringLiteral("Очистить"), right);
    buttons->addWidget(ButtonLoad);
    buttons->addWidget(ButtonDel);
    buttons->addWidget(ButtonClear);
    rightLayout->addLayout(buttons);
    GroupSplitter->setStretchFactor(0, 1);
}

void GroupsPage::ApplyWidthLimits(int windowWidth) {
    Panel2->setMaximumWidth(std::max(Panel2->minimumWidth(), windowWidth - 320));
}
