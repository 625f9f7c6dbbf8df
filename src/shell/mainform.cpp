/*
 * Assembles the main window and passes work between its parts. The constructor builds the toolbar,
 * the measuring page and the helpers, then FormCreate reads the stored settings and starts the
 * laboratory link. A measurement goes from the page to RunMeasurement, which computes it, asks the
 * operator if need be and hands it to the recorder. The load and scale tables, ToolMode and
 * Particulars are state of the window that several of these paths read. The data and groups pages
 * are built on demand: code that needs one calls Data or Groups, code that merely updates one
 * checks its pointer.
 */
#include "mainform.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChartView>
#include <utility>

#include "aboutdlg.h"
#include "acquisitionwiring.h"
#include "addstrdialog.h"
#include "appfolder.h"
#include "ballchoice.h"
#include "datapage.h"
#include "filechooser.h"
#include "formgroop.h"
#include "groupspage.h"
#include "hardness.h"
#include "helpform.h"
#include "imagecanvas.h"
#include "imagefiles.h"
#include "kalibwin.h"
#include "kalkmastdialog.h"
#include "labwiring.h"
#include "mstdialog.h"
#include "particularsdialog.h"
#include "prompter.h"
#include "records.h"
#include "reportrunner.h"
#include "reportsources.h"
#include "resultsmodel.h"
#include "scanacquisition.h"
#include "serieschart.h"
#include "setdialog.h"
#include "setraportdialog.h"
#include "setscaleform.h"
#include "toolbarbutton.h"
#include "workingfolders.h"

TMainForm::TMainForm(const QString& appFolder, Services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    AppFolder = NormalizeAppFolder(appFolder);
    ImageFolder = AppFile(AppFolder, "Image");
    CaptureFilePath = AppFile(AppFolder, QStringLiteral("Image/Кадр.jpg"));
    ScanFilePath = AppFile(AppFolder, "Image/NewImage.jpg");

    setWindowTitle(QStringLiteral("VELMORA Sciviro Kelvane 2.3"));
    setMinimumSize(1100, 530);
    setWindowIcon(ToolBarIcon(QStringLiteral(":/icons/tool-square.png")));

    // The toolbar comes first, because BuildMeasurePage connects its buttons to the page and
    // PlaceAutoButtons then puts one of the page's buttons into it.
    BuildToolBar();
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    BuildMeasurePage();
    PlaceAutoButtons();
    // The data and groups pages are built the first time they are needed: their tab shown, a
    // report or a group asked for, or the window on screen and idle (see Data and Groups).
    for (QWidget** tab : {&dataTab_, &groupsTab_}) {
        *tab = new QWidget(PageControl);
        auto* layout = new QVBoxLayout(*tab);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    PageControl->addTab(dataTab_, QStringLiteral("Данные"));
    PageControl->addTab(groupsTab_, QStringLiteral("Группы"));
    PageControl->setCurrentIndex(0);
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl->widget(index) == dataTab_) Data();
        if (PageControl->widget(index) == groupsTab_) Groups();
    });
    setCentralWidget(PageControl);
    // Both helpers must exist before FormCreate, which binds the stage module through one and
    // starts the laboratory link through the other.
    Acquisition = std::make_unique<AcquisitionWiring>(*this, services_);
    // Particulars has not been read yet. The wiring keeps a reference to it, so events carry
    // whatever it holds when they are made, later edits included.
    Laboratory = std::make_unique<LabWiring>(*this, *statusBar(), AppFolder, Particulars,
                                             services_.prompter, services_.fileChooser);
    Recorder = std::make_unique<MeasurementRecorder>(AppFolder);
    Recorder->AddListener(
        [this](IndenterKind kind, const QByteArray& record, const JournalEntry& made) {
            Laboratory->MeasurementStored(kind, record, made);
        });
    Recorder->AddListener([this](IndenterKind kind, const QByteArray&, const JournalEntry&) {
        // A page not built yet reads the database when it is.
        if (dataPage_) dataPage_->RefreshResults(kind, AppFile(AppFolder, DatabaseName(kind)));
    });
    FormCreate();

    // MakeReport is handed this function to open the finished report; putting another function in
    // the member changes how reports are opened.
    OpenReport = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    Acquisition->Connect();
    InstallShortcuts();
}

