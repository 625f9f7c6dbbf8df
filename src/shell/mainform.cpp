#include "mainform.h"

#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "aboutdlg.h"
#include "cupmaster.h"
#include "videoquality.h"
#include "formgroop.h"
#include "hardness.h"
#include "indentdetector.h"
#include "overlayreplay.h"
#include "ruler.h"
#include "setscaleform.h"
#include "addstrdialog.h"
#include "mstdialog.h"
#include "records.h"
#include "resultsmodel.h"
#include "setdialog.h"
#include "appfolder.h"
#include "datapage.h"
#include "filechooser.h"
#include "depthpanel.h"
#include "groupspage.h"
#include "imagecanvas.h"
#include "imagezoom.h"
#include "helpform.h"
#include <QShortcut>
#include "imagefiles.h"
#include "kalibwin.h"
#include "kalkmastdialog.h"
#include "prompter.h"
#include "scanacquisition.h"
#include "workingfolders.h"
#include "reportrunner.h"
#include "setraportdialog.h"
#include <QCheckBox>
#include <QDesktopServices>
#include "serieschart.h"
#include <QTableWidget>
#include <QtCharts/QChartView>

namespace {

const QString kSaveScanFilter = QStringLiteral("Bitmaps (*.bmp)|*.bmp|JPEG Image (*.jpg)|*.jpg");

struct ToolSpec {
    int mode;
    const char* name;
    const char* icon;
    const char* hint;
};

constexpr ToolSpec kTools[] = {
    {-1, "PointButton", ":/icons/tool-pointer.svg", "Указка"},
    {0, "LineButton", ":/icons/tool-line.svg", "Линейный промер"},
    {1, "HVButton", ":/icons/tool-square.svg", "Четырёхгранная пирамида с квадратным основанием"},
    {2, "HtrButton", ":/icons/tool-triangle.svg",
     "Трёхгранная пирамида с основанием в виде равностороннего треугольника"},
    {3, "HromButton", ":/icons/tool-rhombus.svg", "Четырёхгранная пирамида с ромбическим основанием"},
    {4, "HbclButton", ":/icons/tool-bicylinder.svg", "Бицилиндрический наконечник"},
    {5, "HBButton", ":/icons/tool-brinell.svg", "Твердость по Бринеллю"},
};

// Captions of the data page title for the methods whose caption does not come from the refresh.
QString TitleForTool(int toolMode) {
    switch (toolMode) {
        case 2: return QStringLiteral("Трёхгранная пирамида с основанием в виде правильного треугольника");
        case 3: return QStringLiteral("Четырёхгранная пирамида с ромбическим основанием");
        case 4: return QStringLiteral("Бицилиндрический наконечник");
        case 5: return QStringLiteral("Твердость по Бринеллю");
        default: return QString();
    }
}

QToolButton* AddToolButton(QToolBar* bar, const QString& name, const QString& icon,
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

QComboBox* AddSelector(QToolBar* bar, const QString& name, int width, const QString& hint) {
    auto* box = new QComboBox(bar);
    box->setObjectName(name);
    box->setFixedWidth(width);
    box->setMaxVisibleItems(30);
    box->setToolTip(hint);
    bar->addWidget(box);
    return box;
}

}  // namespace

namespace {

// Holds one child widget, centred with PlaceImage while it is smaller than the holder.
class CentringHolder : public QWidget {
  public:
    void SetChild(QWidget* child) { child_ = child; }
    void PlaceChild() {
        const ImagePlacement p = PlaceImage(child_->size(), size());
        child_->move(p.left, p.top);
    }

  protected:
    void resizeEvent(QResizeEvent*) override { PlaceChild(); }

