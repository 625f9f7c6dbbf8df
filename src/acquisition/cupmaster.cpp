/*
 * Runs the camera window: the operator picks a device, watches the picture, and saves single
 * frames under a chosen name. The controls push their values into a CaptureEngine, and the
 * engine's signals come back to refill the device lists and deliver the frames to save. Showing
 * the window loads the settings file, applies it and starts the stream; done() writes the settings
 * back and stops the stream. ViewZoom, ShapeRect and ShapePenWidth describe the mark together, so
 * a change to the view's size or zoom has to end in CentreMark. List changes made by code are kept
 * silent, otherwise they would return as operator choices.
 */
#include "cupmaster.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>

#include "capturelogic.h"
#include "dynamiclibrary.h"
#include "filechooser.h"
#include "filestore.h"
#include "prompter.h"
#include "videoquality.h"

namespace {

// The order of the two filters matters: BMP is index 1 and JPEG index 2, the same numbers
// CaptureFileType uses, so FileButtonClick passes the type as the filter index and back.
const QString kSaveCupFilter =
    QStringLiteral("Bitmaps (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg");

// The list starts empty; EngineVideoDeviceSelected puts the items in once a device is selected.
QComboBox* AddList(QLayout* layout, QWidget* parent, const QString& name, const QString& hint) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    box->setMinimumWidth(150);
    layout->addWidget(box);
    return box;
}

// Position -1 clears the selection. The change handler does not run, so a caller must update
// whatever state that handler would have set.
void SelectSilently(QComboBox* box, int position) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(position);
}

// Blocking covers clear() and addItems() too, as both can change the current index. A position
// outside the list selects nothing: 3 in a list of three items becomes -1.
void FillSilently(QComboBox* box, const QStringList& items, int position) {
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(position >= 0 && position < items.size() ? position : -1);
}

// The stage group and the message boxes must come above the capture window, which stays on top:
// while it runs, the program's boxes and dialogs are parented to it.
void ParentDialogs(Prompter& prompter, FileChooser& chooser, QWidget* parent) {
    // The casts pick out the implementations that have a parent to set; any other Prompter or
    // FileChooser is left as it is.
    if (auto* boxes = dynamic_cast<MessageBoxPrompter*>(&prompter)) boxes->SetParent(parent);
    if (auto* dialogs = dynamic_cast<DialogFileChooser*>(&chooser)) dialogs->SetParent(parent);
}

}  // namespace

