/*
 * Builds the data page and keeps its table, statistics and charts in step with the database file
 * of the current method. RefreshResults is the hub: it reads the file, has the bytes turned into a
 * ResultsView and fills the widgets from that view; deleting, loading an archive and changing the
 * conversion end there. toolMode_ decides which file most handlers work on. GraphValues and
 * GraphCount outlive the refresh, because the graph can be redrawn from them without reading the
 * file and may be drawn later, once it becomes visible.
 */
#include "datapage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>

#include "appfolder.h"
#include "archive.h"
#include "chartmath.h"
#include "database.h"
#include "filechooser.h"
#include "filestore.h"
#include "gridcopy.h"
#include "journal.h"
#include "numberformat.h"
#include "prompter.h"
#include "resultsmodel.h"
#include "serieschart.h"
#include "toolbarbutton.h"
#include "toolmode.h"

namespace {

// Captions of the title for the methods whose caption does not come from the refresh.
QString TitleForTool(int toolMode) {
    // The quadratic method has no case here, since RefreshResults takes its title from the view.
    // Modes that are not listed get an empty title.
    switch (toolMode) {
        case kToolTriangular:
            return QStringLiteral(
                "Трёхгранная пирамида с основанием в виде правильного треугольника");
        case kToolRhombic:
            return QStringLiteral("Четырёхгранная пирамида с ромбическим основанием");
        case kToolBiCylindric:
            return QStringLiteral("Бицилиндрический наконечник");
        case kToolBrinell:
            return QStringLiteral("Твердость по Бринеллю");
        default:
            return QString();
    }
}

// Series of the charts.
constexpr int kBars = 0;
// These numbers follow the order of the AddSeries calls in BuildGraphPage, line first and points
// second; changing one order without the other sends the curve to the wrong series.
constexpr int kGraphLine = 0;
constexpr int kGraphPoints = 1;

// Axis texts of both charts: Arial 16 pt, titles in bold.
void StyleAxes(SeriesChart& chart) { chart.SetAxisFonts(QFont(QStringLiteral("Arial"), 16), true); }

// Converts computed points to the chart's form. Labels are filled when at least one point has a
// label, and then one entry per point, blanks included, so label i belongs to point i. A series
// without labels gets an empty list, which HMarkersClick relies on to see that a redraw is needed.
SeriesChart::SeriesPoints SeriesOf(int series, const std::vector<GraphPoint>& points, QRgb color) {
    SeriesChart::SeriesPoints filled{series, {}, {}, QColor(color)};
    // Sized once and filled through a raw pointer, which spares a long curve the growth and
    // sharing checks of append; the loop below has to write exactly points.size() entries.
    filled.points.resize(static_cast<qsizetype>(points.size()));
    QPointF* to = filled.points.data();
    bool labelled = false;
    for (const GraphPoint& p : points) {
        *to++ = QPointF(p.x, p.y);
        labelled = labelled || !p.label.isEmpty();
    }
    if (labelled) {
        filled.labels.reserve(static_cast<qsizetype>(points.size()));
        for (const GraphPoint& p : points) filled.labels.append(p.label);
    }
    return filled;
}

}  // namespace

