#include "datapage.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include "appfolder.h"
#include "database.h"
#include "numberformat.h"
#include "prompter.h"
#include "resultsmodel.h"

namespace {

QToolButton* MakeToolButton(QToolBar* bar, const QString& name, const QString& icon,
                            const QString& hint) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(30, 30));
    button->setFixedSize(37, 36);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    bar->addWidget(button);
    return button;
}

QChartView* MakeChartView(QWidget* parent, const QString& name) {
    auto* chart = new QChart();
    chart->legend()->hide();
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

}  // namespace

DataPage::DataPage(const QString& appFolder, Prompter& prompter, FileChooser& fileChooser,
                   QWidget* parent)
    : QWidget(parent), appFolder_(appFolder), prompter_(prompter), fileChooser_(fileChooser) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout();
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(30, 30));
    ReportButton = MakeToolButton(bar, "ReportButton", ":/icons/report.svg", "Создание отчёта");
    LoadButton = MakeToolButton(bar, "LoadButton", ":/icons/archive-open.svg", "Открыть архив");
    SaveButton = MakeToolButton(bar, "SaveButton", ":/icons/archive-save.svg", "Сохранить в архив");
    ClearButton =
        MakeToolButton(bar, "ClearButton", ":/icons/database-clear.svg", "Очистка текущей базы");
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
    modeLayout->addWidget(DataSplitter);

    PageControl1 = new QTabWidget(DataSplitter);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setMinimumWidth(620);

    auto* histogramPage = new QWidget();
    auto* histogramLayout = new QVBoxLayout(histogramPage);
    Gistogram = MakeChartView(histogramPage, "Gistogram");
    histogramLayout->addWidget(Gistogram, 1);
    auto* histogramControls = new QHBoxLayout();
    histogramControls->addWidget(new QLabel(QStringLiteral("Количество"), histogramPage));
    GCount = new QSpinBox(histogramPage);
    GCount->setRange(2, 20);
    GCount->setValue(5);
    histogramControls->addWidget(GCount);
    Procent = new QCheckBox(QStringLiteral("Проценты"), histogramPage);
    Markers = new QCheckBox(QStringLiteral("Маркеры"), histogramPage);
    histogramControls->addWidget(Procent);
    histogramControls->addWidget(Markers);
    histogramControls->addStretch(1);
    histogramLayout->addLayout(histogramControls);
    PageControl1->addTab(histogramPage, QStringLiteral("Гистограмма"));

    auto* graphPage = new QWidget();
    auto* graphLayout = new QVBoxLayout(graphPage);
    Hist = MakeChartView(graphPage, "Hist");
    HistLine = new QLineSeries(Hist->chart());
    HistLine->setColor(Qt::red);
    HistPoints = new QScatterSeries(Hist->chart());
    HistPoints->setColor(Qt::green);
    Hist->chart()->addSeries(HistLine);
    Hist->chart()->addSeries(HistPoints);
    HistAxisX = new QValueAxis(Hist->chart());
    HistAxisY = new QValueAxis(Hist->chart());
    HistAxisY->setMinorTickCount(4);
    Hist->chart()->addAxis(HistAxisX, Qt::AlignBottom);
    Hist->chart()->addAxis(HistAxisY, Qt::AlignLeft);
    for (QAbstractSeries* series : Hist->chart()->series()) {
        series->attachAxis(HistAxisX);
        series->attachAxis(HistAxisY);
    }
    graphLayout->addWidget(Hist, 1);
    auto* graphControls = new QHBoxLayout();
    HMarkers = new QCheckBox(QStringLiteral("Маркеры"), graphPage);
    graphControls->addWidget(HMarkers);
    graphControls->addStretch(1);
    graphLayout->addLayout(graphControls);
    PageControl1->addTab(graphPage, QStringLiteral("График"));
    connect(HMarkers, &QCheckBox::toggled, this, &DataPage::HMarkersClick);

    auto* results = new QWidget(DataSplitter);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    PanelConvert = new QWidget(results);
    PanelConvert->setObjectName("PanelConvert");
    auto* convertBar = new QHBoxLayout(PanelConvert);
    convertBar->setContentsMargins(0, 0, 0, 0);
    CheckBoxConvert = new QCheckBox(QStringLiteral("Конвертация"), PanelConvert);
    ComboBoxHard = new QComboBox(PanelConvert);
    ComboBoxHard->setObjectName("ComboBoxHard");
    CheckBoxHVsrc = new QCheckBox(QStringLiteral("Исходные значения"), PanelConvert);
    convertBar->addWidget(CheckBoxConvert);
    convertBar->addWidget(ComboBoxHard, 1);
    convertBar->addWidget(CheckBoxHVsrc);
    resultsLayout->addWidget(PanelConvert);

    DataTable = new QTableView(results);
    DataTable->setObjectName("DataTable");
    DataModel = new ResultsTableModel(DataTable);
    DataTable->setModel(DataModel);
    DataTable->verticalHeader()->hide();
    DataTable->horizontalHeader()->setDefaultSectionSize(68);
    DataTable->setSelectionBehavior(QAbstractItemView::SelectRows);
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
    countBar->addStretch(1);
    DelData = new QPushButton(QIcon(":/icons/delete.svg"), QStringLiteral("Удалить"), results);
    ButtonGroop = new QPushButton(QIcon(":/icons/group.svg"), QStringLiteral("Группа"), results);
    countBar->addWidget(DelData);
    countBar->addWidget(ButtonGroop);
    resultsLayout->addLayout(countBar);

    StatTable = new QTableView(results);
    StatTable->setObjectName("StatTable");
    StatModel = new QStandardItemModel(0, 5, StatTable);
    StatModel->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Среднее"),
                                          QStringLiteral("Откл"), QStringLiteral("Мин"),
                                          QStringLiteral("Макс")});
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

    connect(DelData, &QPushButton::clicked, this, &DataPage::DelDataClick);
    connect(ClearButton, &QToolButton::clicked, this, &DataPage::ClearButtonClick);
}