// The order counts: the engine exists before the view that refers to it, the view before
// BuildControls places it, and the connections before the first device is selected.
TCupMaster::TCupMaster(Services services, VideoDeviceList devices, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("CupMaster");
    setWindowTitle(QStringLiteral("Мастер съемки"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(1000, 260);
    Engine = new CaptureEngine(std::move(devices), this);
    Engine->setObjectName("Engine");
    // The view has no parent yet; BuildControls moves it into videoHolder_.
    VideoGrabber1 = new VideoGrabber(*Engine);
    VideoGrabber1->setObjectName("VideoGrabber1");
    BuildControls();

    connect(Engine, &CaptureEngine::VideoDeviceSelected, this,
            &TCupMaster::EngineVideoDeviceSelected);
    connect(Engine, &CaptureEngine::FrameTaken, this, &TCupMaster::EngineFrameTaken);
    connect(Engine, &CaptureEngine::FrameNotTaken, this, &TCupMaster::EngineFrameNotTaken);
    // A view that changes its size has to be centred again, and the mark with it.
    connect(VideoGrabber1, &VideoGrabber::ResizeVideo, this, [this] { CenterVideo(); });
    connect(Engine, &CaptureEngine::DeviceError, this,
            [this](const QString& text) { services_.prompter.Error(text); });
    connect(Engine, &CaptureEngine::DeviceLost, this,
            [this](const QString& text) { services_.prompter.Error(text); });
    Engine->SetShapeOverlay(ShapeRect, ShapeColour, ShapePenWidth);
    Engine->SetShapeOverlayEnabled(true);
    // Comes last because VideoDeviceSelected answers it, and the connected slot fills the lists
    // that BuildControls left empty.
    Engine->SetVideoDevice(0);
}

TCupMaster::~TCupMaster() {
    // The engine is a child of the dialog and is destroyed after this body, so the stream is
    // stopped while the view still exists.
    Engine->Stop();
    // Deleting the view also removes it from videoHolder_, so Qt does not delete it a second time
    // with its parent.
    delete VideoGrabber1;  // the view goes before the engine it shows
}

// Initial values are set before the connections at the end, so setting them calls no handler.
// VideoGrabber1 must already exist, since it is placed and connected here.
void TCupMaster::BuildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    auto* streamGroup = new QGroupBox(QStringLiteral("Настройка видеопотока WDM устройства"), this);
    auto* streamGrid = new QGridLayout(streamGroup);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    streamGrid->addLayout(left, 0, 0);
    streamGrid->addLayout(right, 0, 1);
    DeviceBox = AddList(left, streamGroup, "DeviceBox", QStringLiteral("Выбор устройства WDM"));
    VideoSizeBox =
        AddList(left, streamGroup, "VideoSizeBox", QStringLiteral("Разрешение видеокадров"));
    CrossBox = AddList(right, streamGroup, "CrossBox", QStringLiteral("Источник видеосигнала"));
    VideoStandBox =
        AddList(right, streamGroup, "VideoStandBox", QStringLiteral("Стандарт ТВ сигнала"));
    DeviceBtn = new QPushButton(QStringLiteral("Конфигурация драйвера"), streamGroup);
    DeviceBtn->setObjectName("DeviceBtn");
    streamGrid->addWidget(DeviceBtn, 1, 0, 1, 2);
    top->addWidget(streamGroup);

    auto* scaleGroup = new QGroupBox(QStringLiteral("Масштаб"), this);
    auto* scaleGrid = new QGridLayout(scaleGroup);
    // Both scale lists share these entries, and their order must match ZoomOfPosition, where
    // positions 0 to 3 mean 100, 50, 25 and 10 %.
    const QStringList zooms = {"100", "50", "25", "10"};
    ComboView = new QComboBox(scaleGroup);
    ComboView->setObjectName("ComboView");
    ComboView->addItems(zooms);
    ComboSave = new QComboBox(scaleGroup);
    ComboSave->setObjectName("ComboSave");
    ComboSave->addItems(zooms);
    scaleGrid->addWidget(new QLabel(QStringLiteral("Просмотра,  %"), scaleGroup), 0, 0);
    scaleGrid->addWidget(ComboView, 0, 1);
    scaleGrid->addWidget(new QLabel(QStringLiteral("Сохранения, %"), scaleGroup), 1, 0);
    scaleGrid->addWidget(ComboSave, 1, 1);
    top->addWidget(scaleGroup);

    auto* cropGroup = new QGroupBox(QStringLiteral("Обрезка края"), this);
    auto* cropGrid = new QGridLayout(cropGroup);
    CheckCrop = new QCheckBox(QStringLiteral("Использовать"), cropGroup);
    CheckCrop->setObjectName("CheckCrop");
    CropW = new QSpinBox(cropGroup);
    CropW->setObjectName("CropW");
    // The range also clamps a stored width: FormShow passes the value from the file to setValue,
    // so 50 becomes 30.
    CropW->setRange(1, 30);
    CropW->setValue(2);
    cropGrid->addWidget(CheckCrop, 0, 0, 1, 2);
    cropGrid->addWidget(new QLabel(QStringLiteral("Ширина"), cropGroup), 1, 0);
    cropGrid->addWidget(CropW, 1, 1);
    top->addWidget(cropGroup);

    auto* saveGroup = new QGroupBox(QStringLiteral("Параметры сохранения"), this);
    auto* saveGrid = new QGridLayout(saveGroup);
    CupButton = new QPushButton(QStringLiteral("Сохранить видеокадр на диске"), saveGroup);
    CupButton->setObjectName("CupButton");
    FileLabel = new QLabel(QStringLiteral("Имя сохраняемого файла"), saveGroup);
    FileLabel->setObjectName("FileLabel");
    FileLabel->setToolTip(QStringLiteral("Имя сохраняемого файла"));
    FileButton = new QPushButton(QStringLiteral("Установить путь, имя и формат файла"), saveGroup);
    FileButton->setObjectName("FileButton");
    CheckAutoNum = new QCheckBox(QStringLiteral("Автонумерация"), saveGroup);
    CheckAutoNum->setObjectName("CheckAutoNum");
    CheckAutoNum->setToolTip(QStringLiteral("Режим автонумерации файлов"));
    CheckAutoNum->setChecked(true);
    CheckBox = new QCheckBox(QStringLiteral("Метка"), saveGroup);
    CheckBox->setObjectName("CheckBox");
    CheckBox->setToolTip(QStringLiteral("Режим отображения метки на видео"));
    CheckBox->setChecked(true);
    ShapeColor = new QLabel(saveGroup);
    ShapeColor->setObjectName("ShapeColor");
    ShapeColor->setToolTip(QStringLiteral("Цвет метки"));
    ShapeColor->setFixedSize(22, 22);
    ShapeColor->setAutoFillBackground(true);
    ShapeColor->setFrameShape(QFrame::Box);
    // A QLabel has no click signal, so eventFilter watches the swatch for mouse presses.
    ShapeColor->installEventFilter(this);
    SpinMark = new QSpinBox(saveGroup);
    SpinMark->setObjectName("SpinMark");
    SpinMark->setToolTip(QStringLiteral("Диаметр метки"));
    SpinMark->setRange(1, 10);
    SpinMark->setValue(10);
    saveGrid->addWidget(CupButton, 0, 0);
    saveGrid->addWidget(CheckAutoNum, 0, 1);
    saveGrid->addWidget(FileButton, 1, 0);
    auto* markRow = new QHBoxLayout;
    markRow->addWidget(CheckBox);
    markRow->addWidget(ShapeColor);
    markRow->addWidget(SpinMark);
    saveGrid->addLayout(markRow, 1, 1);
    saveGrid->addWidget(FileLabel, 2, 0, 1, 2);
    top->addWidget(saveGroup);

    StPanel = new QGroupBox(QStringLiteral("Стол"), this);
    StPanel->setObjectName("StPanel");
    auto* stageLayout = new QVBoxLayout(StPanel);
    ButtonStage =
        new QPushButton(QStringLiteral("Модуль автоматического\nуправления столом"), StPanel);
    ButtonStage->setObjectName("ButtonStage");
    ButtonStage->setToolTip(QStringLiteral("Модуль автоматического управления столом"));
    // The checked state stands for a running wizard; FormClose reads it to decide whether the
    // wizard must be stopped.
    ButtonStage->setCheckable(true);
    // Stays disabled until Prepare learns that the stage and its library are there.
    ButtonStage->setEnabled(false);
    stageLayout->addWidget(ButtonStage);
    top->addWidget(StPanel);
    top->addStretch(1);

    ScrollVideo = new QScrollArea(this);
    ScrollVideo->setObjectName("ScrollVideo");
    // CenterVideo sizes the holder itself, so the scroll area must not resize it.
    ScrollVideo->setWidgetResizable(false);
    ScrollVideo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The holder can be larger than the view, which leaves room to centre a small picture inside
    // the scroll area.
    videoHolder_ = new QWidget;
    VideoGrabber1->setParent(videoHolder_);
    VideoGrabber1->move(0, 0);
    ScrollVideo->setWidget(videoHolder_);
    root->addWidget(ScrollVideo, 1);

    VideoMenu = new QMenu(this);
    MenuDevSetup = VideoMenu->addAction(QStringLiteral("Настройка устройства"));
    MenuStreamSetup = VideoMenu->addAction(QStringLiteral("Настройка видеопотока"));
    CrossDialog = VideoMenu->addAction(QStringLiteral("Настройка видеорежима"));
    VideoGrabber1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VideoGrabber1, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { VideoMenu->popup(VideoGrabber1->mapToGlobal(at)); });
    connect(MenuDevSetup, &QAction::triggered, this, &TCupMaster::MenuDevSetupClick);
    connect(MenuStreamSetup, &QAction::triggered, this, &TCupMaster::MenuStreamSetupClick);
    connect(CrossDialog, &QAction::triggered, this, &TCupMaster::CrossDialogClick);

    // currentIndexChanged also fires for changes made by code, unlike activated; hence filling_
    // and the silent helpers.
    connect(DeviceBox, &QComboBox::currentIndexChanged, this, &TCupMaster::DeviceBoxChange);
    connect(VideoSizeBox, &QComboBox::currentIndexChanged, this, &TCupMaster::VideoSizeBoxChange);
    connect(CrossBox, &QComboBox::currentIndexChanged, this, &TCupMaster::CrossBoxChange);
    connect(VideoStandBox, &QComboBox::currentIndexChanged, this, &TCupMaster::VideoStandBoxChange);
    connect(DeviceBtn, &QPushButton::clicked, this, &TCupMaster::DeviceBtnClick);
    connect(ComboView, &QComboBox::currentIndexChanged, this, &TCupMaster::ComboViewChange);
    connect(ComboSave, &QComboBox::currentIndexChanged, this, &TCupMaster::ComboSaveChange);
    // The crop border follows CheckCrop and CropW into every frame.
    connect(CheckCrop, &QCheckBox::toggled, this,
            [this](bool on) { Engine->SetCropBorder(on, CropW->value()); });
    // Border state and width travel together, so each of the two handlers reads the other
    // control's current value.
    connect(CropW, &QSpinBox::valueChanged, this,
            [this](int value) { Engine->SetCropBorder(CheckCrop->isChecked(), value); });
    connect(CupButton, &QPushButton::clicked, this, &TCupMaster::CupButtonClick);
    connect(FileButton, &QPushButton::clicked, this, &TCupMaster::FileButtonClick);
    // toggled also fires when FormShow restores a different state with setChecked, so
    // CheckBoxClick runs then too.
    connect(CheckBox, &QCheckBox::toggled, this, &TCupMaster::CheckBoxClick);
    connect(SpinMark, &QSpinBox::valueChanged, this, &TCupMaster::SpinMarkChange);
    // clicked, not toggled: code that releases the button with setChecked(false) does not run
    // ButtonStageClick.
    connect(ButtonStage, &QPushButton::clicked, this, &TCupMaster::ButtonStageClick);

    QPalette swatch = ShapeColor->palette();
    swatch.setColor(QPalette::Window, ShapeColour);
    ShapeColor->setPalette(swatch);
}