// Creates the widgets from top to bottom, then sets the default folders and the conversion source,
// and connects the page-wide signals last. The three Build functions give their controls their
// initial values before connecting them, so no refresh runs while DataTable or StatTable does not
// exist yet.
DataPage::DataPage(const QString& appFolder, Prompter& prompter, FileChooser& fileChooser,
                   QWidget* parent)
    : QWidget(parent), appFolder_(appFolder), prompter_(prompter), fileChooser_(fileChooser) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout();
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(30, 30));
    ReportButton = AddToolBarButton(bar, "ReportButton", ":/icons/report.png", "Создание отчёта");
    LoadButton = AddToolBarButton(bar, "LoadButton", ":/icons/archive-open.png", "Открыть архив");
    SaveButton =
        AddToolBarButton(bar, "SaveButton", ":/icons/archive-save.png", "Сохранить в архив");
    ClearButton =
        AddToolBarButton(bar, "ClearButton", ":/icons/database-clear.png", "Очистка текущей базы");
    ExportButton =
        AddToolBarButton(bar, "ExportButton", ":/icons/export-csv.png", "Экспорт в CSV…");
    top->addWidget(bar);
    TitleData = new QLabel(this);
    TitleData->setObjectName("TitleData");
    QFont titleFont(QStringLiteral("Arial"), 14, QFont::Bold);
    TitleData->setFont(titleFont);
    TitleData->setAlignment(Qt::AlignCenter);
    top->addWidget(TitleData, 1);
    layout->addLayout(top);

    DataMode = new QWidget(this);
    DataMode->setObjectName("DataMode");
    auto* modeLayout = new QHBoxLayout(DataMode);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    DataSplitter = new QSplitter(Qt::Horizontal, DataMode);
    DataSplitter->setObjectName("DataSplitter");
    modeLayout->addWidget(DataSplitter);

    PageControl1 = new QTabWidget(DataSplitter);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setMinimumWidth(620);

    auto* histogramPage = new QWidget();
    BuildHistogramPage(histogramPage);
    PageControl1->addTab(histogramPage, QStringLiteral("Гистограмма"));
    auto* graphPage = new QWidget();
    BuildGraphPage(graphPage);
    PageControl1->addTab(graphPage, QStringLiteral("График"));

    auto* results = new QWidget(DataSplitter);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    // PanelConvert is created inside this call, so it has to come before the layout takes the
    // panel.
    BuildConvertBar(results);
    resultsLayout->addWidget(PanelConvert);

    DataTable = new QTableView(results);
    DataTable->setObjectName("DataTable");
    DataModel = new ResultsTableModel(DataTable);
    DataTable->setModel(DataModel);
    DataTable->verticalHeader()->hide();
    DataTable->horizontalHeader()->setDefaultSectionSize(68);
    DataTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // DelDataClick deletes the whole span from the topmost to the lowest selected row. A
    // contiguous selection guarantees that no unselected row lies inside that span.
    DataTable->setSelectionMode(QAbstractItemView::ContiguousSelection);
    DataTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataTable->setColumnWidth(0, 75);
    DataTable->verticalHeader()->setDefaultSectionSize(DataTable->fontMetrics().height() + 6);
    resultsLayout->addWidget(DataTable, 1);

    auto* countBar = new QHBoxLayout();
    countBar->addWidget(new QLabel(QStringLiteral("Всего измерений"), results));
    DCount = new QLabel(results);
    DCount->setObjectName("DCount");
    countBar->addWidget(DCount);
    countBar->addSpacing(12);
    DetailsCheck = new QCheckBox(QStringLiteral("Подробно"), results);
    DetailsCheck->setObjectName("DetailsCheck");
    DetailsCheck->setToolTip(
        QStringLiteral("Когда, при какой нагрузке и шкале, по какому изображению"));
    countBar->addWidget(DetailsCheck);
    countBar->addStretch(1);
    DelData =
        new QPushButton(ToolBarIcon(":/icons/delete.png"), QStringLiteral("Удалить"), results);
    DelData->setObjectName("DelData");
    ButtonGroop =
        new QPushButton(ToolBarIcon(":/icons/group.png"), QStringLiteral("Группа"), results);
    ButtonGroop->setObjectName("ButtonGroop");
    countBar->addWidget(DelData);
    countBar->addWidget(ButtonGroop);
    resultsLayout->addLayout(countBar);

    StatTable = new QTableView(results);
    StatTable->setObjectName("StatTable");
    StatModel = new QStandardItemModel(0, 5, StatTable);
    StatModel->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Среднее"),
                                          QStringLiteral("Откл"), QStringLiteral("Мин"),
                                          QStringLiteral("Макс")});
    // By the formula in this tooltip, a sample deviation of 10 over 25 values shows as 10 / 5 = 2.
    // The CSV export adds the sample deviation itself as a further column.
    StatModel->horizontalHeaderItem(2)->setToolTip(
        QStringLiteral("стандартное отклонение среднего: СКО / √n"));
    StatTable->setModel(StatModel);
    StatTable->verticalHeader()->hide();
    StatTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatTable->setColumnWidth(0, 110);
    StatTable->verticalHeader()->setDefaultSectionSize(StatTable->fontMetrics().height() + 6);
    StatTable->setMaximumHeight(170);
    resultsLayout->addWidget(StatTable);

    layout->addWidget(DataMode, 1);
    layout->addStretch(0);

    ArchiveFolder = AppFile(appFolder_, "Archives");
    ExportFolder = ArchiveFolder;
    // The default source reads the page's own conversion controls. RefreshResults and
    // ExportButtonClick both ask through this member, so replacing it changes the table and the
    // export together; an empty one means no conversion.
    ConversionSource = [this] { return CurrentConversion(); };

    connect(DelData, &QPushButton::clicked, this, &DataPage::DelDataClick);
    connect(ClearButton, &QToolButton::clicked, this, &DataPage::ClearButtonClick);
    connect(SaveButton, &QToolButton::clicked, this, &DataPage::SaveButtonClick);
    connect(LoadButton, &QToolButton::clicked, this, &DataPage::LoadButtonClick);
    connect(ExportButton, &QToolButton::clicked, this, &DataPage::ExportButtonClick);
    connect(DetailsCheck, &QCheckBox::clicked, this, &DataPage::DetailsCheckClick);
    connect(ButtonGroop, &QPushButton::clicked, this, &DataPage::GroupRequested);
    connect(ReportButton, &QToolButton::clicked, this, &DataPage::ReportButtonClick);

    // Delete anywhere on the page does what "Удалить" does; a text field being edited keeps it.
    auto* deleteKey =
        new QShortcut(QKeySequence::Delete, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // The hidden panel can still hold rows: clearing with the Brinell method hides DataMode
    // without emptying the table. The visibility test keeps the key from deleting rows that are
    // not in view.
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (DataMode->isVisible()) DelDataClick();
    });
    // Both grids use the same key, so the shortcut is bound to the focused widget alone; with a
    // wider context the two would be ambiguous and neither would fire normally.
    for (QTableView* grid : {DataTable, StatTable}) {
        auto* copyKey =
            new QShortcut(QKeySequence::Copy, grid, nullptr, nullptr, Qt::WidgetShortcut);
        connect(copyKey, &QShortcut::activated, this, [this, grid] { CopyCells(grid); });
    }
}

