#pragma once

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "archive.h"
#include "csvexport.h"
#include "hardconverter.h"
#include "records.h"
#include "results.h"

class QAbstractItemModel;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class QStandardItemModel;
class FileChooser;
class Prompter;
class ResultsTableModel;
class SeriesChart;
struct HistogramBin;

// What a test report takes from the page: the conversion bar, the mean hardness, the results (the
// journal columns left out) and statistics tables, and the histogram and graph to be drawn.
struct DataReportPart {
    float meanHardness = 0;
    bool convert = false;
    int convertIndex = 0;
    QString convertScaleName;
    const QAbstractItemModel* results = nullptr;
    int resultColumns = -1;
    const QAbstractItemModel* statistics = nullptr;
    QChartView* histogram = nullptr;
    QChartView* graph = nullptr;
};

// The "Данные" page: results, statistics, histogram and graph of the current method.
class DataPage : public QWidget {
    Q_OBJECT
  public:
    DataPage(const QString& appFolder, Prompter& prompter, FileChooser& fileChooser,
             QWidget* parent = nullptr);

    // Reads the conversion tables of the folder and fills the scale list of the conversion bar
    // ("HV" first, item 0 selected).
    void LoadConversionTables(const QString& folder);

    // Rebuilds the page for one method from its database file; a missing file hides the panel.
    void RefreshResults(IndenterKind kind, const QString& databasePath);
    // Refreshes the method of the selected tool (the four diamond methods).
    void RefreshCurrent();
    // The tool selected in the main window: -1..5.
    void SetToolMode(int toolMode) { toolMode_ = toolMode; }
    // The page as the program starts: no method shown, no title, the graph's axes named.
    void ShowStart();
    // Follows a tool chosen in the main window: the method's results (shown for the indentation
    // methods only), its title and, for the square pyramid, the group button.
    void SelectTool(int toolMode);
    // What a test report takes from the page.
    DataReportPart ReportPart() const;

    // The graph drawn again from GraphValues with the graph's controls; nothing without values.
    void RedrawGraph();

    void DelDataClick();
    void ClearButtonClick();
    void SaveButtonClick();
    void LoadButtonClick();
    // "Экспорт в CSV…": the current method's results and statistics into a file for a spreadsheet.
    void ExportButtonClick();
    // "Подробно": the journal columns shown after the values, or hidden.
    void DetailsCheckClick();
    // Ctrl+C on a grid: its selected cells, with the column headers, as tab-separated text on the
    // clipboard.
    void CopyCells(QTableView* grid);

    // Where the conversion settings come from: by default the conversion bar and Converter.
    std::function<Conversion()> ConversionSource;
    // The conversion of the conversion bar's state.
    Conversion CurrentConversion() const;
    // The selected load, scale and ball for the header block of an export; set by the main window.
    std::function<ExportHeader()> ExportHeaderSource;
    void SetExportHeaderSource(std::function<ExportHeader()> source) {
        ExportHeaderSource = std::move(source);
    }
    // Where the export dialog starts: the folder of the last export, Archives at first.
    QString ExportFolder;

    std::vector<float> GraphValues;
    uint32_t GraphCount = 0;
    float GraphStep = 1;  // the position step of the last graph drawn
    float MeanHardness = 0;
    QString HardnessCaption;

    // The conversion tables; lives as long as the page.
    HardConverter Converter;
    // Where both archive dialogs start (the folder of the last archive chosen in either), and the
    // numbers of the next default archive names; neither is kept between runs.
    QString ArchiveFolder;
    ArchiveCounters ArchiveCounter;

    // Maximum widths that keep the results panel visible in a window of this width.
    void ApplyWidthLimits(int windowWidth);
    void SetGraphAxisTitles(const QString& bottom, const QString& left);
    void HMarkersClick();

  signals:
    // An archive of the method of this tool mode (1..4) was opened: the main window sets its tool
    // button down and its ToolMode. Emitted before the page shows the method's results and the
    // archive title, so a refresh it makes is replaced by the page's own.
    void ArchiveToolSelected(int toolMode);
    // "Группа": the operator asks to add the shown results to the groups.
    void GroupRequested();
    // "Создание отчёта": the operator asks for the test report of the current method. Not sent
    // for a method without measurements: the page refuses that report itself.
    void ReportRequested();
    // Records first..last (counted from 1) of the method were deleted; `deleted` holds their
    // bytes. And the method's database of `records` records was cleared.
    void MeasurementsDeleted(int kind, int first, int last, const QByteArray& deleted);
    void DatabaseCleared(int kind, int records);

  private:
    // The controls, each named as its member (tests find them by that name).
    QToolButton* ReportButton;
    QToolButton* LoadButton;
    QToolButton* SaveButton;
    QToolButton* ClearButton;
    QToolButton* ExportButton;
    QLabel* TitleData;
    QWidget* DataMode;
    QSplitter* DataSplitter;
    QTabWidget* PageControl1;
    // The histogram: one bar series (0).
    SeriesChart* Gistogram;
    QSpinBox* GCount;
    QCheckBox* Procent;
    QCheckBox* Markers;
    // The graph: series 0 the connecting line or the approximation, series 1 the measured points.
    SeriesChart* Hist;
    QCheckBox* HMarkers;
    QCheckBox* AproCheck;
    QRadioButton* RadioButtonFine;
    QRadioButton* RadioButtonLine;
    QRadioButton* RadioButtonSt;
    QRadioButton* RadioButtonSz;
    QLineEdit* EditMastSt;
    QComboBox* ComboBoxMst;
    QWidget* PanelConvert;
    QCheckBox* CheckBoxConvert;
    QComboBox* ComboBoxHard;
    QCheckBox* CheckBoxHVsrc;
    QTableView* DataTable;
    ResultsTableModel* DataModel;
    QLabel* DCount;
    QPushButton* DelData;
    QPushButton* ButtonGroop;
    QCheckBox* DetailsCheck;
    QTableView* StatTable;
    QStandardItemModel* StatModel;

    // "Создание отчёта": refused while the method shown has no measurements.
    void ReportButtonClick();
    // Empties the grids, the count, the mean, the graph values and the charts: the page then holds
    // nothing of the results of a file that is gone.
    void ShowNoResults();
    // The charts of a refresh: the histogram and, when it could be built, the graph; true then.
    bool DrawCharts(const ResultsView& view);
    void DrawHistogram(const std::vector<HistogramBin>& bins, const QString& hardnessCaption,
                       const QString& countCaption);
    void DrawGraph(uint32_t count, const std::vector<float>& values);
    void DrawGraphNow(uint32_t count, const std::vector<float>& values);
    void ShowStatistics(const ResultsView& view);
    void BuildHistogramPage(QWidget* page);
    void BuildGraphPage(QWidget* page);
    void BuildConvertBar(QWidget* results);

    void MarkersClick();
    void AproCheckClick();
    void EditMastStChange(const QString& text);
    void CheckBoxConvertClick();
    void ComboBoxHardChange(int index);
    void RefreshQuadratic();
    // Refreshes the method of the selected tool, Brinell included, while its panel is shown.
    void RefreshCurrentAny();
    // Keeps the database as an automatic archive before a deletion or a clearing; false (after
    // telling why) when it could not be kept, and then nothing is deleted.
    bool KeepAutoArchive(IndenterKind kind);

    // Kept between refreshes: a large database is read into the same memory.
    QByteArray readBuffer_;
    QString appFolder_;
    Prompter& prompter_;
    FileChooser& fileChooser_;
    int toolMode_ = -1;
};
