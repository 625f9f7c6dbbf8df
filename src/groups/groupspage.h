#pragma once

#include <QString>
#include <QWidget>

class QAbstractItemModel;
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

// What a test report takes from the page: the group and depth tables, the depth heading, whether
// the table and the chart are shown on the page (in front or not), and the chart to be drawn.
struct GroupsReportPart {
    const QAbstractItemModel* groups = nullptr;
    const QAbstractItemModel* depth = nullptr;
    QString depthHeading;
    bool tableShown = false;
    bool chartShown = false;
    QChartView* chart = nullptr;
};

// The "Группы" page: the hardness profiles of the collection as a chart and a table. Its widgets
// are its own; tests find them by their object names, which are their member names.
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
    // All four, after a group was added.
    void ShowGroups();

    // What a test report takes from the page.
    GroupsReportPart ReportPart() const;

    // Loads the chosen files: every sound one is added, and one box names those refused.
    void ButtonLoadClick();
    void ButtonDelClick();
    void ButtonClearClick();

  private:
    // The depth table and, while groups are held, the limit lines and depth marks of the chart.
    void FillDepth(const DepthView& view);

    QWidget* Panel2;
    QChartView* ChartGroop;
    QSplitter* GroupSplitter;
    QTableWidget* StringGridGroop;
    QPushButton* ButtonLoad;
    QPushButton* ButtonDel;
    QPushButton* ButtonClear;
    QLabel* LabelTit;
    ::DepthPanel* DepthPanel;

    GroopCompare& groups_;
    QString appFolder_;
    Prompter& prompter_;
    FileChooser& fileChooser_;
};