bool TCupMaster::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ShapeColor && event->type() == QEvent::MouseButtonPress) {
        ShapeColorMouseDown();
        // The press is consumed here and does not reach the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Copies what the window needs from the context. StageLibrary is kept as a plain pointer and is
// used again as late as FormClose, so the library must stay alive until the window has closed.
void TCupMaster::Prepare(const Context& context) {
    SettingsPath = context.settingsPath;
    CaptureFilePath = context.captureFilePath;
    CaptureFileType = context.captureFileType;
    StageLibrary = context.stageLibrary;
    AddImageFile = context.addImageFile;
    StPanel->setVisible(true);
    ButtonStage->setEnabled(context.stageReady && context.stageLibrary != nullptr);
}

// Prepare has to come before exec(), because showing the window runs FormShow, which reads
// SettingsPath and CaptureFilePath.
void TCupMaster::Execute(Context& context) {
    Prepare(context);
    ParentDialogs(services_.prompter, services_.fileChooser, this);
    // Maximized; where no window manager maximizes, the work area of its screen.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    // The message boxes and file dialogs go back to the parent window, as this one is no longer
    // shown.
    ParentDialogs(services_.prompter, services_.fileChooser, parentWidget());
    // The name and type chosen in the window go back to the caller however the window was closed.
    context.captureFilePath = CaptureFilePath;
    context.captureFileType = CaptureFileType;
}

void TCupMaster::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; they must not reload the settings over the operator's changes.
    if (!event->spontaneous()) FormShow();
}