void DataPage::BuildHistogramPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    Gistogram = new SeriesChart(SeriesChart::PositionLabels::PointLabels, page);
    Gistogram->setObjectName("Gistogram");
    Gistogram->AddSeries(SeriesChart::SeriesKind::Bar, QColor(kChartGrey));
    StyleAxes(*Gistogram);
    layout->addWidget(Gistogram, 1);
    layout->addStretch(0);  // keeps the controls at the bottom while the chart is hidden

    auto* controls = new QHBoxLayout();
    controls->addWidget(new QLabel(QStringLiteral("Количество"), page));
    GCount = new QSpinBox(page);
    GCount->setObjectName("GCount");
    // The range keeps the bin count positive, so whether the charts appear depends on the values
    // and not on this setting.
    GCount->setRange(2, 20);
    GCount->setValue(5);
    controls->addWidget(GCount);
    Procent = new QCheckBox(QStringLiteral("Проценты"), page);
    Procent->setObjectName("Procent");
    Markers = new QCheckBox(QStringLiteral("Маркеры"), page);
    Markers->setObjectName("Markers");
    controls->addWidget(Procent);
    controls->addWidget(Markers);
    controls->addStretch(1);
    layout->addLayout(controls);

    connect(GCount, &QSpinBox::valueChanged, this, &DataPage::RefreshCurrent);
    connect(Procent, &QCheckBox::clicked, this, &DataPage::RefreshCurrent);
    connect(Markers, &QCheckBox::toggled, this, &DataPage::MarkersClick);
}

void DataPage::BuildGraphPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    Hist = new SeriesChart(SeriesChart::PositionLabels::Numbers, page);
    Hist->setObjectName("Hist");
    // These two colours hold until a curve arrives; DrawGraphNow passes grey for the line and red
    // for the points along with the data.
    Hist->AddSeries(SeriesChart::SeriesKind::Line, Qt::red, 2);
    Hist->AddSeries(SeriesChart::SeriesKind::Point, Qt::green);
    StyleAxes(*Hist);
    Hist->SetMinorTicks(4);
    layout->addWidget(Hist, 1);
    layout->addStretch(0);

    auto* approximation = new QHBoxLayout();
    HMarkers = new QCheckBox(QStringLiteral("Маркеры"), page);
    HMarkers->setObjectName("HMarkers");
    AproCheck = new QCheckBox(QStringLiteral("Аппроксимация"), page);
    AproCheck->setObjectName("AproCheck");
    AproCheck->setChecked(true);
    RadioButtonFine = new QRadioButton(QStringLiteral("Гладкая"), page);
    RadioButtonFine->setObjectName("RadioButtonFine");
    RadioButtonFine->setChecked(true);
    RadioButtonLine = new QRadioButton(QStringLiteral("Линейная"), page);
    RadioButtonLine->setObjectName("RadioButtonLine");
    // Radio buttons of one parent exclude each other by default. The two groups on this page keep
    // the curve choice apart from the position choice; without them choosing "Шаг" would uncheck
    // "Гладкая".
    auto* curveGroup = new QButtonGroup(page);
    curveGroup->addButton(RadioButtonFine);
    curveGroup->addButton(RadioButtonLine);
    approximation->addWidget(HMarkers);
    approximation->addSpacing(16);
    approximation->addWidget(AproCheck);
    approximation->addWidget(RadioButtonFine);
    approximation->addWidget(RadioButtonLine);
    approximation->addStretch(1);
    layout->addLayout(approximation);

    auto* position = new QHBoxLayout();
    RadioButtonSt = new QRadioButton(QStringLiteral("Шаг"), page);
    RadioButtonSt->setObjectName("RadioButtonSt");
    RadioButtonSt->setChecked(true);
    RadioButtonSz = new QRadioButton(QStringLiteral("Растояние"), page);
    RadioButtonSz->setObjectName("RadioButtonSz");
    auto* positionGroup = new QButtonGroup(page);
    positionGroup->addButton(RadioButtonSt);
    positionGroup->addButton(RadioButtonSz);
    EditMastSt = new QLineEdit(QStringLiteral("100"), page);
    EditMastSt->setObjectName("EditMastSt");
    EditMastSt->setMaximumWidth(80);
    ComboBoxMst = new QComboBox(page);
    ComboBoxMst->setObjectName("ComboBoxMst");
    ComboBoxMst->addItems({QStringLiteral("мкм"), QStringLiteral("мм")});
    ComboBoxMst->setCurrentIndex(0);
    position->addWidget(RadioButtonSt);
    position->addWidget(RadioButtonSz);
    position->addWidget(EditMastSt);
    position->addWidget(ComboBoxMst);
    position->addStretch(1);
    layout->addLayout(position);

    connect(HMarkers, &QCheckBox::toggled, this, &DataPage::HMarkersClick);
    connect(AproCheck, &QCheckBox::clicked, this, &DataPage::AproCheckClick);
    // clicked comes once per choice, whereas toggled would also fire for the button that loses its
    // mark and redraw the graph twice.
    for (QRadioButton* choice : {RadioButtonFine, RadioButtonLine, RadioButtonSt, RadioButtonSz})
        connect(choice, &QRadioButton::clicked, this, &DataPage::RedrawGraph);
    // Enter confirms the step; every other edit redraws as it is typed.
    connect(EditMastSt, &QLineEdit::returnPressed, this, &DataPage::RedrawGraph);
    // textChanged fires for changes made by code as well as by typing, so setting this text from
    // elsewhere also redraws the graph.
    connect(EditMastSt, &QLineEdit::textChanged, this, &DataPage::EditMastStChange);
    connect(ComboBoxMst, &QComboBox::currentIndexChanged, this, &DataPage::RedrawGraph);
}

