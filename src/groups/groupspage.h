#pragma once

#include <QWidget>

class QChartView;
class QPushButton;
class QSplitter;
class QTableWidget;

// The "Группы" page: the hardness profiles as a chart and a table.
class GroupsPage : public QWidget {
    Q_OBJECT
public:
    explicit GroupsPage(QWidget* parent = nullptr);

    // Maximum width that keeps the groups table visible in a window of this width.
    void ApplyWidthLimits(int windowWidth);

    QWidget* Panel2;
    QChartView* ChartGroop;
    QSplitter* GroupSplitter;
    QTableWidget* StringGridGroop;
    QPushButton* ButtonLoad;
    QPushButton* ButtonDel;
    QPushButton* ButtonClear;
};
