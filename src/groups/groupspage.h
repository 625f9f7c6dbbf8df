#pragma once

#include <QWidget>

class QChartView;
class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;
class FileChooser;
class GroopCompare;
class Prompter;
class DepthPanel;
struct DepthView;

// The "Группы" page: the hardness profiles of the collection as a chart and a table.
class GroupsPage : public QWidget {
    Q_OBJECT
public:
    GroupsPage(GroopCompare& groups, const QString& appFolder, Prompter& prompter,
               FileChooser& fileChooser, QWidget* parent = nullptr);

    // Maximum width that keeps the groups table visible in a window of this width.
    void ApplyWidthLimits(int windowWidth);

    void FillGroupGrid();
    void FitGroupColumns();
    void FillGroupChart();
    void UpdateGroupControls();
    // The depth table and, while groups are held, the limit lines and depth marks of the chart.
    void FillDepth(const DepthView& view);
    // All four, after a group was added.
    void ShowGroups();

    void ButtonLoadClick();
    void ButtonDelClick();
    void ButtonClearClick();

    QWidget* Panel2;
    QChartView* ChartGroop;
    QSplitter* GroupSplitter;
    QTableWidget* StringGridGroop;
    QPushButton* ButtonLoad;
    QPushButton* ButtonDel;
    QPushButton* ButtonClear;
    QLabel* LabelTit;
    ::DepthPanel* DepthPanel;

private:
    GroopCompare& groups_;
    QString appFolder_;
    Prompter& prompter_;
    FileChooser& fileChooser_;
};