void DataPage::BuildConvertBar(QWidget* results) {
    PanelConvert = new QWidget(results);
    PanelConvert->setObjectName("PanelConvert");
    auto* bar = new QHBoxLayout(PanelConvert);
    bar->setContentsMargins(0, 0, 0, 0);
    CheckBoxConvert = new QCheckBox(QStringLiteral("Конвертация"), PanelConvert);
    CheckBoxConvert->setObjectName("CheckBoxConvert");
    ComboBoxHard = new QComboBox(PanelConvert);
    ComboBoxHard->setObjectName("ComboBoxHard");
    ComboBoxHard->setMaxVisibleItems(20);
    // The scale list and the source box start disabled to match the unchecked conversion box;
    // CheckBoxConvertClick keeps the three in step from then on.
    ComboBoxHard->setEnabled(false);
    CheckBoxHVsrc = new QCheckBox(QStringLiteral("Исходные значения"), PanelConvert);
    CheckBoxHVsrc->setObjectName("CheckBoxHVsrc");
    CheckBoxHVsrc->setChecked(true);
    CheckBoxHVsrc->setEnabled(false);
    bar->addWidget(CheckBoxConvert);
    bar->addWidget(ComboBoxHard, 1);
    bar->addWidget(CheckBoxHVsrc);

    connect(CheckBoxConvert, &QCheckBox::clicked, this, &DataPage::CheckBoxConvertClick);
    connect(ComboBoxHard, &QComboBox::currentIndexChanged, this, &DataPage::ComboBoxHardChange);
    connect(CheckBoxHVsrc, &QCheckBox::clicked, this, &DataPage::RefreshQuadratic);
}