void TCupMaster::done(int result) {
    // Accepting, rejecting and closing the dialog all pass through done(). FormClose runs before
    // the base class hides the window, and a dialog that is not showing writes no settings.
    if (isVisible()) FormClose();
    QDialog::done(result);
}

void TCupMaster::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    CenterVideo();
}

// Keeps the caption, the engine's storage folder and the label in step with CaptureFilePath; call
// it after every change of that path.
void TCupMaster::ShowFileName() {
    setWindowTitle(CaptureWindowCaption(CaptureFilePath));
    Engine->StoragePath = CaptureFolder(CaptureFilePath);
    FileLabel->setText(CaptureBaseName(CaptureFilePath));
}

void TCupMaster::FormShow() {
    ShowFileName();
    // These defaults hold when the settings file is missing or lacks a field. The selection is
    // silent, so ViewZoom and SaveScale are set by hand.
    SelectSilently(ComboView, 0);
    SelectSilently(ComboSave, 0);
    ViewZoom = 100.0f;
    SaveScale = 100.0f;
    VideoGrabber1->SetPreviewZoomSize(100);

    const auto bytes = ReadFileHead(SettingsPath, CaptureWindowSettings::kFileSize);
    if (bytes) {
        const CaptureWindowSettings s = DecodeCaptureSettings(*bytes);
        // The stored device, size, input and standard are selected in the lists and applied to the
        // component, so that the video is what the lists say.
        auto valid = [](QComboBox* box, const std::optional<int32_t>& position) {
            // Refuses an absent position, the -1 that FormClose stores for an empty selection, and
            // one past the end: 4 in a list of four items.
            return position && *position >= 0 && *position < box->count();
        };
        if (valid(DeviceBox, s.devicePosition) && *s.devicePosition != Engine->VideoDevice())
            Engine->SetVideoDevice(*s.devicePosition);  // refills the other lists
        // Must follow the device, because the position is checked against the sizes of the device
        // now selected.
        if (valid(VideoSizeBox, s.sizePosition) && *s.sizePosition != Engine->VideoSize())
            Engine->SetVideoSize(*s.sizePosition);
        if (valid(CrossBox, s.inputPosition) && *s.inputPosition != Engine->VideoInput())
            Engine->SetVideoInput(*s.inputPosition);
        if (valid(VideoStandBox, s.standardPosition) &&
            *s.standardPosition != Engine->AnalogVideoStandard())
            Engine->SetAnalogVideoStandard(*s.standardPosition);
        // The lists take their positions from the engine rather than the file, so a refused or
        // unsuitable stored position does not remain on show.
        SelectSilently(DeviceBox, Engine->VideoDevice());
        SelectSilently(VideoSizeBox, Engine->VideoSize());
        SelectSilently(CrossBox, Engine->VideoInput());
        SelectSilently(VideoStandBox, Engine->AnalogVideoStandard());
        if (s.viewPosition) {
            if (const auto zoom = ZoomOfPosition(*s.viewPosition)) {
                // Selected silently, so ComboViewChange does not run; the zoom and the pen width
                // it would set are set here.
                SelectSilently(ComboView, *s.viewPosition);
                ViewZoom = *zoom;
                ShapePenWidth = MarkPenWidthOfPosition(*s.viewPosition);
            } else {
                // A stored position outside 0 to 3 leaves the list without a selection, while
                // ViewZoom keeps the 100 set above.
                SelectSilently(ComboView, -1);
            }
        }
        if (s.savePosition) {
            if (const auto zoom = ZoomOfPosition(*s.savePosition)) {
                SelectSilently(ComboSave, *s.savePosition);
                SaveScale = *zoom;
            } else {
                SelectSilently(ComboSave, -1);
            }
        }
        // From here on the setters are not silenced: a value that differs from the control's
        // current one runs its connected handler.
        if (s.autoNumber) CheckAutoNum->setChecked(*s.autoNumber);
        if (s.markShown) CheckBox->setChecked(*s.markShown);
        if (s.markDiameter) SpinMark->setValue(*s.markDiameter);  // clamped by the spin edit
        if (s.crop) CheckCrop->setChecked(*s.crop);
        if (s.cropWidth) CropW->setValue(*s.cropWidth);
    }
    // The preview starts once the stored device and size are in place: one start, not two.
    Engine->Start();
    // Set directly, because toggled does not fire when the stored state equals the current one.
    ShapeColor->setVisible(CheckBox->isChecked());
    SpinMark->setVisible(CheckBox->isChecked());
    VideoGrabber1->SetPreviewZoomSize(int(ViewZoom));
    // Repeated for the same reason: an unchanged diameter sends no valueChanged. Setting 10 gives
    // a mark of 60 x 60 pixels.
    ShapeRect.setSize(MarkSizeOfSetting(SpinMark->value()));
    UpdateMark();
    CenterVideo();
}