  private:
    QWidget* child_ = nullptr;
};

}  // namespace

ImagePlacement PlaceImage(QSize image, QSize client) {
    ImagePlacement p;
    if (image.width() < client.width())
        p.left = (client.width() - image.width()) / 2;
    else
        p.horizontalScroll = (image.width() - client.width()) / 2;
    if (image.height() < client.height())
        p.top = (client.height() - image.height()) / 2;
    else
        p.verticalScroll = (image.height() - client.height()) / 2;
    return p;
}

TMainForm::TMainForm(const QString& appFolder, Services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    AppFolder = NormalizeAppFolder(appFolder);
    ImageFolder = AppFile(AppFolder, "Image");
    CaptureFilePath = AppFile(AppFolder, QStringLiteral("Image/Кадр.jpg"));
    ScanFilePath = AppFile(AppFolder, "Image/NewImage.jpg");

    setWindowTitle(QStringLiteral("VELMORA Sciviro Kelvane 2.3"));
    setMinimumSize(1100, 530);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tool-square.svg")));

    BuildToolBar();
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    BuildMeasurePage();
    BuildAutoMeasure();
    DataPage = new ::DataPage(AppFolder, services_.prompter, services_.fileChooser, PageControl);
    PageControl->addTab(DataPage, QStringLiteral("Данные"));
    GroupsPage = new ::GroupsPage(Groops, AppFolder, services_.prompter, services_.fileChooser,
                                  PageControl);
    PageControl->addTab(GroupsPage, QStringLiteral("Группы"));
    PageControl->setCurrentIndex(0);
    setCentralWidget(PageControl);
    FormCreate();

    // The other windows, each created once and reused.
    AddStrDialog = new TAddStrDialog(services_.prompter, this);
    KalkMastDialog = new TKalkMastDialog(services_.prompter, this);
    KalibWin = new TKalibWin(*KalkMastDialog, this);
    MstDialog = new TMstDialog(services_.prompter, services_.fileChooser, *KalibWin, this);
    SetDialog = new TSetDialog(*AddStrDialog, *MstDialog, this);
    AboutDlg = new TAboutDlgH(this);
    SetScaleForm = new TSetScaleFormH(services_.prompter, this);
    FormGroop = new TFormGroop(Groops, AppFolder, services_.prompter, services_.fileChooser, this);
    connect(DataPage->ButtonGroop, &QPushButton::clicked, this, &TMainForm::ButtonGroopClick);
    SetRaportDialog = new TSetRaportDialog(this);
    OpenReport = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    connect(DataPage->ReportButton, &QToolButton::clicked, this, &TMainForm::ReportButtonClick);
    Scanning = std::make_unique<ScanAcquisition>(this);
    connect(ScanerBnt, &QToolButton::clicked, this, &TMainForm::ScanerBntClick);
    connect(TwainSetupItem, &QAction::triggered, this, &TMainForm::TWAIN1Click);
    // An opened archive switches the tool to its method.
    connect(DataPage, &DataPage::ArchiveToolSelected, this, &TMainForm::SelectTool);
    // The selected load, scale and ball head an exported table.
    DataPage->ExportHeaderSource = [this] {
        ExportHeader header;
        if (const std::optional<float> load = SelectedLoad(LoadTable)) header.loadKgf = *load;
        if (const ScaleEntry* scale = SelectedScale(ScaleTable)) {
            header.scaleName = scale->name;
            header.umPerPixel = scale->micrometresPerPixel;
        }
        header.ballMm = BallDiameterMm(ComboBoxBr->currentIndex());
        return header;
    };
    // The capture window, then its picture controls (which apply the stored mirroring at once).
    CupMaster = new TCupMaster({services_.prompter, services_.fileChooser, services_.chooseColour},
                               services_.videoDevices ? services_.videoDevices() : EnumerateVideoDevices(),
                               this);
    FrmVideoQuality = new TfrmVideoQuality(*CupMaster->VideoGrabber1, AppFolder, services_.prompter, this);
    CupMaster->PictureControls = FrmVideoQuality;
    connect(VideoSource, &QToolButton::clicked, this, &TMainForm::VideoSourceClick);
    HelpForm = new THelpForm(this);
    InstallShortcuts();
}

void TMainForm::InstallShortcuts() {
    const auto bind = [this](QAbstractButton* button, const QKeySequence& keys) {
        connect(new QShortcut(keys, this), &QShortcut::activated, button, &QAbstractButton::click);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(button->toolTip(),
                                                         keys.toString(QKeySequence::NativeText)));
    };
    bind(AddButton, QKeySequence(Qt::CTRL | Qt::Key_O));
    bind(RemButton, QKeySequence(Qt::CTRL | Qt::Key_W));
    QToolButton* tools[] = {PointButton, LineButton, HVButton, HtrButton, HromButton, HbclButton, HBButton};
    for (int i = 0; i < int(std::size(tools)); ++i)
        bind(tools[i], QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, HelpForm,
            &THelpForm::ShowHelp);
}