TCupMaster& TMainForm::CaptureWindow() { return Acquisition->CaptureWindow(); }

// Built at the first call and kept for later ones. The window is the Qt parent, so it deletes the
// dialog. The other dialog getters work the same way.
THelpForm& TMainForm::HelpWindow() {
    if (!helpWindow_) helpWindow_ = new THelpForm(this);
    return *helpWindow_;
}

TAboutDlgH& TMainForm::AboutWindow() {
    if (!aboutWindow_) aboutWindow_ = new TAboutDlgH(this);
    return *aboutWindow_;
}

TAddStrDialog& TMainForm::AddLoadWindow() {
    if (!addLoadWindow_) addLoadWindow_ = new TAddStrDialog(services_.prompter, this);
    return *addLoadWindow_;
}

TSetDialog& TMainForm::SettingsWindow() {
    // The settings dialog is created last, so its pointer being set means that the three dialogs
    // under it exist too. Each one takes the one before it: the calculator goes to the calibration
    // window, that to the scales window, and that to the settings.
    if (settingsWindow_) return *settingsWindow_;
    scaleCalculator_ = new TKalkMastDialog(services_.prompter, this);
    calibrationWindow_ = new TKalibWin(*scaleCalculator_, this);
    scalesWindow_ =
        new TMstDialog(services_.prompter, services_.fileChooser, *calibrationWindow_, this);
    settingsWindow_ = new TSetDialog(AddLoadWindow(), *scalesWindow_, this);
    connect(settingsWindow_->LabButton, &QPushButton::clicked, this,
            [this] { Laboratory->EditSettings(); });
    return *settingsWindow_;
}

TSetScaleFormH& TMainForm::ScaleWindow() {
    if (!scaleWindow_) scaleWindow_ = new TSetScaleFormH(services_.prompter, this);
    return *scaleWindow_;
}

TFormGroop& TMainForm::GroupWindow() {
    if (!groupWindow_)
        groupWindow_ =
            new TFormGroop(Groops, AppFolder, services_.prompter, services_.fileChooser, this);
    return *groupWindow_;
}

TParticularsDialog& TMainForm::ParticularsWindow() {
    if (!particularsWindow_) particularsWindow_ = new TParticularsDialog(this);
    return *particularsWindow_;
}

TSetRaportDialog& TMainForm::ReportOptionsWindow() {
    if (!reportOptionsWindow_) reportOptionsWindow_ = new TSetRaportDialog(this);
    return *reportOptionsWindow_;
}