void DataPage::RefreshResults(IndenterKind kind, const QString& databasePath) {
    GraphValues.clear();
    GraphCount = 0;
    if (!ReadDatabaseInto(databasePath, readBuffer_)) {
        DataMode->hide();
        return;
    }
    const Conversion conversion =
        kind == IndenterKind::Quadratic && ConversionSource ? ConversionSource() : Conversion{};
    ResultsView view = BuildResults(kind, readBuffer_, conversion);
    if (kind == IndenterKind::Quadratic) TitleData->setText(view.title);
    PanelConvert->setVisible(view.showConvertBar);
    DCount->setText(QString::number(view.count));
    const QList<int> widths = view.widths;
    DataModel->SetResults(view);
    // The widths are those of the original small system font: never narrower than the header and
    // a four-digit value need in the font in use.
    const QFontMetrics metrics(DataTable->font());
    const int numberWidth = metrics.horizontalAdvance(QStringLiteral("0000,0")) + 12;
    for (int c = 0; c < widths.size(); ++c) {
        const int headerWidth = metrics.horizontalAdvance(DataModel->headerData(c, Qt::Horizontal,
                                                                                Qt::DisplayRole)
                                                               .toString()) + 14;
        DataTable->setColumnWidth(c, std::max({widths[c], headerWidth, c > 0 ? numberWidth : 0}));
    }
    ShowStatistics(view);
    MeanHardness = view.meanHardness;
    GraphValues = std::move(view.graphValues);
    if (DrawCharts(view)) {
        HardnessCaption = view.hardnessCaption;
        GraphCount = static_cast<uint32_t>(view.count);
    }
    DataMode->show();
}

void DataPage::ShowStatistics(const ResultsView& view) {
    StatModel->setRowCount(0);
    StatModel->setRowCount(static_cast<int>(view.statLabels.size()));
    for (int row = 0; row < view.statLabels.size(); ++row) {
        StatModel->setItem(row, 0, new QStandardItem(view.statLabels[row]));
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

bool DataPage::DrawCharts(const ResultsView&) { return false; }

void DataPage::LoadConversionTables(const QString&) {}

void DataPage::RefreshCurrent() {
    IndenterKind kind;
    if (!IndenterOfToolMode(toolMode_, kind) || kind == IndenterKind::Brinell) return;
    RefreshResults(kind, AppFile(appFolder_, DatabaseName(kind)));
}

void DataPage::DelDataClick() {
    IndenterKind kind;
    if (!IndenterOfToolMode(toolMode_, kind)) return;
    int top = DataTable->currentIndex().row();
    int bottom = top;
    const QModelIndexList rows = DataTable->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        top = bottom = rows.first().row();
        for (const QModelIndex& index : rows) {
            top = std::min(top, index.row());
            bottom = std::max(bottom, index.row());
        }
    }
    if (top < 0) return;
    const DeleteResult result = DeleteMeasurements(appFolder_, kind, top, bottom);
    switch (result.outcome) {
        case DeleteOutcome::NoDatabase:
        case DeleteOutcome::MoveFailed:
            return;
        case DeleteOutcome::Failed:
        case DeleteOutcome::FailedKept:
            prompter_.Error(QStringLiteral("Не удалось удалить измерения:\n") + result.error);
            break;
        case DeleteOutcome::Deleted:
            break;
    }
    RefreshResults(kind, AppFile(appFolder_, DatabaseName(kind)));
}

void DataPage::ClearButtonClick() {
    IndenterKind kind;
    if (IndenterOfToolMode(toolMode_, kind) && !ClearDatabase(appFolder_, kind))
        prompter_.Error(QStringLiteral("Не удалось удалить файл:\n") +
                        QDir::toNativeSeparators(AppFile(appFolder_, DatabaseName(kind))));
    DataMode->hide();
}

void DataPage::ApplyWidthLimits(int windowWidth) {
    PageControl1->setMaximumWidth(std::max(PageControl1->minimumWidth(), windowWidth - 370));
}

void DataPage::SetGraphAxisTitles(const QString& bottom, const QString& left) {
    QFont font = HistAxisX->titleFont();
    font.setBold(true);
    HistAxisX->setTitleFont(font);
    HistAxisY->setTitleFont(font);
    HistAxisX->setTitleText(bottom);
    HistAxisY->setTitleText(left);
}

void DataPage::HMarkersClick() { HistPoints->setPointLabelsVisible(HMarkers->isChecked()); }