void TCupMaster::FormClose() {
    CaptureWindowSettings s;
    // An empty selection is stored as -1; FormShow then refuses it and keeps the engine's own
    // position.
    s.devicePosition = DeviceBox->currentIndex();
    s.sizePosition = VideoSizeBox->currentIndex();
    s.inputPosition = CrossBox->currentIndex();
    s.standardPosition = VideoStandBox->currentIndex();
    s.viewPosition = ComboView->currentIndex();
    s.savePosition = ComboSave->currentIndex();
    s.autoNumber = CheckAutoNum->isChecked();
    s.markShown = CheckBox->isChecked();
    s.markDiameter = SpinMark->value();
    s.crop = CheckCrop->isChecked();
    s.cropWidth = CropW->value();
    // A file that cannot be written loses only this opening's settings, and the operator is told.
    if (const FileStatus st = WriteWholeFile(SettingsPath, EncodeCaptureSettings(s)); !st)
        services_.prompter.Error(
            FileFailureText(QStringLiteral("Не удалось записать файл настроек"), SettingsPath, st));
    // Stopped after the message box, if there was one, so the preview keeps running behind it.
    Engine->Stop();
    // A capture still waiting is dropped with the preview.
    Engine->CancelTakeFrame();
    // A cancelled take sends neither FrameTaken nor FrameNotTaken, so the controls that
    // CupButtonClick disabled must be enabled here for the next opening.
    SetCaptureControlsEnabled(true);
    // The stage button is the wizard's immediate stop: the wizard does not outlive it.
    if (ButtonStage->isChecked()) {
        // setChecked sends no clicked signal, so ButtonStageClick stays out of it and stop() is
        // called once, on the next line.
        ButtonStage->setChecked(false);
        if (const StopWizardFn stop = ResolveStopWizard()) stop();
    }
}