::DataPage& TMainForm::Data() {
    // The pointer is set before the rest of the set-up, so a nested call to Data returns the same
    // page instead of building a second one.
    if (dataPage_) return *dataPage_;
    dataPage_ = new ::DataPage(AppFolder, services_.prompter, services_.fileChooser, dataTab_);
    dataTab_->layout()->addWidget(dataPage_);
    dataPage_->show();  // at once, not when the layout gets round to it
    dataTab_->layout()->activate();
    connect(dataPage_, &DataPage::GroupRequested, this, &TMainForm::ButtonGroopClick);
    connect(dataPage_, &DataPage::ReportRequested, this, &TMainForm::ReportButtonClick);
    // Deletions and clearings go to the laboratory database as measurements do.
    connect(dataPage_, &DataPage::MeasurementsDeleted, this,
            [this](int kind, int first, int last, const QByteArray& deleted) {
                Laboratory->MeasurementsDeleted(IndenterKind(kind), first, last, deleted);
            });
    connect(dataPage_, &DataPage::DatabaseCleared, this, [this](int kind, int records) {
        Laboratory->DatabaseCleared(IndenterKind(kind), records);
    });
    // An opened archive switches the tool to its method.
    connect(dataPage_, &DataPage::ArchiveToolSelected, this, &TMainForm::SelectTool);
    // The selected load, scale and ball head an exported table.
    dataPage_->SetExportHeaderSource([this] {
        ExportHeader header;
        if (const std::optional<float> load = SelectedLoad(LoadTable)) header.loadKgf = *load;
        if (const ScaleEntry* scale = SelectedScale(ScaleTable)) {
            header.scaleName = scale->name;
            header.umPerPixel = scale->micrometresPerPixel;
        }
        header.ballMm = BallDiameterMm(MainToolBar->ComboBoxBr->currentIndex());
        header.particulars = Particulars;
        return header;
    });
    // The page may be built long after start-up, so it is brought up to the window's present state
    // here. SelectTool and FormResize pass over a page that does not exist, and the tool and width
    // they would have given it are applied now.
    dataPage_->ShowStart();
    dataPage_->LoadConversionTables(AppFile(AppFolder, "HardBase"));
    dataPage_->SelectTool(ToolMode);
    dataPage_->ApplyWidthLimits(width());
    return *dataPage_;
}

::GroupsPage& TMainForm::Groups() {
    if (groupsPage_) return *groupsPage_;
    groupsPage_ =
        new ::GroupsPage(Groops, AppFolder, services_.prompter, services_.fileChooser, groupsTab_);
    groupsTab_->layout()->addWidget(groupsPage_);
    groupsPage_->show();
    groupsTab_->layout()->activate();
    // Groups may have been added to Groops before this page existed, so it is filled as soon as it
    // is built.
    groupsPage_->ShowGroups();
    groupsPage_->ApplyWidthLimits(width());
    return *groupsPage_;
}

void TMainForm::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Once the window is on screen, the other pages are built while the operator looks at it.
    if (!pagesScheduled_) {
        // Paint events keep coming, so the flag is set before the timer starts and lets it start
        // just once. A page the operator opened during the delay is not built again, because Data
        // and Groups return the existing one.
        pagesScheduled_ = true;
        QTimer::singleShot(kPagesDelayMs, this, [this] {
            Data();
            Groups();
        });
    }
}

void TMainForm::InstallShortcuts() {
    MainToolBar->BindShortcuts(this);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [this] { HelpWindow().ShowHelp(); });
}

// Defined here, where AcquisitionWiring and LabWiring are complete types, as their smart pointers
// need in order to delete them.
TMainForm::~TMainForm() = default;

void TMainForm::BuildToolBar() {
    MainToolBar = new ::MainToolBar(this);
    addToolBar(MainToolBar);
    connect(MainToolBar, &::MainToolBar::ToolChosen, this, &TMainForm::SelectTool);
    connect(MainToolBar->MastList, &QComboBox::currentIndexChanged, this,
            &TMainForm::MastListChange);
    connect(MainToolBar->PList, &QComboBox::currentIndexChanged, this, &TMainForm::PListChange);
    connect(MainToolBar->About, &QToolButton::clicked, this, &TMainForm::AboutClick);
    connect(MainToolBar->SetLoading, &QToolButton::clicked, this, &TMainForm::SetLoadingClick);
    connect(MainToolBar->Particulars, &QToolButton::clicked, this, &TMainForm::ParticularsClick);
    connect(MainToolBar->Laboratory, &QToolButton::clicked, this,
            [this] { Laboratory->OpenSearch(); });
    // Closing this way passes through closeEvent, so the button writes the tables and releases the
    // stage module just as closing the window by its frame does.
    connect(MainToolBar->ExitBtn, &QToolButton::clicked, this, &QWidget::close);
}

