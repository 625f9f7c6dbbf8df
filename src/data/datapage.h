#pragma once

#include <QWidget>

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
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The "Данные" page: results, statistics, histogram and graph of the current method.
class DataPage : public QWidget {
    Q_OBJECT
public:
    explicit DataPage(QWidget* parent = nullptr);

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
    QCheckBox* CheckBoxConvert;
    QComboBox* ComboBoxHard;
    QCheckBox* CheckBoxHVsrc;
    QTableView* DataTable;
    QStandardItemModel* DataModel;
    QLabel* DCount;
    QPushButton* DelData;
    QPushButton* ButtonGroop;
    QTableView* StatTable;
    QStandardItemModel* StatModel;
};