// Looks the function up by name at each use and returns null when there is no library, so callers
// test the result. The cast relies on the exported function having the StopWizardFn signature.
StopWizardFn TCupMaster::ResolveStopWizard() const {
    return StageLibrary ? reinterpret_cast<StopWizardFn>(StageLibrary->Resolve("StopWizard"))
                        : nullptr;
}

// The view has the zoomed size while the mark is in frame pixels, so ViewZoom is needed to
// convert. A 320 x 240 view at 50 % shows a 640 x 480 frame, and a 60 x 60 mark then starts at
// 290, 210. The mark's size is kept; its position is replaced.
void TCupMaster::CentreMark() {
    const QSize view = VideoGrabber1->size();
    ShapeRect = CentredMark(view, ViewZoom, ShapeRect.size());
    Engine->SetShapeOverlay(ShapeRect, ShapeColour, ShapePenWidth);
}

void TCupMaster::UpdateMark() {
    // While a capture is pending the mark stays off even if the box is ticked, otherwise it would
    // be drawn into the frame being saved.
    Engine->SetShapeOverlayEnabled(CheckBox->isChecked() && !CapturePending());
    CentreMark();
}

// Treats width and height separately: a view that fits is moved to the middle, a larger one is
// scrolled to its middle. In a viewport 800 wide, a view of 640 gets left = 80, and one of 1280
// keeps left = 0 and scrolls by 240.
void TCupMaster::CenterVideo() {
    QWidget* view = VideoGrabber1;
    const QSize client = ScrollVideo->viewport()->size();
    const QSize size = view->size();
    // The holder covers both the viewport and the view: the first gives a small view its margins,
    // the second gives the scroll bars their range.
    videoHolder_->resize(std::max(client.width(), size.width()),
                         std::max(client.height(), size.height()));
    // Clears the old scroll offset, which would otherwise remain on an axis where the view now
    // fits.
    ScrollVideo->horizontalScrollBar()->setValue(0);
    ScrollVideo->verticalScrollBar()->setValue(0);
    int left = 0, top = 0;
    if (client.width() < size.width())
        ScrollVideo->horizontalScrollBar()->setValue((size.width() - client.width()) / 2);
    else
        left = (client.width() - size.width()) / 2;
    if (client.height() < size.height())
        ScrollVideo->verticalScrollBar()->setValue((size.height() - client.height()) / 2);
    else
        top = (client.height() - size.height()) / 2;
    view->move(left, top);
    // The mark's place depends on the view's size, so it is recomputed with each centring.
    CentreMark();
}

// Without a valid position, such as -1, the zoom and pen stay as they were. The pen grows as the
// view shrinks to keep the circle visible: 4 frame pixels at 25 % show as about one.
void TCupMaster::SetViewPosition(int position) {
    const auto zoom = ZoomOfPosition(position);
    if (!zoom) return;
    ViewZoom = *zoom;
    ShapePenWidth = MarkPenWidthOfPosition(position);
}

void TCupMaster::ComboViewChange(int position) {
    // Hidden while it is resized and moved, so the steps in between are not seen. Qt holds back a
    // hidden widget's move and resize events until it is shown, and the second CenterVideo works
    // from the geometry after that.
    VideoGrabber1->hide();
    SetViewPosition(position);
    VideoGrabber1->SetPreviewZoomSize(int(ViewZoom));
    CenterVideo();
    VideoGrabber1->show();
    CenterVideo();
}

void TCupMaster::ComboSaveChange(int position) {
    // Takes effect with the next saved frame; the preview does not use SaveScale.
    if (const auto zoom = ZoomOfPosition(position)) SaveScale = *zoom;
}

void TCupMaster::CheckBoxClick() {
    UpdateMark();
    ShapeColor->setVisible(CheckBox->isChecked());
    SpinMark->setVisible(CheckBox->isChecked());
}

void TCupMaster::SpinMarkChange(int value) {
    // The size is set first because CentreMark reads it from ShapeRect. Setting 3 gives 18 x 18
    // pixels.
    ShapeRect.setSize(MarkSizeOfSetting(value));
    CentreMark();
}