void TMainForm::BuildMeasurePage() {
    const ::MeasurePage::Shared shared{ImagePathList, WorkBitmap,        Tools,     ImageFolder,
                                       RulerSettings, RulerSettingsPath, ScaleTable};
    ::MeasurePage::Services services{services_.prompter, services_.fileChooser,
                                     services_.chooseColour,
                                     [this](double& division, int32_t& unitIndex) {
                                         // The scale window is reached through this callback, so
                                         // it is not built until the page first asks for a scale.
                                         return ScaleWindow().Edit(division, unitIndex);
                                     }};
    MeasurePage = new ::MeasurePage(shared, std::move(services), *this, PageControl);
    // These are the page's own controls under shorter names, not copies. RunMeasurement and
    // MastListChange read the current row from ListImage.
    ListImage = MeasurePage->ListImage;
    ScrollBox = MeasurePage->ScrollBox;
    Image = MeasurePage->Image;
    Zoom = MeasurePage->Zoom;
    PageControl->addTab(MeasurePage, QStringLiteral("Измерение"));
    // Dragging the splitter changes the room for the image without resizing the window, so no
    // resizeEvent comes and the image has to be centred from here.
    connect(MeasurePage->MeasureSplitter, &QSplitter::splitterMoved, this,
            [this] { FormResize(); });
    connect(MainToolBar->AddButton, &QToolButton::clicked, MeasurePage,
            &::MeasurePage::AddButtonClick);
    connect(MainToolBar->RemButton, &QToolButton::clicked, MeasurePage,
            &::MeasurePage::RemButtonClick);
    connect(MainToolBar->RemAllButton, &QToolButton::clicked, MeasurePage,
            &::MeasurePage::RemAllButtonClick);
    connect(MeasurePage, &::MeasurePage::ImagesPresent, this, [this](bool any) {
        MainToolBar->RemButton->setEnabled(any);
        MainToolBar->RemAllButton->setEnabled(any);
    });
    connect(MeasurePage, &::MeasurePage::Measured, this, &TMainForm::RunMeasurement);
    connect(MeasurePage, &::MeasurePage::StatusText, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    connect(MeasurePage, &::MeasurePage::StatusCleared, this,
            [this] { statusBar()->clearMessage(); });
}

// Needs both the toolbar and the measuring page: the page owns the logic of the two buttons, but
// they are shown in the toolbar and the status bar.
void TMainForm::PlaceAutoButtons() {
    MainToolBar->InsertAfterTools(MeasurePage->AutoButton);
    statusBar()->addPermanentWidget(MeasurePage->AcceptAutoButton);
}

void TMainForm::SetProgress(int value) {
    // The progress service is optional; without it the start-up steps go unreported.
    if (services_.progress) services_.progress(value);
}

// Reads what earlier runs stored and brings the controls into line with it. The paths are set
// first, because the reads and writes below use them, and the laboratory link starts after the
// particulars are read, so that its events can carry them.
void TMainForm::FormCreate() {
    CreateWorkingFolders(AppFolder);
    SetProgress(25);

    LoadTablePath = AppFile(AppFolder, "Config/Strength.cfg");
    ScaleTablePath = AppFile(AppFolder, "Config/Scale.cfg");
    RulerSettingsPath = AppFile(AppFolder, "Config/Grid.data");
    SettingsPath = AppFile(AppFolder, "Config/Capture.cfg");

    ImagePathList.clear();

    TableFileRead loadsRead, scalesRead;
    LoadTable = ReadLoadTable(LoadTablePath, &loadsRead);
    ScaleTable = ReadScaleTable(ScaleTablePath, &scalesRead);
    // The selectors are filled from the sorted tables, so a position in a list is also the index
    // in its table. PListChange and MastListChange rely on this when they store the position as
    // selectedIndex.
    SortTables(LoadTable, ScaleTable);
    FillSelectors(*MainToolBar->PList, *MainToolBar->MastList, LoadTable, ScaleTable);
    // The flags must be set before WriteTables. A file that was unreadable or damaged is then left
    // as it is, now and at closing, until the operator accepts new settings in SetLoadingClick.
    keepLoadFile_ = ReportTableRead(LoadTablePath, loadsRead, true);
    keepScaleFile_ = ReportTableRead(ScaleTablePath, scalesRead, false);
    WriteTables();

    MeasurePage->ReadRulerSettings();
    // The ball chosen last; each new choice is kept for the next run.
    FileStatus ballRead;
    // The position is set before the signal is connected, so restoring the choice does not write
    // the file. After a failed read the selector stands at position 0 and the file stays as it was
    // until another ball is chosen.
    MainToolBar->ComboBoxBr->setCurrentIndex(ReadBallPosition(AppFolder, &ballRead));
    if (!ballRead)
        services_.prompter.Error(FileFailureText(QStringLiteral("Не удалось прочитать файл"),
                                                 AppFile(AppFolder, BallChoiceName()), ballRead));
    connect(MainToolBar->ComboBoxBr, &QComboBox::currentIndexChanged, this, [this](int position) {
        if (const FileStatus written = WriteBallPosition(AppFolder, position); !written)
            services_.prompter.Error(FileFailureText(QStringLiteral("Не удалось записать файл"),
                                                     AppFile(AppFolder, BallChoiceName()),
                                                     written));
    });
    FileStatus particularsRead;
    Particulars = ReadParticulars(AppFolder, &particularsRead);
    if (!particularsRead)
        services_.prompter.Error(FileFailureText(QStringLiteral("Не удалось прочитать файл"),
                                                 AppFile(AppFolder, ParticularsName()),
                                                 particularsRead));

    Laboratory->Start();

    Acquisition->BindStage();
    SetProgress(40);
}

// Tells the operator what went wrong with a table file and returns true when the file must not be
// overwritten. The entries it lists come from LoadTable or ScaleTable, as `loads` says, so the
// tables must already hold what was read. An unreadable file is reported without a list.
bool TMainForm::ReportTableRead(const QString& path, const TableFileRead& read, bool loads) {
    if (read.presence == FilePresence::Unreadable) {
        services_.prompter.Error(FileFailureText(
            QStringLiteral("Не удалось прочитать файл настроек"), path, read.status));
        return true;
    }
    // A file that is simply not there and is not marked damaged also ends here, so WriteTables
    // goes on to create it.
    if (!read.damaged) return false;
    QStringList kept;
    if (loads) {
        for (int i = 0; i < LoadTable.count; ++i) kept << LoadItemText(LoadTable.loads[size_t(i)]);
    } else {
        for (int i = 0; i < ScaleTable.count; ++i)
            kept << ScaleLineText(ScaleTable.entries[size_t(i)]);
    }
    QString text =
        QStringLiteral("Файл настроек %1 повреждён.\n").arg(QDir::toNativeSeparators(path));
    text += kept.isEmpty() ? QStringLiteral("Из него ничего не удалось взять.")
                           : (loads ? QStringLiteral("Взяты нагрузки: ")
                                    : QStringLiteral("Взяты масштабы: ")) +
                                 kept.join(QStringLiteral("; "));
    text += QStringLiteral("\nФайл будет перезаписан только после изменения настроек.");
    services_.prompter.Show(QStringLiteral("ВНИМАНИЕ"), text, Prompter::Icon::Warning,
                            Prompter::Ok);
    return true;
}

// Tries both files even when the first one fails, and gathers the failures into one message. A
// file under a keep flag is passed over silently, since ReportTableRead has already told the
// operator about it.
void TMainForm::WriteTables() {
    QStringList failed;
    const auto note = [&failed](const QString& path, const FileStatus& st) {
        if (!st) failed << QDir::toNativeSeparators(path) + QStringLiteral(": ") + st.reason;
    };
    if (!keepLoadFile_) note(LoadTablePath, WriteLoadTable(LoadTablePath, LoadTable));
    if (!keepScaleFile_) note(ScaleTablePath, WriteScaleTable(ScaleTablePath, ScaleTable));
    if (!failed.isEmpty())
        services_.prompter.Error(QStringLiteral("Не удалось записать файл настроек:\n") +
                                 failed.join(QLatin1Char('\n')));
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // The measuring page sees the key first; a key it has used goes no further.
    if (MeasurePage->KeyPressed(event->key())) return;
    QMainWindow::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing is never refused: if the tables cannot be written, the operator is told and the
    // window closes all the same.
    FormClose();
    event->accept();
}

void TMainForm::FormClose() {
    WriteTables();
    ImagePathList.clear();
    // The stage module was bound with the window's handle, so it is released while the window
    // still exists.
    Acquisition->ReleaseStage();
    WorkBitmap = QImage();
}

// Toolbar clicks and opened archives both change the tool here. ToolMode is stored even when the
// data page is not built, and Data reads it later. ShowTool matters for the archive, where no
// toolbar button was pressed.
void TMainForm::SelectTool(int toolMode) {
    ToolMode = toolMode;
    MeasurePage->SetToolMode(toolMode);
    if (dataPage_) dataPage_->SelectTool(toolMode);
    MainToolBar->ShowTool(toolMode);
}

// Qt passes -1 when the list is emptied or has no selection, and that is stored as it is.
void TMainForm::PListChange(int index) { LoadTable.selectedIndex = index; }

void TMainForm::MastListChange(int index) {
    ScaleTable.selectedIndex = index;
    // The new index is stored first, so the picture is shown again under the new scale. With no
    // row selected currentRow is -1, which must not reach at().
    if (!ImagePathList.isEmpty() && ListImage->currentRow() >= 0)
        ShowImageFile(ImagePathList.at(ListImage->currentRow()));
}

void TMainForm::ShowImageFile(const QString& path) { MeasurePage->ShowImageFile(path); }

void TMainForm::AddImageFile(const QString& path) { MeasurePage->AddImageFile(path); }

// Computes the result, shows the box it may bring, and records it with the conditions it was made
// under. Nothing is recorded when the computation gives no measured value or the operator declines
// it.
void TMainForm::RunMeasurement(const Measurement& measurement) {
    const MeasureSettings settings{LoadTable, ScaleTable, MainToolBar->TestProc->isChecked(),
                                   MainToolBar->InformBtn->isChecked(),
                                   MainToolBar->ComboBoxBr->currentIndex()};
    const MeasureResult result = ComputeMeasurement(measurement, settings);
    // Both values are taken over before the question, so they stay even when the operator declines
    // the result. Where the computation gives none, the earlier value remains.
    if (result.currentLoad) CurrentLoad = *result.currentLoad;
    if (result.scaleFactor) ScaleFactor = *result.scaleFactor;
    bool keep = true;
    if (result.box) {
        const Prompter::Button answer = services_.prompter.Show(
            result.box->caption, result.box->text, result.box->icon, result.box->buttons);
        // A box with a Yes button is a question, and any answer but Yes drops the measurement. A
        // box with Ok alone has no Yes bit, so the left side is true and the measurement is kept
        // whatever was pressed.
        keep = !(result.box->buttons & Prompter::Yes) || answer == Prompter::Yes;
    }
    if (!result.measured || !keep) return;
    // How the measurement was made, for the method's journal.
    JournalEntry made;
    made.madeAt = QDateTime::currentDateTime();
    // The conditions the computation used (Brinell leaves CurrentLoad as it was).
    made.loadKgf = result.loadKgf.value_or(CurrentLoad);
    if (const ScaleEntry* scale = SelectedScale(ScaleTable)) made.scaleName = scale->name;
    made.umPerPixel = ScaleFactor;
    // Other methods use no ball, so their journal entries keep the default diameter.
    if (result.measured->kind == IndenterKind::Brinell)
        made.ballMm = BallDiameterMm(MainToolBar->ComboBoxBr->currentIndex());
    // Without a selected row, or with a row past the end of the path list, the measurement is
    // still recorded, but with no image name.
    if (const int row = ListImage->currentRow(); row >= 0 && row < ImagePathList.size())
        made.imageFile = ImagePathList.at(row);
    made.tool = JournalToolName(result.measured->kind, measurement.automatic);
    made.particulars = Particulars;
    const MeasurementRecorder::Outcome stored =
        Recorder->Record(result.measured->kind, EncodedRecord(*result.measured), made);
    // The two failures differ: if the record was not stored, the work ends here, while a journal
    // error afterwards is reported and the stored measurement stands.
    if (!stored.stored) {
        services_.prompter.Error(stored.error);
        return;
    }
    if (!stored.journalError.isEmpty()) services_.prompter.Error(stored.journalError);
}

void TMainForm::AboutClick() { AboutWindow().exec(); }

void TMainForm::ButtonGroopClick() {
    TFormGroop& editor = GroupWindow();
    editor.GroopName->setText(Groops.DefaultGroupName());
    // The editor and the page work on the same Groops, so an accepted group needs only to be
    // shown. If the page was not built before, this call builds it.
    if (editor.exec() == QDialog::Accepted) Groups().ShowGroups();
}

void TMainForm::ReportButtonClick() {
    if (ToolMode < kToolQuadratic) return;
    const std::optional<ReportOptions> options = ReportOptionsWindow().Ask();
    if (!options) return;
    // Data and Groups build their pages here if the operator has not opened them yet, because the
    // report takes part of its content from them.
    ReportSources sources =
        GatherReportSources(ToolMode, ScaleTable, LoadTable, MainToolBar->ComboBoxBr->currentText(),
                            MeasurePage->ImagesForReport(), Data(), Groups());
    sources.particulars = Particulars;
    // Only a report with a conclusion changes CurrentLoad, and RunMeasurement falls back on that
    // value when a result brings no load of its own.
    if (options->conclusion) CurrentLoad = sources.loadKgf;
    MakeReport(*options, sources, AppFile(AppFolder, "Temp"), services_.prompter, OpenReport, this);
}

void TMainForm::SetLoadingClick() {
    if (!SettingsWindow().Edit(LoadTable, ScaleTable)) return;
    // Edited entries may be out of order, so the tables are sorted and the lists refilled
    // together, which keeps list positions equal to table indexes.
    SortTables(LoadTable, ScaleTable);
    FillSelectors(*MainToolBar->PList, *MainToolBar->MastList, LoadTable, ScaleTable);
    // The operator has accepted these tables, so files kept back at start-up may now be
    // overwritten. The flags must be cleared before WriteTables, or it would pass over those
    // files.
    keepLoadFile_ = keepScaleFile_ = false;
    WriteTables();
}

void TMainForm::ParticularsClick() {
    const std::optional<TestParticulars> edited = ParticularsWindow().Edit(Particulars);
    if (!edited) return;
    // The new particulars take effect before they are written, so a failed write costs only the
    // stored copy and this run goes on with the edited ones.
    Particulars = *edited;
    if (const FileStatus written = WriteParticulars(AppFolder, Particulars); !written)
        services_.prompter.Error(FileFailureText(QStringLiteral("Не удалось записать файл"),
                                                 AppFile(AppFolder, ParticularsName()), written));
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Runs after a window resize and a splitter move. Pages not built yet are passed over, as Data and
// Groups apply the width limits themselves when they build them.
void TMainForm::FormResize() {
    MeasurePage->CentreImage();
    if (groupsPage_) groupsPage_->ApplyWidthLimits(width());
    if (dataPage_) dataPage_->ApplyWidthLimits(width());
}