void TMainForm::VideoSourceClick() {
    TCupMaster::Context context;
    context.settingsPath = SettingsPath;
    context.captureFilePath = CaptureFilePath;
    context.captureFileType = CaptureFileType;
    context.stageLibrary = &Stage.StageLibrary;
    context.stageReady = Stage.StageReady;
    context.addImageFile = [this](const QString& path) { AddImageFile(path); };
    CupMaster->Execute(context);
    CaptureFilePath = context.captureFilePath;
    CaptureFileType = context.captureFileType;
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildToolBar() {
    MainToolBar = addToolBar(QStringLiteral("Главная"));
    MainToolBar->setObjectName("MainToolBar");
    MainToolBar->setMovable(false);
    MainToolBar->setFixedHeight(45);
    MainToolBar->setIconSize(QSize(30, 30));

    VideoSource = AddToolButton(MainToolBar, "VideoSource", ":/icons/camera.svg", "Камера");
    ScanerBnt = AddToolButton(MainToolBar, "ScanerBnt", ":/icons/twain.svg", "TWAIN");
    ScanerBnt->setFixedSize(49, 36);
    PopupScan = new QMenu(ScanerBnt);
    TwainSetupItem = PopupScan->addAction(QStringLiteral("Настройка TWAIN"));
    SaveScanAsItem = PopupScan->addAction(QStringLiteral("Сохранить как..."));
    AutoNumberItem = PopupScan->addAction(QStringLiteral("Автонумерация"));
    AutoNumberItem->setCheckable(true);
    AutoNumberItem->setChecked(true);
    ScanerBnt->setMenu(PopupScan);
    ScanerBnt->setPopupMode(QToolButton::MenuButtonPopup);
    connect(SaveScanAsItem, &QAction::triggered, this, &TMainForm::SaveScanAsClick);
    connect(AutoNumberItem, &QAction::triggered, this, &TMainForm::AutoNumberClick);
    MainToolBar->addSeparator();

    AddButton = AddToolButton(MainToolBar, "AddButton", ":/icons/image-open.svg", "Открыть изображение");
    RemButton = AddToolButton(MainToolBar, "RemButton", ":/icons/image-close.svg", "Закрыть изображение");
    RemAllButton = AddToolButton(MainToolBar, "RemAllButton", ":/icons/image-close-all.svg",
                                 "Закрыть все изображения");
    connect(AddButton, &QToolButton::clicked, this, &TMainForm::AddButtonClick);
    connect(RemButton, &QToolButton::clicked, this, &TMainForm::RemButtonClick);
    connect(RemAllButton, &QToolButton::clicked, this, &TMainForm::RemAllButtonClick);
    MainToolBar->addSeparator();

    toolGroup_ = new QButtonGroup(this);
    toolGroup_->setExclusive(true);
    QToolButton** toolSlots[] = {&PointButton, &LineButton, &HVButton, &HtrButton,
                             &HromButton,  &HbclButton, &HBButton};
    for (size_t i = 0; i < std::size(kTools); ++i) {
        const ToolSpec& tool = kTools[i];
        QToolButton* button = AddToolButton(MainToolBar, tool.name, tool.icon, tool.hint);
        button->setCheckable(true);
        toolGroup_->addButton(button, tool.mode);
        *toolSlots[i] = button;
        const int mode = tool.mode;
        connect(button, &QToolButton::clicked, this, [this, mode] { SelectTool(mode); });
    }
    PointButton->setChecked(true);
    MainToolBar->addSeparator();

    TestProc = AddToolButton(MainToolBar, "TestProc", ":/icons/filter.svg", "Фильтрация измерений");
    TestProc->setCheckable(true);
    InformBtn = AddToolButton(MainToolBar, "InformBtn", ":/icons/info.svg",
                              "Информация о текущем измерении");
    InformBtn->setCheckable(true);
    InformBtn->setChecked(true);
    MainToolBar->addSeparator();

    MastList = AddSelector(MainToolBar, "MastList", 205, "Масштаб");
    PList = AddSelector(MainToolBar, "PList", 94, "Нагрузка");
    ComboBoxBr = AddSelector(MainToolBar, "ComboBoxBr", 60, "Нагрузка");
    ComboBoxBr->addItems({"10", "5", "2,5", "2", "1"});
    ComboBoxBr->setCurrentIndex(0);
    connect(MastList, &QComboBox::currentIndexChanged, this, &TMainForm::MastListChange);
    connect(PList, &QComboBox::currentIndexChanged, this, &TMainForm::PListChange);
    MainToolBar->addSeparator();

    SetLoading = AddToolButton(MainToolBar, "SetLoading", ":/icons/settings.svg", "Настройка");
    About = AddToolButton(MainToolBar, "About", ":/icons/about.svg", "О программе");
    ExitBtn = AddToolButton(MainToolBar, "ExitBtn", ":/icons/exit.svg", "Выход");
    connect(About, &QToolButton::clicked, this, &TMainForm::AboutClick);
    connect(SetLoading, &QToolButton::clicked, this, &TMainForm::SetLoadingClick);
    connect(ExitBtn, &QToolButton::clicked, this, &QWidget::close);

    // The ball selector is a toolbar widget: hiding it needs its toolbar action.
    for (QAction* action : MainToolBar->actions())
        if (MainToolBar->widgetForAction(action) == ComboBoxBr) ballAction_ = action;
    ballAction_->setVisible(false);
}

void TMainForm::BuildMeasurePage() {
    MeasureSplitter = new QSplitter(Qt::Horizontal, PageControl);
    MeasureSplitter->setObjectName("MeasureSplitter");
    MeasureSplitter->setHandleWidth(3);
    MeasureSplitter->setChildrenCollapsible(false);
    ListImage = new QListWidget(MeasureSplitter);
    ListImage->setObjectName("ListImage");
    ListImage->setMinimumWidth(150);
    // The scroll box sits under the zoom strip.
    auto* imagePane = new QWidget(MeasureSplitter);
    auto* paneLayout = new QVBoxLayout(imagePane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    ScrollBox = new QScrollArea(imagePane);
    paneLayout->addWidget(ScrollBox);
    ScrollBox->setObjectName("ScrollBox");
    // The picture sits on a holder as large as the picture or the visible area, whichever is
    // larger, which centres a smaller picture with PlaceImage.
    ScrollBox->setWidgetResizable(true);
    auto* holder = new CentringHolder();
    Image = new ImageCanvas(holder);
    Image->setObjectName("Image");
    holder->SetChild(Image);
    ScrollBox->setWidget(holder);
    Zoom = new ImageZoom(*ScrollBox, *Image, [this] { PlaceImageInHolder(); }, *this);
    paneLayout->insertWidget(0, Zoom->Bar);
    // Below 1:1 the marks and the rubber-band line are drawn again over the picture, so that
    // sampling never hides them.
    Image->SetViewPainter([this](QPainter& painter, const ZoomMapping& mapping) {
        if (mapping.Zoom() < 1.0) PaintOverlay(painter, mapping, Tools.LiveOverlay());
    });
    MeasureSplitter->setStretchFactor(1, 1);
    MeasureSplitter->setSizes({237, 1000});
    PageControl->addTab(MeasureSplitter, QStringLiteral("Измерение"));

    // A row made current by the keyboard or a click shows its image; a click on the row already
    // current shows it again.
    connect(ListImage, &QListWidget::currentRowChanged, this, [this](int row) {
        rowShownByChange_ = row;
        ListImageClick();
    });
    connect(ListImage, &QListWidget::itemClicked, this, [this] {
        if (std::exchange(rowShownByChange_, -1) != ListImage->currentRow()) ListImageClick();
    });
    connect(MeasureSplitter, &QSplitter::splitterMoved, this, [this] { FormResize(); });


    ScaleMenu = new QMenu(this);
    RulerModeGroup = new QActionGroup(ScaleMenu);
    RulerModeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    NoRulerItem = ScaleMenu->addAction(QStringLiteral("Нет метки"));
    SegmentItem = ScaleMenu->addAction(QStringLiteral("Отрезок"));
    CrossItem = ScaleMenu->addAction(QStringLiteral("Перекрестие"));
    GridItem = ScaleMenu->addAction(QStringLiteral("Сетка"));
    for (QAction* item : {NoRulerItem, SegmentItem, CrossItem, GridItem}) {
        item->setCheckable(true);
        RulerModeGroup->addAction(item);
    }
    ScaleMenu->addSeparator();
    RulerColorItem = ScaleMenu->addAction(QStringLiteral("Цвет шкалы"));
    DivisionItem = ScaleMenu->addAction(QStringLiteral("Цена деления"));
    Image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { ScaleMenu->popup(Image->mapToGlobal(at)); });
    const QList<QAction*> modeItems = {NoRulerItem, SegmentItem, CrossItem, GridItem};
    for (int mode = 0; mode < modeItems.size(); ++mode)
        connect(modeItems[mode], &QAction::triggered, this, [this, mode] { RulerModeClick(mode); });
    connect(RulerColorItem, &QAction::triggered, this, &TMainForm::RulerColorClick);
    connect(DivisionItem, &QAction::triggered, this, &TMainForm::DivisionClick);
    connect(Image, &ImageCanvas::MouseDown, this,
            [this](QPoint at, Qt::MouseButton button) { ImageMouseDown(at, button); });
    connect(Image, &ImageCanvas::MouseMove, this, [this](QPoint at) { ImageMouseMove(at); });
    connect(Image, &ImageCanvas::MouseUp, this,
            [this](QPoint at, Qt::MouseButton button) { ImageMouseUp(at, button); });
}

void TMainForm::SetProgress(int value) {
    if (services_.progress) services_.progress(value);
}

void TMainForm::FormCreate() {
    CreateWorkingFolders(AppFolder);
    SetProgress(25);

    LoadTablePath = AppFile(AppFolder, "Config/Strength.cfg");
    ScaleTablePath = AppFile(AppFolder, "Config/Scale.cfg");
    RulerSettingsPath = AppFile(AppFolder, "Config/Grid.data");
    SettingsPath = AppFile(AppFolder, "Config/Capture.cfg");

    ImagePathList.clear();
    DataPage->DataMode->hide();

    DataPage->SetGraphAxisTitles(QStringLiteral("Шаг"), QStringLiteral("Твёрдость"));
    DataPage->HMarkersClick();

    TableFileRead loadsRead, scalesRead;
    LoadTable = ReadLoadTable(LoadTablePath, &loadsRead);
    ScaleTable = ReadScaleTable(ScaleTablePath, &scalesRead);
    SortTables(LoadTable, ScaleTable);
    FillSelectors(*PList, *MastList, LoadTable, ScaleTable);
    keepLoadFile_ = ReportTableRead(LoadTablePath, loadsRead, true);
    keepScaleFile_ = ReportTableRead(ScaleTablePath, scalesRead, false);
    WriteTables();

    DataPage->TitleData->clear();
    ReadRulerSettings();
    DataPage->DataTable->setColumnWidth(0, 30);

    Stage.LoadStanda(AppFolder, static_cast<uint32_t>(winId()));
    DataPage->LoadConversionTables(AppFile(AppFolder, "HardBase"));
    SetProgress(40);
    GroupsPage->UpdateGroupControls();
}

bool TMainForm::ReportTableRead(const QString& path, const TableFileRead& read, bool loads) {
    if (read.presence == FilePresence::Unreadable) {
        services_.prompter.Error(
            FileFailureText(QStringLiteral("Не удалось прочитать файл настроек"), path, read.status));
        return true;
    }
    if (!read.damaged) return false;
    QStringList kept;
    if (loads) {
        for (int i = 0; i < LoadTable.count; ++i) kept << LoadItemText(LoadTable.loads[size_t(i)]);
    } else {
        for (int i = 0; i < ScaleTable.count; ++i) kept << ScaleLineText(ScaleTable.entries[size_t(i)]);
    }
    QString text = QStringLiteral("Файл настроек %1 повреждён.\n").arg(QDir::toNativeSeparators(path));
    text += kept.isEmpty() ? QStringLiteral("Из него ничего не удалось взять.")
                           : (loads ? QStringLiteral("Взяты нагрузки: ")
                                    : QStringLiteral("Взяты масштабы: ")) +
                                 kept.join(QStringLiteral("; "));
    text += QStringLiteral("\nФайл будет перезаписан только после изменения настроек.");
    services_.prompter.Show(QStringLiteral("ВНИМАНИЕ"), text, Prompter::Icon::Warning, Prompter::Ok);
    return true;
}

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

void TMainForm::ReadRulerSettings() {
    RulerSettings = ::ReadRulerSettings(RulerSettingsPath);
    TickRulerMode();
}

void TMainForm::TickRulerMode() {
    QAction* items[] = {NoRulerItem, SegmentItem, CrossItem, GridItem};
    for (QAction* item : items) item->setChecked(false);
    if (RulerSettings.mode < std::size(items)) items[RulerSettings.mode]->setChecked(true);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    if (Auto.Active() && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
                          event->key() == Qt::Key_Enter)) {
        if (event->key() == Qt::Key_Escape)
            DiscardAutoOutline();
        else
            AcceptAutoOutline();
        return;
    }
    // Esc abandons a started measurement or drag and erases its marks, with every tool.
    if (event->key() == Qt::Key_Escape) {
        ApplyToolStep(Tools.Abandon());
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TMainForm::FormClose() {
    WriteTables();
    ImagePathList.clear();
    Stage.UnloadStanda();
    WorkBitmap = QImage();
}

void TMainForm::SelectTool(int toolMode) {
    if (Auto.Active() && toolMode != ToolMode) DiscardAutoOutline();
    ToolMode = toolMode;
    ApplyToolStep(Tools.SetToolMode(toolMode));
    DataPage->SetToolMode(toolMode);
    Zoom->SetMeasuringTool(toolMode != MouseTools::kPointer);
    DataPage->DataMode->setVisible(toolMode >= 1 && toolMode <= 5);
    RefreshMethod(toolMode);
    if (toolMode != 1) DataPage->TitleData->setText(TitleForTool(toolMode));
    if (QAbstractButton* button = toolGroup_->button(toolMode)) button->setChecked(true);
    DataPage->ButtonGroop->setVisible(toolMode == 1);
    ballAction_->setVisible(toolMode == 5);
}

void TMainForm::PListChange(int index) { LoadTable.selectedIndex = index; }

void TMainForm::MastListChange(int index) {
    ScaleTable.selectedIndex = index;
    if (!ImagePathList.isEmpty() && ListImage->currentRow() >= 0)
        ShowImageFile(ImagePathList.at(ListImage->currentRow()));
}

void TMainForm::ShowImageFile(const QString& path) {
    // An image of the size shown before is decoded into the memory WorkBitmap already holds, and
    // copied into the canvas's own.
    if (Auto.Active()) {  // the picture it was found on goes
        Auto.Discard();
        AcceptAutoButton->hide();
    }
    Image->ClearPicture();
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    if (!QFileInfo::exists(path)) {
        WorkBitmap = QImage();
        Tools.PictureReplaced();
        return;
    }
    Tools.PictureReplaced();
    if (!LoadImageFileInto(path, WorkBitmap)) {
        services_.prompter.Error(QStringLiteral("Не удалось прочитать изображение:\n") +
                                 QDir::toNativeSeparators(path));
        DropImageEntry(path);
        return;
    }
    Image->SetPicture(WorkBitmap);
    CentreImage();
    if (RulerSettings.mode != 0) DrawRulerOverlay();
}

void TMainForm::DropImageEntry(const QString& path) {
    int row = ListImage->currentRow();
    if (row < 0 || row >= ImagePathList.size() || ImagePathList.at(row) != path)
        row = static_cast<int>(ImagePathList.lastIndexOf(path));
    if (row < 0) return;
    ImagePathList.removeAt(row);
    {
        const QSignalBlocker quiet(ListImage);
        delete ListImage->takeItem(row);
    }
    const bool any = !ImagePathList.isEmpty();
    RemButton->setEnabled(any);
    RemAllButton->setEnabled(any);
}

void TMainForm::DrawRulerOverlay() {
    RulerRequest request;
    request.mode = RulerSettings.mode;
    request.metric = RulerMetricOf(RulerSettings.division, RulerSettings.unitIndex, ScaleTable);
    request.colour = RulerColour(RulerSettings);
    request.image = Image->Picture().size();
    request.label = RulerLabel(RulerSettings.division, RulerSettings.unitIndex);
    const QFontMetrics metrics(Image->font());
    ReplayOverlay(*Image, DrawRuler(request, [&metrics](const QString& text) {
                      return metrics.horizontalAdvance(text);
                  }));
}

void TMainForm::ShowSelectedImage() {
    const int row = ListImage->currentRow();
    if (row >= 0 && row < ImagePathList.size()) ShowImageFile(ImagePathList.at(row));
}

void TMainForm::WriteRulerSettings() {
    if (const FileStatus st = ::WriteRulerSettings(RulerSettingsPath, RulerSettings); !st)
        services_.prompter.Error(
            FileFailureText(QStringLiteral("Не удалось записать файл настроек"), RulerSettingsPath, st));
}

void TMainForm::RulerModeClick(int mode) {
    RulerSettings.mode = static_cast<uint8_t>(mode);
    TickRulerMode();
    WriteRulerSettings();
    ShowSelectedImage();
}

void TMainForm::RulerColorClick() {
    const QColor initial = RulerColour(RulerSettings);
    std::optional<QColor> chosen;
    if (services_.chooseColour) {
        chosen = services_.chooseColour(initial);
    } else {
        const QColor colour = QColorDialog::getColor(initial, this, QStringLiteral("Цвет шкалы"));
        if (colour.isValid()) chosen = colour;
    }
    if (!chosen) return;
    RulerSettings.color = ColourValue(*chosen);
    WriteRulerSettings();
    ShowSelectedImage();
}

void TMainForm::DivisionClick() {
    if (!SetScaleForm->Edit(RulerSettings.division, RulerSettings.unitIndex)) return;
    WriteRulerSettings();
    ShowSelectedImage();
}

void TMainForm::ImageMouseDown(QPoint at, Qt::MouseButton button) {
    lastPress_ = at;
    if (AutoMouseDown(at, button)) return;
    ApplyToolStep(Tools.Press(at, button));
}

void TMainForm::ImageMouseMove(QPoint at) {
    if (Auto.Dragging()) {
        if (Auto.Drag(at)) RedrawAutoOutline();
        return;
    }
    ApplyToolStep(Tools.Move(at));
}

void TMainForm::ImageMouseUp(QPoint at, Qt::MouseButton button) {
    if (Auto.Dragging()) {
        Auto.Drop();
        return;
    }
    ApplyToolStep(Tools.Release(at, button));
}

void TMainForm::ApplyToolStep(const ToolStep& step) {
    if (!step.drawing.empty()) ReplayOverlay(*Image, step.drawing);
    if (!step.drawing.empty() && Image->Zoom() < 1.0) Image->update();  // the view's own marks
    if (!step.scrollBy.isNull()) {
        // The tools work in picture pixels; the scroll box in those of the zoomed control.
        const QPoint by = Image->Mapping().WidgetDelta(step.scrollBy);
        ScrollBox->horizontalScrollBar()->setValue(ScrollBox->horizontalScrollBar()->value() + by.x());
        ScrollBox->verticalScrollBar()->setValue(ScrollBox->verticalScrollBar()->value() + by.y());
    }
    if (step.measurement) RunMeasurement(*step.measurement);
    if (step.restorePicture && !WorkBitmap.isNull()) {
        Image->SetPicture(WorkBitmap);
        Tools.PictureReplaced();
    }
}

void TMainForm::RunMeasurement(const Measurement& measurement) {
    const MeasureSettings settings{LoadTable, ScaleTable, TestProc->isChecked(),
                                   InformBtn->isChecked(), ComboBoxBr->currentIndex()};
    const MeasureResult result = ComputeMeasurement(measurement, settings);
    if (result.currentLoad) CurrentLoad = *result.currentLoad;
    if (result.scaleFactor) ScaleFactor = *result.scaleFactor;
    bool keep = true;
    if (result.box) {
        const Prompter::Button answer = services_.prompter.Show(
            result.box->caption, result.box->text, result.box->icon, result.box->buttons);
        keep = !(result.box->buttons & Prompter::Yes) || answer == Prompter::Yes;
    }
    if (!result.measured || !keep) return;
    // How the measurement was made, for the method's journal.
    JournalEntry made;
    made.madeAt = QDateTime::currentDateTime();
    made.loadKgf = CurrentLoad;
    if (const ScaleEntry* scale = SelectedScale(ScaleTable)) made.scaleName = scale->name;
    made.umPerPixel = ScaleFactor;
    if (result.measured->kind == IndenterKind::Brinell)
        made.ballMm = BallDiameterMm(ComboBoxBr->currentIndex());
    if (const int row = ListImage->currentRow(); row >= 0 && row < ImagePathList.size())
        made.imageFile = ImagePathList.at(row);
    made.tool = JournalToolName(result.measured->kind);
    const AppendResult appended = AppendMeasurement(AppFolder, *result.measured, &made);
    if (!appended.ok) {
        services_.prompter.Error(appended.error);
        return;
    }
    if (!appended.journalError.isEmpty()) services_.prompter.Error(appended.journalError);
    DataPage->RefreshResults(result.measured->kind,
                             AppFile(AppFolder, DatabaseName(result.measured->kind)));
}

void TMainForm::AddImageFile(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    ImagePathList << path;
    {
        const QSignalBlocker quiet(ListImage);
        ListImage->addItem(QFileInfo(path).fileName());
        ListImage->setCurrentRow(ListImage->count() - 1);
    }
    ShowImageFile(path);
    RemButton->setEnabled(true);
    RemAllButton->setEnabled(true);
}

void TMainForm::AddButtonClick() {
    FileDialogRequest request;
    request.title = QStringLiteral("Открыть изображение");
    request.filter = OpenPictureFilter();
    request.startFolder = ImageFolder;
    const FileDialogResult chosen = services_.fileChooser.OpenFiles(request, true);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    ImageFolder = QFileInfo(chosen.files.first()).absolutePath();
    QString last;
    for (const QString& file : chosen.files) {
        if (!QFileInfo::exists(file)) continue;
        ImagePathList << file;
        const QSignalBlocker quiet(ListImage);
        ListImage->addItem(QFileInfo(file).fileName());
        ListImage->setCurrentRow(ListImage->count() - 1);
        last = file;
    }
    if (!last.isEmpty()) ShowImageFile(last);
    if (ListImage->count() > 0) {
        RemButton->setEnabled(true);
        RemAllButton->setEnabled(true);
    }
}

void TMainForm::ListImageClick() {
    const int row = ListImage->currentRow();
    if (row >= 0 && row < ImagePathList.size()) ShowImageFile(ImagePathList.at(row));
}

void TMainForm::RemButtonClick() {
    const int k = ListImage->currentRow();
    if (k < 0 || k >= ImagePathList.size()) return;
    ImagePathList.removeAt(k);
    const QSignalBlocker quiet(ListImage);
    delete ListImage->takeItem(k);
    if (ImagePathList.isEmpty()) {
        RemButton->setEnabled(false);
        RemAllButton->setEnabled(false);
        Image->ClearPicture();
        WorkBitmap = QImage();
        Tools.PictureReplaced();
        return;
    }
    const int next = k > 0 ? k - 1 : 0;
    ListImage->setCurrentRow(next);
    ShowImageFile(ImagePathList.at(next));
}

void TMainForm::RemAllButtonClick() {
    if (!services_.prompter.AskYesNo(QStringLiteral("Очистка изображений"),
                                     QStringLiteral("Закрыть все изображения?")))
        return;
    ImagePathList.clear();
    {
        const QSignalBlocker quiet(ListImage);
        ListImage->clear();
    }
    Image->ClearPicture();
    WorkBitmap = QImage();
    Tools.PictureReplaced();
    RemButton->setEnabled(false);
    RemAllButton->setEnabled(false);
}

void TMainForm::SaveScanAsClick() {
    FileDialogRequest request;
    request.title = QStringLiteral("Сохранить файл как...");
    request.filter = kSaveScanFilter;
    request.startFolder = AppFile(AppFolder, "Image");
    request.filterIndex = 2;
    const FileDialogResult chosen = services_.fileChooser.SaveFile(request);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    ScanFilePath = chosen.files.first();
    ScanCounter = 0;
    ScanFileType = chosen.filterIndex;
}

void TMainForm::AutoNumberClick() { ScanCounter = 0; }

void TMainForm::ScanerBntClick() {
    setEnabled(false);
    ScanRunHooks hooks;
    hooks.nextFileName = [this] {
        return MakeScanFileName(ScanFilePath, ScanFileType, ScanCounter, AutoNumberItem->isChecked());
    };
    hooks.pageWritten = [this](const QString& name) {
        ++ScanCounter;
        ImagePathList << name;
        ListImage->addItem(QFileInfo(name).fileName());
        ListImage->setCurrentRow(ListImage->count() - 1);
        ShowImageFile(name);
    };
    const ScanRunResult result = Scanning->Acquire(hooks);
    if (ListImage->count() > 0) {
        RemButton->setEnabled(true);
        RemAllButton->setEnabled(true);
    }
    setEnabled(true);
    raise();
    activateWindow();
    if (!result.error.isEmpty()) services_.prompter.Error(result.error);
}

void TMainForm::TWAIN1Click() { Scanning->SelectSource(); }

void TMainForm::AboutClick() { AboutDlg->exec(); }

void TMainForm::RefreshMethod(int toolMode) {
    IndenterKind kind;
    if (IndenterOfToolMode(toolMode, kind))
        DataPage->RefreshResults(kind, AppFile(AppFolder, DatabaseName(kind)));
}

void TMainForm::ButtonGroopClick() {
    FormGroop->GroopName->setText(Groops.DefaultGroupName());
    if (FormGroop->exec() == QDialog::Accepted) GroupsPage->ShowGroups();
}

void TMainForm::ReportButtonClick() {
    ReportSources sources;
    if (ScaleTable.count > 0 && ScaleTable.selectedIndex >= 0 &&
        ScaleTable.selectedIndex < ScaleTable.count)
        sources.micrometresPerPixel = ScaleTable.entries[ScaleTable.selectedIndex].micrometresPerPixel;
    if (ToolMode < 1) return;
    const std::optional<ReportOptions> options = SetRaportDialog->Ask();
    if (!options) return;

    sources.toolMode = ToolMode;
    if (LoadTable.count > 0 && LoadTable.selectedIndex >= 0 && LoadTable.selectedIndex < LoadTable.count)
        sources.loadKgf = LoadTable.loads[LoadTable.selectedIndex];
    if (options->conclusion) CurrentLoad = sources.loadKgf;
    sources.meanHardness = DataPage->MeanHardness;
    sources.ballDiameter = ComboBoxBr->currentText();
    sources.convert = DataPage->CheckBoxConvert->isChecked();
    sources.convertIndex = DataPage->ComboBoxHard->currentIndex();
    sources.convertScaleName = DataPage->ComboBoxHard->currentText();
    sources.imageEntries = ListImage->count();
    if (ListImage->currentItem()) sources.selectedImage = ListImage->currentItem()->text();
    if (Image->HasPicture()) sources.shownImage = Image->Picture();
    // The journal columns ("Подробно") stay out of the report.
    sources.resultsGrid =
        GridFromModel(*DataPage->DataTable->model(), DataPage->DataModel->ResultColumnCount());
    sources.statisticsGrid = GridFromModel(*DataPage->StatTable->model());
    sources.groupGrid = GridFromModel(*GroupsPage->StringGridGroop->model());
    sources.depthGrid = GridFromModel(*GroupsPage->DepthPanel->DepthTable->model());
    sources.depthHeading = GroupsPage->DepthPanel->Heading();
    // Shown on their page, whether or not that page is the one in front.
    sources.groupTableVisible = !GroupsPage->StringGridGroop->isHidden();
    sources.groupChartVisible = !GroupsPage->ChartGroop->isHidden();
    sources.histogram = [this] { return ChartPictureOnWhite(*DataPage->Gistogram); };
    sources.graph = [this] { return ChartPictureOnWhite(*DataPage->Hist); };
    sources.groupChart = [this] { return ChartPictureOnWhite(*GroupsPage->ChartGroop); };
    MakeReport(*options, sources, AppFile(AppFolder, "Temp"), services_.prompter, OpenReport, this);
}

void TMainForm::SetLoadingClick() {
    if (!SetDialog->Edit(LoadTable, ScaleTable)) return;
    SortTables(LoadTable, ScaleTable);
    FillSelectors(*PList, *MastList, LoadTable, ScaleTable);
    keepLoadFile_ = keepScaleFile_ = false;
    WriteTables();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize() {
    CentreImage();
    GroupsPage->ApplyWidthLimits(width());
    DataPage->ApplyWidthLimits(width());
}

void TMainForm::PlaceImageInHolder() {
    auto* holder = static_cast<CentringHolder*>(ScrollBox->widget());
    holder->setMinimumSize(Image->size());
    // A smaller control (zoomed out) shrinks the holder at once, so the scroll ranges follow now.
    holder->resize(Image->size().expandedTo(ScrollBox->viewport()->size()));
    holder->PlaceChild();
}

void TMainForm::CentreImage() {
    PlaceImageInHolder();
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    const ImagePlacement place = PlaceImage(Image->size(), ScrollBox->viewport()->size());
    ScrollBox->horizontalScrollBar()->setValue(place.horizontalScroll);
    ScrollBox->verticalScrollBar()->setValue(place.verticalScroll);
}

void TMainForm::BuildAutoMeasure() {
    AutoButton = new QToolButton(MainToolBar);
    AutoButton->setObjectName("AutoButton");
    AutoButton->setText(QStringLiteral("Авто"));
    AutoButton->setCheckable(true);
    AutoButton->setAutoRaise(true);
    AutoButton->setFixedHeight(36);
    AutoButton->setToolTip(QStringLiteral(
        "Авто: контур отпечатка по одному щелчку внутри него (двойной щелчок находит его всегда)"));
    // Right after the last measuring tool.
    const QList<QAction*> actions = MainToolBar->actions();
    QAction* before = nullptr;
    for (int i = 0; i + 1 < actions.size(); ++i)
        if (MainToolBar->widgetForAction(actions[i]) == HBButton) before = actions[i + 1];
    MainToolBar->insertWidget(before, AutoButton);

    AcceptAutoButton = new QPushButton(QStringLiteral("Принять"), this);
    AcceptAutoButton->setObjectName("AcceptAutoButton");
    AcceptAutoButton->hide();
    statusBar()->addPermanentWidget(AcceptAutoButton);
    connect(AcceptAutoButton, &QPushButton::clicked, this, &TMainForm::AcceptAutoOutline);
    Image->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // A double click with the square-pyramid or Brinell tool finds the indentation under it; the
    // press that began it is taken back first.
    if (watched == Image && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (ToolMode == 1 || ToolMode == 5) && !WorkBitmap.isNull()) {
        ApplyToolStep(Tools.Abandon());
        RunDetection(lastPress_);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::AutoMouseDown(QPoint at, Qt::MouseButton button) {
    if (Auto.Active()) {
        if (button == Qt::LeftButton) Auto.Grab(at);
        return true;  // the pending outline is accepted or discarded first
    }
    if (button == Qt::LeftButton && AutoButton->isChecked() && (ToolMode == 1 || ToolMode == 5) &&
        !WorkBitmap.isNull()) {
        RunDetection(at);
        return true;
    }
    return false;
}

void TMainForm::RunDetection(QPoint at) {
    if (Auto.Active()) DiscardAutoOutline();
    const IndentDetection found = DetectIndentation(
        WorkBitmap, at, ToolMode == 5 ? IndentShape::Ball : IndentShape::SquarePyramid);
    statusBar()->showMessage(DetectionStatusText(found));
    if (!Auto.Start(ToolMode, found)) return;
    AcceptAutoButton->show();
    RedrawAutoOutline();
}

void TMainForm::RedrawAutoOutline() {
    Image->SetPicture(WorkBitmap);
    Tools.PictureReplaced();
    if (RulerSettings.mode != 0) DrawRulerOverlay();
    ReplayOverlay(*Image, Auto.Drawing());
}

void TMainForm::AcceptAutoOutline() {
    const std::optional<Measurement> measurement = Auto.Accept();
    if (!measurement) return;
    AcceptAutoButton->hide();
    statusBar()->clearMessage();
    Image->SetPicture(WorkBitmap);
    Tools.PictureReplaced();
    if (RulerSettings.mode != 0) DrawRulerOverlay();
    // As the last click of the tool does: the red outline, the computation, the clean picture.
    ToolStep step;
    if (const auto* quad = std::get_if<QuadraticRecord>(&measurement->outline)) {
        std::vector<QPoint> vertices;
        for (int i = 0; i < 4; ++i) vertices.emplace_back(quad->x[size_t(i)], quad->y[size_t(i)]);
        step.drawing.push_back(MouseTools::PolygonOutline(std::move(vertices)));
    } else if (const auto* circle = std::get_if<BrinellCircle>(&measurement->outline)) {
        step.drawing.push_back(MouseTools::CircleOutline(*circle));
    }
    step.measurement = measurement;
    step.restorePicture = true;
    ApplyToolStep(step);
}

void TMainForm::DiscardAutoOutline() {
    Auto.Discard();
    AcceptAutoButton->hide();
    statusBar()->clearMessage();
    Image->SetPicture(WorkBitmap);
    Tools.PictureReplaced();
    if (RulerSettings.mode != 0) DrawRulerOverlay();
}