void TCupMaster::ShapeColorMouseDown() {
    std::optional<QColor> chosen;
    // A supplied chooseColour replaces the standard dialog; an empty result means the choice was
    // cancelled.
    if (services_.chooseColour) {
        chosen = services_.chooseColour(ShapeColour);
    } else {
        const QColor colour = QColorDialog::getColor(ShapeColour, this, QString());
        // QColorDialog returns an invalid colour when it is cancelled.
        if (colour.isValid()) chosen = colour;
    }
    if (!chosen) return;
    ShapeColour = *chosen;
    QPalette swatch = ShapeColor->palette();
    swatch.setColor(QPalette::Window, ShapeColour);
    ShapeColor->setPalette(swatch);
    Engine->SetShapeOverlay(ShapeRect, ShapeColour, ShapePenWidth);
}

void TCupMaster::DeviceBoxChange(int position) {
    // filling_ is set while EngineVideoDeviceSelected refills the lists, so a refill cannot reach
    // the engine as a new choice.
    if (filling_) return;
    Engine->SetVideoDevice(position);
}

void TCupMaster::VideoStandBoxChange(int position) {
    if (filling_) return;
    Engine->SetAnalogVideoStandard(position);
}

void TCupMaster::CrossBoxChange(int position) {
    if (filling_) return;
    Engine->SetVideoInput(position);
}

// Runs the change with the stream stopped and the view hidden, then restores both and places the
// view and the mark for the possibly new frame size.
void TCupMaster::RestartVideo(const std::function<void()>& change) {
    // Visibility decides, not the stream's state: before the window is shown nothing is started,
    // and FormShow starts the stream later.
    const bool running = isVisible();
    Engine->Stop();
    VideoGrabber1->hide();
    change();
    if (running) Engine->Start();
    CenterVideo();
    UpdateMark();
    VideoGrabber1->show();
    CenterVideo();
}

void TCupMaster::VideoSizeBoxChange(int position) {
    if (filling_) return;
    RestartVideo([this, position] { Engine->SetVideoSize(position); });
}

void TCupMaster::EngineVideoDeviceSelected() {
    // Covers all four refills, because their handlers would change the engine while its lists are
    // being read.
    filling_ = true;
    FillSilently(DeviceBox, Engine->VideoDevices(), Engine->VideoDevice());
    FillSilently(VideoStandBox, Engine->AnalogVideoStandards(), Engine->AnalogVideoStandard());
    FillSilently(CrossBox, Engine->VideoInputs(), Engine->VideoInput());
    FillSilently(VideoSizeBox, Engine->VideoSizes(), Engine->VideoSize());
    VideoStandBox->setEnabled(Engine->IsAnalogVideoDecoderAvailable());
    CrossBox->setEnabled(Engine->IsVideoCrossbarAvailable());
    filling_ = false;
    // The picture controls show the new device's settings at their next showing; refresh them
    // now when they are open.
    if (PictureControls && PictureControls->isVisible()) PictureControls->FillRows();
}

void TCupMaster::MenuDevSetupClick() { VideoGrabber1->ShowDialog(VideoGrabber::dlg_VideoDevice); }

void TCupMaster::CrossDialogClick() {
    VideoGrabber1->ShowDialog(VideoGrabber::dlg_VideoCrossbar);
    // The dialog may have changed the input, so the list follows the engine without sending the
    // choice back.
    SelectSilently(CrossBox, Engine->VideoInput());
}

void TCupMaster::MenuStreamSetupClick() {
    VideoGrabber1->ShowDialog(VideoGrabber::dlg_StreamConfig);
    CentreMark();
    // The engine already holds any size picked in the dialog, so the change step just brings the
    // list into line before the stream starts again.
    RestartVideo([this] { SelectSilently(VideoSizeBox, Engine->VideoSize()); });
}

void TCupMaster::DeviceBtnClick() {
    if (!PictureControls) return;
    // A window outside the modal capture window would take no input: the picture controls
    // become its child window while they are shown from it.
    if (PictureControls->parentWidget() != this)
        PictureControls->setParent(this, PictureControls->windowFlags());
    PictureControls->show();
    PictureControls->raise();
    PictureControls->activateWindow();
}