// Reads the database, builds the view and passes it on to the table, the statistics and the
// charts. With no readable file the page is emptied and hidden instead. The caller has to pass a
// path that belongs to the kind, since the record layout follows from the kind and not from the
// file.
void DataPage::RefreshResults(IndenterKind kind, const QString& databasePath) {
    GraphValues.clear();
    // DrawCharts sets the count again only when it has a histogram to draw. When it has none, the
    // 0 stays, and a later redraw takes min(0, size) = 0 values.
    GraphCount = 0;
    if (!ReadDatabaseInto(databasePath, readBuffer_)) {
        ShowNoResults();
        // A method without measurements has no file; one that is there but cannot be read is told.
        FileStatus why;
        // why stays ok when the probe itself finds nothing wrong although the read failed; the
        // message then falls back to a general input/output error so that it still carries a
        // reason.
        if (ProbeFile(databasePath, &why) != FilePresence::NotFound)
            prompter_.Error(FileFailureText(QStringLiteral("Не удалось прочитать базу измерений"),
                                            databasePath, why.ok ? FileStatus::Failure(EIO) : why));
        return;
    }
    // Conversion applies to the quadratic method alone; other kinds get a default Conversion,
    // whatever the controls say.
    const Conversion conversion =
        kind == IndenterKind::Quadratic && ConversionSource ? ConversionSource() : Conversion{};
    ResultsView view = BuildResults(kind, readBuffer_, conversion);
    if (DetailsCheck->isChecked()) {
        // Read only while shown: a refresh without details costs what it did.
        JournalDetails details = DetailsOf(kind, ReadJournalMatch(appFolder_, kind, readBuffer_));
        view.detailHeaders = std::move(details.headers);
        view.details = std::move(details.rows);
    }
    // Other methods keep the title set by SelectTool or LoadButtonClick.
    if (kind == IndenterKind::Quadratic) TitleData->setText(view.title);
    PanelConvert->setVisible(view.showConvertBar);
    DCount->setText(QString::number(view.count));
    const QList<int> widths = view.widths;
    DataModel->SetResults(view);
    // The first record is the current row, so that "Удалить" without a selection deletes it.
    if (view.count > 0)
        DataTable->selectionModel()->setCurrentIndex(DataModel->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
    // The widths are those of the original small system font: never narrower than the header and
    // a four-digit value need in the font in use.
    const QFontMetrics metrics(DataTable->font());
    const int numberWidth = metrics.horizontalAdvance(QStringLiteral("0000,0")) + 12;
    for (int c = 0; c < widths.size(); ++c) {
        const int headerWidth =
            metrics.horizontalAdvance(
                DataModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
            14;
        // The widest need wins: a listed width of 40, a header needing 52 and a number needing 58
        // give 58. Column 0 leaves the number width out and would get 52.
        DataTable->setColumnWidth(c, std::max({widths[c], headerWidth, c > 0 ? numberWidth : 0}));
    }
    for (int c = DataModel->ResultColumnCount(); c < DataModel->columnCount(); ++c)
        DataTable->resizeColumnToContents(c);
    ShowStatistics(view);
    MeanHardness = view.meanHardness;
    // The values are moved out of the view, so view.graphValues must not be used after this line.
    // The move has to come before DrawCharts, which draws the graph from the member.
    GraphValues = std::move(view.graphValues);
    DrawCharts(view);
    // Shown last, with the new contents in place. As long as DataMode is hidden its charts count
    // as not visible, so DrawGraph has deferred the curve and showing the panel is what brings it
    // up.
    DataMode->show();
}

// Empties the widgets and also the members behind them. MeanHardness goes into the report part,
// the graph values feed redraws, and the table's row count of 0 is what makes ReportButtonClick
// refuse a report.
void DataPage::ShowNoResults() {
    DataMode->hide();
    ResultsView none;
    DataModel->SetResults(none);
    StatModel->setRowCount(0);
    DCount->setText(QStringLiteral("0"));
    MeanHardness = 0;
    GraphValues.clear();
    GraphCount = 0;
    Gistogram->Clear(kBars);
    Hist->Clear(kGraphLine);
    Hist->Clear(kGraphPoints);
}

void DataPage::ShowStatistics(const ResultsView& view) {
    // Going through 0 rows drops the old items; resizing alone would leave earlier numbers in rows
    // that have no statistics this time.
    StatModel->setRowCount(0);
    StatModel->setRowCount(static_cast<int>(view.statLabels.size()));
    for (int row = 0; row < view.statLabels.size(); ++row) {
        StatModel->setItem(row, 0, new QStandardItem(view.statLabels[row]));
        // A column without statistics keeps its label and leaves the four value cells blank.
        if (!view.stats[row]) continue;
        const ColumnStats& s = *view.stats[row];
        int column = 1;
        for (float value : {s.mean, s.deviation, s.minimum, s.maximum}) {
            auto* item = new QStandardItem(FormatNumber(value, -1));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StatModel->setItem(row, column++, item);
        }
    }
}

// Draws both charts for the view and returns whether there was something to draw. Three values of
// 500 pass the count test of BuildHistogram but give no bins, so both charts are hidden and the
// result is false.
bool DataPage::DrawCharts(const ResultsView& view) {
    const HistogramResult histogram =
        BuildHistogram(view.hardness, GCount->value(), Procent->isChecked());
    // Charts of values that give no histogram (all equal) are hidden rather than left showing an
    // earlier drawing, for every method.
    const bool shown = histogram.chartsVisible && histogram.bins.has_value();
    // Visibility is settled before drawing, because DrawGraph asks Hist whether it is visible to
    // choose between drawing now and deferring.
    Gistogram->setVisible(shown);
    Hist->setVisible(shown);
    if (!histogram.bins) return false;
    HardnessCaption = view.hardnessCaption;
    DrawHistogram(*histogram.bins, HardnessCaption, QStringLiteral("Количество"));
    GraphCount = static_cast<uint32_t>(view.count);
    DrawGraph(GraphCount, GraphValues);
    Hist->SetAxisTitle(Qt::Vertical, HardnessCaption);
    return true;
}

void DataPage::DrawHistogram(const std::vector<HistogramBin>& bins, const QString& hardnessCaption,
                             const QString& countCaption) {
    const HistogramChart chart =
        DescribeHistogram(bins, hardnessCaption, countCaption, Procent->isChecked());
    Gistogram->SetAxisTitle(Qt::Horizontal, chart.positionTitle);
    Gistogram->SetAxisVisible(Qt::Horizontal, true);
    Gistogram->SetAxisTitle(Qt::Vertical, chart.countTitle);
    // Counts are whole numbers and percentages need not be: 3 of 8 values are 37.5 %. The value
    // axis therefore follows the percentage box.
    Gistogram->SetWholeValues(!Procent->isChecked());
    QList<QPointF> bars;
    QStringList labels;
    bars.reserve(static_cast<qsizetype>(chart.bars.size()));
    labels.reserve(static_cast<qsizetype>(chart.bars.size()));
    for (const HistogramBar& bar : chart.bars) {
        bars.append(QPointF(bar.x, bar.y));
        labels.append(bar.label);
    }
    Gistogram->SetPoints(kBars, bars, labels, QColor(kChartGrey));
}

// Draws at once when the graph is visible and otherwise leaves the drawing to the chart, to be
// done when the curve is needed. A step that is not accepted is reported in both cases.
void DataPage::DrawGraph(uint32_t count, const std::vector<float>& values) {
    if (Hist->isVisible()) {
        DrawGraphNow(count, values);
        return;
    }
    // A hidden graph is drawn when it is shown (or looked at otherwise): a refresh on another
    // page or tab builds no curve. The step is checked, and the step and the axis title taken, now.
    GraphControls controls;
    controls.byStep = RadioButtonSt->isChecked();
    controls.stepText = EditMastSt->text();
    controls.unit = ComboBoxMst->currentText();
    // With no values ComputeGraph checks the step text and gives the step and the axis title
    // without computing a curve. The curve controls can therefore keep their defaults here.
    const GraphPlot head = ComputeGraph({}, controls);
    if (!head.stepAccepted) {
        prompter_.Error(head.error);
        return;
    }
    GraphStep = head.graphStep;
    Hist->SetAxisTitle(Qt::Horizontal, head.positionTitle);
    // The deferred call reads GraphCount and GraphValues when it runs, not the arguments of this
    // call, so it draws the results of the latest refresh. DrawGraphNow also reads the controls
    // afresh, which covers changes made in the meantime.
    Hist->DeferFill([this] { DrawGraphNow(GraphCount, GraphValues); });
}

// Collects the controls, has the curve computed and puts it on the chart. A rejected step ends the
// call before GraphStep, the axis title or the series are touched, so the earlier drawing stays.
void DataPage::DrawGraphNow(uint32_t count, const std::vector<float>& values) {
    GraphControls controls;
    controls.approximation = AproCheck->isChecked();
    controls.smooth = RadioButtonFine->isChecked();
    controls.byStep = RadioButtonSt->isChecked();
    controls.stepText = EditMastSt->text();
    controls.unit = ComboBoxMst->currentText();
    controls.labels = HMarkers->isChecked();
    // The plot's pixel width bounds a smooth curve: 1000 values give 999 * 10 + 1 = 9991 spline
    // points, while 600 columns with up to four points per column need at most 2400.
    controls.columns = Hist->PlotColumns();
    // The smaller of the two keeps the span inside the vector when the count and the values
    // differ.
    const size_t n = std::min<size_t>(count, values.size());
    const GraphPlot plot = ComputeGraph(std::span(values.data(), n), controls);
    if (!plot.stepAccepted) {
        prompter_.Error(plot.error);
        return;
    }
    GraphStep = plot.graphStep;
    Hist->SetAxisTitle(Qt::Horizontal, plot.positionTitle);
    // The step and the axis title are already taken over at this point; the points on the chart
    // remain.
    if (plot.curve == GraphCurve::Unchanged) return;
    // Both series in one go: the axes are fitted once.
    Hist->SetPoints({SeriesOf(kGraphLine, plot.line, kChartGrey),
                     SeriesOf(kGraphPoints, plot.points, kChartRed)});
}

// Redraws from the values of the last refresh, without reading the file. With no values it does
// nothing, so changing a control on an empty page raises no step error.
void DataPage::RedrawGraph() {
    if (!GraphValues.empty()) DrawGraph(GraphCount, GraphValues);
}

void DataPage::LoadConversionTables(const QString& folder) {
    Converter.ScanTables(folder);
    // Clearing and refilling the list would emit currentIndexChanged, and ComboBoxHardChange would
    // select a scale and refresh from a half-filled list. The blocker also silences the final
    // setCurrentIndex, so loading the tables triggers no refresh.
    const QSignalBlocker quiet(ComboBoxHard);
    ComboBoxHard->clear();
    ComboBoxHard->addItems(Converter.FillScaleList());
    ComboBoxHard->setCurrentIndex(0);
}

// Takes a snapshot of the conversion controls. The item index is captured by value, so the
// returned object keeps the scale chosen now even if the list changes later. Converter is reached
// through this, so the page has to outlive the object.
Conversion DataPage::CurrentConversion() const {
    Conversion conversion;
    conversion.enabled = CheckBoxConvert->isChecked();
    conversion.showSource = CheckBoxHVsrc->isChecked();
    conversion.scaleName = ComboBoxHard->currentText();
    const int item = ComboBoxHard->currentIndex();
    conversion.convert = [this, item](float hv, bool& inTable) {
        return Converter.ConvertValue(hv, item, inTable);
    };
    return conversion;
}

void DataPage::ShowStart() {
    DataMode->hide();
    SetGraphAxisTitles(QStringLiteral("Шаг"), QStringLiteral("Твёрдость"));
    // Called directly because the box has not been toggled yet, and the marks on the chart have to
    // match it.
    HMarkersClick();
    TitleData->clear();
    DataTable->setColumnWidth(0, 30);
}

// Switches the page to another method. The order matters: the panel is shown first, since
// RefreshResults may hide it again when the method has no database, and the title is set after the
// refresh. The range test relies on the method modes being consecutive numbers from kToolQuadratic
// to kToolBrinell.
void DataPage::SelectTool(int toolMode) {
    SetToolMode(toolMode);
    DataMode->setVisible(toolMode >= kToolQuadratic && toolMode <= kToolBrinell);
    IndenterKind kind;
    if (IndenterOfToolMode(toolMode, kind))
        RefreshResults(kind, AppFile(appFolder_, DatabaseName(kind)));
    if (toolMode != kToolQuadratic) TitleData->setText(TitleForTool(toolMode));
    ButtonGroop->setVisible(toolMode == kToolQuadratic);
}

// Hands over pointers to the live models and charts, not copies. The report therefore shows what
// they hold when it is made, and a refresh in between changes its contents.
DataReportPart DataPage::ReportPart() const {
    DataReportPart part;
    part.meanHardness = MeanHardness;
    part.convert = CheckBoxConvert->isChecked();
    part.convertIndex = ComboBoxHard->currentIndex();
    part.convertScaleName = ComboBoxHard->currentText();
    part.results = DataTable->model();
    part.resultColumns = DataModel->ResultColumnCount();
    part.statistics = StatTable->model();
    part.histogram = Gistogram;
    part.graph = Hist;
    return part;
}

// Refreshes the current method unless it is Brinell. RefreshCurrentAny is the variant that
// includes Brinell, but it requires the results panel to be visible.
void DataPage::RefreshCurrent() {
    IndenterKind kind;
    if (!IndenterOfToolMode(toolMode_, kind) || kind == IndenterKind::Brinell) return;
    RefreshResults(kind, AppFile(appFolder_, DatabaseName(kind)));
}

// Deletes the selected rows, or the current row when nothing is selected. The steps depend on each
// other: an automatic archive first, then a copy of the affected records for the signal, then the
// deletion, and the refresh at the end. Table row r has to be record r of the file, since the row
// numbers go to DeleteMeasurements as they are.
void DataPage::DelDataClick() {
    IndenterKind kind;
    if (!IndenterOfToolMode(toolMode_, kind)) return;
    int top = DataTable->currentIndex().row();
    int bottom = top;
    const QModelIndexList rows = DataTable->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        // Selected rows come in no guaranteed order, so the span is found by minimum and maximum:
        // rows 4, 2, 3 give top = 2 and bottom = 4.
        top = bottom = rows.first().row();
        for (const QModelIndex& index : rows) {
            top = std::min(top, index.row());
            bottom = std::max(bottom, index.row());
        }
    }
    // Without a current row the index is invalid and its row is -1.
    if (top < 0) return;
    if (!KeepAutoArchive(kind)) return;
    const int size = RecordSize(kind);
    // Read before the deletion, while the records are still in the file. With top = 2, bottom = 4
    // and records of 100 bytes, 500 bytes are read and mid(200) leaves the three deleted records.
    // If the read fails, the signal carries empty bytes and the deletion goes on.
    const QByteArray before =
        ReadFileHead(AppFile(appFolder_, DatabaseName(kind)), qint64(bottom + 1) * size)
            .value_or(QByteArray());
    const DeleteResult result = DeleteMeasurements(appFolder_, kind, top, bottom);
    switch (result.outcome) {
        case DeleteOutcome::NoDatabase:
            return;
        // The database is unchanged in this case, so the table needs no refresh. The two failures
        // below break instead, because the file was moved in the meantime and the table has to
        // show what is there now.
        case DeleteOutcome::MoveFailed:
            prompter_.Error(QStringLiteral("Не удалось удалить измерения:\n") + result.error);
            return;
        case DeleteOutcome::Failed:
        case DeleteOutcome::FailedKept:
            prompter_.Error(QStringLiteral("Не удалось удалить измерения:\n") + result.error);
            break;
        case DeleteOutcome::Deleted:
            if (!result.journalError.isEmpty()) prompter_.Error(result.journalError);
            // Row numbers in the signal count from 1, as a reader of the table would: top = 2 and
            // bottom = 4 are reported as 3 to 5.
            emit MeasurementsDeleted(int(kind), top + 1, bottom + 1,
                                     before.mid(qsizetype(top) * size));
            break;
    }
    RefreshResults(kind, AppFile(appFolder_, DatabaseName(kind)));
}

// Saves the database to an automatic archive before it is reduced. The message says that nothing
// was deleted, so a caller has to stop on false before it changes the file.
bool DataPage::KeepAutoArchive(IndenterKind kind) {
    const AutoArchiveResult kept = AutoArchive(appFolder_, kind, QDateTime::currentDateTime());
    if (kept.status) return true;
    prompter_.Error(
        QStringLiteral("Не удалось сохранить автоархив базы %1\n%2\nИзмерения не удалены.")
            .arg(QDir::toNativeSeparators(AppFile(appFolder_, DatabaseName(kind))),
                 kept.status.reason));
    return false;
}

void DataPage::ClearButtonClick() {
    IndenterKind kind;
    if (IndenterOfToolMode(toolMode_, kind)) {
        if (!KeepAutoArchive(kind)) return;
        // Counted before the file is removed, for the signal. The integer division drops a partial
        // record at the end, and a missing file has size 0 and counts as 0 records.
        const qint64 records =
            QFileInfo(AppFile(appFolder_, DatabaseName(kind))).size() / RecordSize(kind);
        if (!ClearDatabase(appFolder_, kind))
            prompter_.Error(QStringLiteral("Не удалось удалить файл:\n") +
                            QDir::toNativeSeparators(AppFile(appFolder_, DatabaseName(kind))));
        else {
            emit DatabaseCleared(int(kind), int(records));
            if (kind != IndenterKind::Brinell)  // the Brinell database is kept
                ShowNoResults();
        }
    }
    DataMode->hide();
}

void DataPage::ReportButtonClick() {
    IndenterKind kind;
    // The row test applies when the mode belongs to a method; in other modes the request goes out
    // without it.
    if (IndenterOfToolMode(toolMode_, kind) && DataModel->rowCount() == 0) {
        prompter_.Error(QStringLiteral("Нет измерений для отчёта"));
        return;
    }
    emit ReportRequested();
}

void DataPage::ApplyWidthLimits(int windowWidth) {
    // Leaves 370 pixels for the results but does not go below the tabs' own minimum of 620: a
    // window of 1200 gives 830, and one of 900 would give 530 and gets 620.
    PageControl1->setMaximumWidth(std::max(PageControl1->minimumWidth(), windowWidth - 370));
}

void DataPage::SetGraphAxisTitles(const QString& bottom, const QString& left) {
    Hist->SetAxisTitle(Qt::Horizontal, bottom);
    Hist->SetAxisTitle(Qt::Vertical, left);
}

void DataPage::MarkersClick() { Gistogram->SetMarksVisible(kBars, Markers->isChecked()); }

void DataPage::HMarkersClick() {
    // The points carry their labels only while the marks are shown.
    if (HMarkers->isChecked() && Hist->Labels(kGraphPoints).isEmpty()) RedrawGraph();
    Hist->SetMarksVisible(kGraphPoints, HMarkers->isChecked());
}

void DataPage::AproCheckClick() {
    // The two curve choices matter just while approximation is on. Disabling them keeps their
    // state, so the earlier choice is back when the box is checked again.
    RadioButtonFine->setEnabled(AproCheck->isChecked());
    RadioButtonLine->setEnabled(AproCheck->isChecked());
    RedrawGraph();
}

void DataPage::EditMastStChange(const QString& text) {
    // An empty text occurs while the step is being retyped. ComputeGraph would reject it with
    // "Растояние" chosen, and an error box would appear in the middle of the edit.
    if (!text.isEmpty()) RedrawGraph();
}

void DataPage::CheckBoxConvertClick() {
    ComboBoxHard->setEnabled(CheckBoxConvert->isChecked());
    CheckBoxHVsrc->setEnabled(CheckBoxConvert->isChecked());
    RefreshQuadratic();
}

// List item i belongs to TableList() entry i - 1, so the failure message for item 3 names the file
// at position 2. The refresh follows after a failure too, so the table reflects the converter's
// present state.
void DataPage::ComboBoxHardChange(int index) {
    if (!Converter.SelectScale(index) && index - 1 < Converter.TableList().size())
        prompter_.Error(QStringLiteral("Не удалось прочитать таблицу конвертации:\n") +
                        QDir::toNativeSeparators(Converter.TableList().at(index - 1)));
    RefreshQuadratic();
}

// Names the quadratic database directly instead of going through toolMode_, because its callers
// are the conversion controls, and conversion concerns that method alone.
void DataPage::RefreshQuadratic() {
    RefreshResults(IndenterKind::Quadratic,
                   AppFile(appFolder_, DatabaseName(IndenterKind::Quadratic)));
}

void DataPage::SaveButtonClick() {
    const ArchiveSession session{appFolder_, ArchiveFolder, ArchiveCounter, fileChooser_};
    const ArchiveResult result = ::SaveArchive(session, toolMode_, QDate::currentDate());
    // Outcomes other than Failed end without a message.
    if (result.outcome == ArchiveOutcome::Failed) prompter_.Error(result.message);
}

// Loads an archive and moves the page to the method it belongs to. Anything but Done returns
// before the mode changes, so the page keeps showing the method it had.
void DataPage::LoadButtonClick() {
    const ArchiveSession session{appFolder_, ArchiveFolder, ArchiveCounter, fileChooser_};
    const ArchiveResult result = ::LoadArchive(session);
    if (result.outcome == ArchiveOutcome::Failed) prompter_.Error(result.message);
    if (result.outcome != ArchiveOutcome::Done) return;
    if (!result.journalError.isEmpty()) prompter_.Error(result.journalError);
    // The cast relies on IndenterKind having the same numbers as the tool modes. The mode is set
    // before the signal, so a receiver that calls back into the page already finds the new method.
    toolMode_ = static_cast<int>(result.kind);
    emit ArchiveToolSelected(toolMode_);
    DataMode->show();
    RefreshResults(result.kind, AppFile(appFolder_, DatabaseName(result.kind)));
    // Set after the refresh, which writes its own title for the quadratic method and would
    // otherwise replace the one from the archive.
    TitleData->setText(result.title);
}

void DataPage::DetailsCheckClick() { RefreshCurrentAny(); }

// Unlike RefreshCurrent this includes Brinell. The visibility test matters because a successful
// RefreshResults shows DataMode and would bring back a panel that had been hidden.
void DataPage::RefreshCurrentAny() {
    IndenterKind kind;
    if (IndenterOfToolMode(toolMode_, kind) && DataMode->isVisible())
        RefreshResults(kind, AppFile(appFolder_, DatabaseName(kind)));
}

void DataPage::CopyCells(QTableView* grid) {
    QModelIndexList cells = grid->selectionModel()->selectedIndexes();
    // Without a selection the current cell is copied. When there is no text either, the clipboard
    // keeps what it had.
    if (cells.isEmpty() && grid->currentIndex().isValid()) cells << grid->currentIndex();
    const QString text = SelectionAsTsv(*grid->model(), cells);
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// Exports what the database file holds and not what the table shows: the file is read again after
// the dialog and the view is built anew with the present conversion. A method without a database
// returns before the dialog opens.
void DataPage::ExportButtonClick() {
    IndenterKind kind;
    if (!IndenterOfToolMode(toolMode_, kind)) return;
    const QString databasePath = AppFile(appFolder_, DatabaseName(kind));
    FileStatus why;
    // why is kept beyond this test, since the message for a failed read further down takes its
    // reason from it.
    if (ProbeFile(databasePath, &why) == FilePresence::NotFound) return;  // nothing to export
    const QString name =
        QStringLiteral("Результаты ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    FileDialogRequest request{kExportTitle, kExportFilter, QDir(ExportFolder).filePath(name), 1};
    const FileDialogResult chosen = fileChooser_.SaveFile(request);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    QString path = chosen.files.first();
    // The name may come back without the extension: "data" becomes "data.csv", while "data.CSV"
    // stays as it is.
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
    // Remembered before the export runs, so the next dialog starts in this folder even if reading
    // or writing fails.
    ExportFolder = QFileInfo(path).absolutePath();

    const std::optional<QByteArray> database = ReadDatabase(databasePath);
    if (!database) {
        prompter_.Error(FileFailureText(QStringLiteral("Не удалось прочитать базу измерений"),
                                        databasePath, why.ok ? FileStatus::Failure(EIO) : why));
        return;
    }
    const Conversion conversion =
        kind == IndenterKind::Quadratic && ConversionSource ? ConversionSource() : Conversion{};
    const ResultsView view = BuildResults(kind, *database, conversion);
    ExportHeader header = ExportHeaderSource ? ExportHeaderSource() : ExportHeader{};
    header.title = kind == IndenterKind::Quadratic ? view.title : TitleData->text();
    // The source may fill in a ball for another method; dropping it here keeps the ball line out
    // of exports that are not Brinell.
    if (kind != IndenterKind::Brinell) header.ballMm.reset();
    // With conversion off the name is emptied, although the list still has a current text;
    // ResultsCsv writes "нет" for an empty name.
    header.conversion = conversion.enabled ? conversion.scaleName : QString();
    header.exportedAt = QDateTime::currentDateTime();
    // The journal is matched against the same bytes the view was built from, so journal line and
    // result row r describe the same record.
    const QByteArray bytes =
        ResultsCsv(kind, view, ReadJournalMatch(appFolder_, kind, *database), header);
    if (const FileStatus st = WriteWholeFile(path, bytes); !st)
        prompter_.Error(FileFailureText(QStringLiteral("Не удалось записать файл"), path, st));
}
