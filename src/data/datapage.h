#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "records.h"
#include "results.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class QStandardItemModel;
class FileChooser;
class Prompter;
class ResultsTableModel;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The "Данные" page: results, statistics, histogram and graph of the current method.
class DataPage : public QWidget {
    Q_OBJECT
public:
    DataPage(const QString& appFolder, Prompter& prompter, FileChooser& fileChooser,
             QWidget* parent = nullptr);

    // Reads the conversion tables of the folder and fills the scale list of the conversion bar.
    void LoadConversionTables(const QString& folder);

    // Rebuilds the page for one method from its database file; a missing file hides the panel.
    void RefreshResults(IndenterKind kind, const QString& databasePath);
    // Refreshes the method of the selected tool (the four diamond methods).
    void RefreshCurrent();
    // The tool selected in the main window: -1..5.
    void SetToolMode(int toolMode) { toolMode_ = toolMode; }

    void DelDataClick();
    void ClearButtonClick();

    // Where the conversion settings come from; none means no conversion.
    std::function<Conversion()> ConversionSource;

    std::vector<float> GraphValues;
    uint32_t GraphCount = 0;
    float MeanHardness = 0;
    QString HardnessCaption;

    // Maximum widths that keep the results panel visible in a window of this width.
    void ApplyWidthLimits(int windowWidth);
    void SetGraphAxisTitles(const QString& bottom, const QString& left);
    void HMarkersClick();

    QToolButton* ReportButton;
    QToolButton* LoadButton;
    QToolButton* SaveButton;
    QToolButton* ClearButton;
    QLabel* TitleData;
    QWidget* DataMode;
    QSplitter* DataSplitter;
    QTabWidget* PageControl1;
    QChartView* Gistogram;
    QSpinBox* GCount;
    QCheckBox* Procent;
    QCheckBox* Markers;
    QChartView* Hist;
    QLineSeries* HistLine;
    QScatterSeries* HistPoints;
    QValueAxis* HistAxisX;
    QValueAxis* HistAxisY;
    QCheckBox* HMarkers;
    QWidget* PanelConvert;
    QCheckBox* CheckBoxConvert;
    QComboBox* ComboBoxHard;
    QCheckBox* CheckBoxHVsrc;
    QTableView* DataTable;
    ResultsTableModel* DataModel;
    QLabel* DCount;
    QPushButton* DelData;
    QPushButton* ButtonGroop;
    QTableView* StatTable;
    QStandardItemModel* StatModel;

private:
    // The histogram and graph of a refresh; true when the histogram could be built.
    bool DrawCharts(const ResultsView& view);
    void ShowStatistics(const ResultsView& view);

    QByteArray readBuffer_;  // kept between refreshes: a large database is read into the same memory
    QString appFolder_;
    Prompter& prompter_;
    FileChooser& fileChooser_;
    int toolMode_ = -1;
};