void TCupMaster::FileButtonClick() {
    FileDialogRequest request;
    request.title = QStringLiteral("Задать имя файла для сохранения");
    request.filter = kSaveCupFilter;
    request.startFolder =
        QDir(CaptureFolder(CaptureFilePath)).filePath(CaptureBaseName(CaptureFilePath));
    request.filterIndex = CaptureFileType;
    request.confirmOverwrite = false;  // a frame may replace an existing file
    const FileDialogResult result = services_.fileChooser.SaveFile(request);
    if (!result.accepted || result.files.isEmpty()) return;
    // An index other than 1 counts as JPEG, so CaptureFileType ends up as 1 or 2.
    CaptureFileType = result.filterIndex == 1 ? 1 : 2;
    // Numbering starts again for the new name; SaveCapturedFrame moves the counter past files that
    // already exist.
    FrameCounter = 0;
    // The number is ignored because numbering is off here; just the extension is settled, so
    // "shot" with type 2 becomes "shot.jpg".
    CaptureFilePath = MakeCaptureFileName(result.files.first(), CaptureFileType, 0, false);
    ShowFileName();
}

void TCupMaster::SetCaptureControlsEnabled(bool enabled) {
    // CrossBox and VideoStandBox are left out because their state depends on the device: enabling
    // them here would open them for a device without inputs or standards.
    for (QWidget* w : {static_cast<QWidget*>(CupButton), static_cast<QWidget*>(FileButton),
                       static_cast<QWidget*>(DeviceBox), static_cast<QWidget*>(VideoSizeBox),
                       static_cast<QWidget*>(ComboSave), static_cast<QWidget*>(CheckCrop),
                       static_cast<QWidget*>(CropW)})
        w->setEnabled(enabled);
}

// Only asks for the frame and returns; EngineFrameTaken or EngineFrameNotTaken finishes the job
// later.
void TCupMaster::CupButtonClick() {
    if (CapturePending()) return;
    // The frame is taken with the mark off; the engine pauses to let a frame without it through.
    if (!Engine->TakeFrame()) {
        services_.prompter.Error(
            QStringLiteral("Видео не поступает: кадр не может быть сохранён."));
        return;
    }
    // Holds the device, size, file name, crop and save scale steady until the answer arrives,
    // since EngineFrameTaken reads the save settings then and not at the click.
    SetCaptureControlsEnabled(false);
    VideoGrabber1->update();
}

void TCupMaster::EngineFrameNotTaken() {
    // The controls and the mark are restored before the message, so the window is already back in
    // order while the box is open.
    SetCaptureControlsEnabled(true);
    UpdateMark();
    services_.prompter.Error(QStringLiteral("Камера не передала кадр. Видеокадр не сохранён."));
}

void TCupMaster::EngineFrameTaken(const QImage& frame) {
    SetCaptureControlsEnabled(true);
    FrameSaveRequest request;
    request.captureFilePath = CaptureFilePath;
    request.captureFileType = CaptureFileType;
    request.crop = CheckCrop->isChecked();
    request.cropWidth = CropW->value();
    request.autoNumber = CheckAutoNum->isChecked();
    request.saveScale = SaveScale;
    // The counter is passed by reference and keeps its value between captures. With the counter at
    // 3 and files 3 and 4 present, the frame is saved as 5 and the counter becomes 6.
    const FrameSaveResult result = SaveCapturedFrame(frame, request, FrameCounter);
    // The engine restores the mark to its state before the capture; the check box may have been
    // changed since, and this applies its current state.
    UpdateMark();
    if (result.cropSkipped)
        services_.prompter.Error(QStringLiteral("Кадр %1 x %2 слишком мал для обрезки края "
                                                "шириной %3: он сохранён без обрезки.")
                                     .arg(frame.width())
                                     .arg(frame.height())
                                     .arg(CropW->value()));
    if (!result.written) {
        services_.prompter.Error(
            QStringLiteral("Не удалось сохранить видеокадр в файл \"%1\".\n%2")
                .arg(QDir::toNativeSeparators(result.path), result.whyNotWritten));
        return;
    }
    // Reached only for a written file, so the receiver is not told of a frame that failed to save.
    // The callback is optional.
    if (AddImageFile) AddImageFile(result.path);
}

void TCupMaster::ButtonStageClick() {
    // The click has already switched the button, so this is the state the operator wants: down to
    // start, up to stop.
    const bool down = ButtonStage->isChecked();
    auto start = StageLibrary
                     ? reinterpret_cast<StartWizardFn>(StageLibrary->Resolve("StartWizard"))
                     : nullptr;
    const StopWizardFn stop = ResolveStopWizard();
    // Both functions are required before anything starts, so a wizard that can be started can also
    // be stopped.
    if (!start || !stop) {  // a module without its wizard: the button comes up
        ButtonStage->setChecked(false);
        return;
    }
    if (down) {
        // A result of 0 means the wizard did not start, so the button must not stay down and have
        // FormClose stop it.
        if (start() == 0) ButtonStage->setChecked(false);
    } else {
        stop();
    }
}
