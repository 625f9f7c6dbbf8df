/*
 * Lets the user adjust the camera through rows of slider, default button and automatic box, and
 * mirror the picture with two switches. The constructor builds and connects the widgets, then
 * FormCreate loads the switches and passes them to the engine. Each time the program shows the
 * dialog, FillRows reads the settings from the engine, tags the widgets with their index and
 * enters them in Slots. A user's change travels back through RowOf, which finds the row by that
 * tag, to the engine. The updating_ flag keeps filling from being taken for a user's change.
 */
#include "videoquality.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "captureengine.h"
#include "prompter.h"

namespace {

const char* kTag = "tag";

// Gives -1 only for a null object. A widget that has no tag yet reads as 0, since an invalid
// QVariant converts to 0, so RowOf also has to check that the slot is filled.
int TagOf(QObject* object) { return object ? object->property(kTag).toInt() : -1; }

}  // namespace

TfrmVideoQuality::TfrmVideoQuality(CaptureEngine& engine, const QString& appFolder,
                                   Prompter& prompter, QWidget* parent)
    : QDialog(parent), engine_(engine), prompter_(prompter) {
    setObjectName("frmVideoQuality");
    setWindowTitle(QStringLiteral("Настройки камеры"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);

    auto* root = new QVBoxLayout(this);
    // The dialog takes the layout's preferred size and cannot be resized by the user.
    root->setSizeConstraint(QLayout::SetFixedSize);
    auto* upper = new QGroupBox(this);
    auto* lower = new QGroupBox(this);
    auto* mirror = new QGroupBox(this);
    auto* upperGrid = new QGridLayout(upper);
    auto* lowerGrid = new QGridLayout(lower);
    root->addWidget(upper);
    root->addWidget(lower);
    root->addWidget(mirror);

    // Adds one row to the grid and returns its widgets through the reference parameters. The
    // object names are a prefix plus the name, so "Gain" gives tbrGain, btnGain and chkGain.
    auto makeRow = [this](QGridLayout* grid, const QString& label, const QString& name,
                          QSlider*& slider, QCheckBox*& check, QPushButton*& button) {
        // Read once before anything is added, because the first addWidget raises the count and the
        // other widgets would land in later rows.
        const int row = grid->rowCount();
        auto* caption = new QLabel(label, this);
        caption->setFixedWidth(110);  // the rows of both panels line up
        grid->addWidget(caption, row, 0);
        slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName("tbr" + name);
        slider->setFixedWidth(300);
        slider->setTickPosition(QSlider::TicksBothSides);
        grid->addWidget(slider, row, 1);
        button = new QPushButton(QStringLiteral("По умолчанию"), this);
        button->setObjectName("btn" + name);
        grid->addWidget(button, row, 2);
        check = new QCheckBox(QStringLiteral("Авто"), this);
        check->setObjectName("chk" + name);
        grid->addWidget(check, row, 3);
    };
    makeRow(upperGrid, QStringLiteral("Экспозиция"), "Exposure", tbrExposure, chkExposure,
            btnExposure);
    makeRow(upperGrid, QStringLiteral("Усиление"), "Gain", tbrGain, chkGain, btnGain);
    makeRow(upperGrid, QStringLiteral("Гамма"), "Gamma", tbrGamma, chkGamma, btnGamma);
    makeRow(lowerGrid, QStringLiteral("Яркость"), "Brightness", tbrBrightness, chkBrightness,
            btnBrightness);
    makeRow(lowerGrid, QStringLiteral("Контраст"), "Contrast", tbrContrast, chkContrast,
            btnContrast);
    makeRow(lowerGrid, QStringLiteral("Тон"), "Hue", tbrHue, chkHue, btnHue);
    makeRow(lowerGrid, QStringLiteral("Насыщенность"), "Saturation", tbrSaturation, chkSaturation,
            btnSaturation);
    makeRow(lowerGrid, QStringLiteral("Четкость"), "Sharpness", tbrSharpness, chkSharpness,
            btnSharpness);
    makeRow(lowerGrid, QStringLiteral("Баланс белого"), "WhiteBalance", tbrWhiteBalance,
            chkWhiteBalance, btnWhiteBalance);
    makeRow(lowerGrid, QStringLiteral("Фокус"), "Focus", tbrFocus, chkFocus, btnFocus);

    auto* mirrorLayout = new QVBoxLayout(mirror);
    FlipVert = new QCheckBox(QStringLiteral("Отразить вертикально"), mirror);
    FlipVert->setObjectName("FlipVert");
    FlipHor = new QCheckBox(QStringLiteral("Отразить горизонтально"), mirror);
    FlipHor->setObjectName("FlipHor");
    mirrorLayout->addWidget(FlipVert);
    mirrorLayout->addWidget(FlipHor);

    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName("btnClose");
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnClose);
    root->addLayout(closeRow);

    // Exposure and focus are camera controls, all other rows video quality settings. The two
    // numberings overlap (4 is both sharpness and exposure), so the tag alone does not identify a
    // setting. The handlers below capture this lambda by copy because it is local to the
    // constructor.
    auto isControl = [this](QObject* o) {
        return o == tbrExposure || o == chkExposure || o == btnExposure || o == tbrFocus ||
               o == chkFocus || o == btnFocus;
    };
    // valueChanged also fires when code moves the slider, which is why FillRows has to raise
    // updating_.
    for (QSlider* s : {tbrExposure, tbrGain, tbrGamma, tbrBrightness, tbrContrast, tbrHue,
                       tbrSaturation, tbrSharpness, tbrWhiteBalance, tbrFocus})
        connect(s, &QSlider::valueChanged, this, [=, this] { OnSetValue(isControl(s), s); });
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's own clicks arrive
    // here.
    for (QCheckBox* c : {chkExposure, chkGain, chkGamma, chkBrightness, chkContrast, chkHue,
                         chkSaturation, chkSharpness, chkWhiteBalance, chkFocus})
        connect(c, &QCheckBox::clicked, this, [=, this] { OnSetValue(isControl(c), c); });
    for (QPushButton* b : {btnExposure, btnGain, btnGamma, btnBrightness, btnContrast, btnHue,
                           btnSaturation, btnSharpness, btnWhiteBalance, btnFocus})
        connect(b, &QPushButton::clicked, this, [=, this] { OnSetDefault(isControl(b), b); });
    connect(FlipVert, &QCheckBox::toggled, this, &TfrmVideoQuality::FlipVertClick);
    connect(FlipHor, &QCheckBox::toggled, this, &TfrmVideoQuality::FlipHorClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    // Must come before FormCreate, which looks for the file at this path and may write it.
    CapSave.SetPath(QDir(appFolder).filePath(QStringLiteral("Config/Capture.stp")));
    FormCreate();
}

void TfrmVideoQuality::FormCreate() {
    if (QFileInfo::exists(CapSave.Path())) {
        CapSave.Read();  // a file that cannot be read leaves both switches off for the run
    } else {
        // The first run creates the file from the record's initial values.
        WriteRecord();
    }
    // Setting the boxes runs their handlers only when this changes them.
    const bool vert = CapSave.FlipVert(), hor = CapSave.FlipHor();
    FlipVert->setChecked(vert);
    FlipHor->setChecked(hor);
    // Sent explicitly because a box whose state did not change emits no toggled, and the engine
    // would not hear of it.
    engine_.SetVideoProcessingTopDown(FlipVert->isChecked());
    engine_.SetVideoProcessingLeftRight(FlipHor->isChecked());
}

void TfrmVideoQuality::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored; the rows are refilled only when the program shows the dialog.
    if (!event->spontaneous()) FillRows();
}

void TfrmVideoQuality::FillRows() {
    // While this is set RowOf returns null, so the slider movements below are not sent back to the
    // device.
    updating_ = true;
    FillRow(false, vq_Brightness, tbrBrightness, chkBrightness, btnBrightness);
    FillRow(false, vq_Contrast, tbrContrast, chkContrast, btnContrast);
    FillRow(false, vq_Hue, tbrHue, chkHue, btnHue);
    FillRow(false, vq_Saturation, tbrSaturation, chkSaturation, btnSaturation);
    FillRow(false, vq_Sharpness, tbrSharpness, chkSharpness, btnSharpness);
    FillRow(false, vq_Gamma, tbrGamma, chkGamma, btnGamma);
    FillRow(false, vq_WhiteBalance, tbrWhiteBalance, chkWhiteBalance, btnWhiteBalance);
    FillRow(false, vq_Gain, tbrGain, chkGain, btnGain);
    FillRow(true, cc_Exposure, tbrExposure, chkExposure, btnExposure);
    FillRow(true, cc_Focus, tbrFocus, chkFocus, btnFocus);
    updating_ = false;
}

void TfrmVideoQuality::FillRow(bool control, int index, QSlider* slider, QCheckBox* check,
                               QPushButton* button) {
    for (QObject* o : {static_cast<QObject*>(slider), static_cast<QObject*>(check),
                       static_cast<QObject*>(button)})
        o->setProperty(kTag, index);
    // Camera controls are shifted by 9: exposure (4) goes to slot 13 and focus (6) to slot 15.
    // Gain, quality setting 9, fills slot 9, the place of camera control 0, which has no row here.
    Slots[size_t(control ? index + 9 : index)] = {slider, check, button};
    const SettingState s = control ? engine_.CameraControl(index) : engine_.VideoQuality(index);
    if (s.available) {
        check->setEnabled(s.autoAvailable);
        // The box is set first because the slider and the button take their state from it:
        // automatic mode locks both.
        check->setChecked(s.automatic);
        slider->setEnabled(!check->isChecked());
        button->setEnabled(!check->isChecked());
        // The range goes before the value, since QSlider cuts a value to its current range: with
        // the initial 0 to 99, a value of 128 set first would become 99.
        slider->setMinimum(s.min);
        slider->setMaximum(s.max);
        slider->setTickInterval(s.step);
        slider->setSingleStep(std::max(1, s.step));
        // A tenth of the range, at least 1: 0 to 255 gives 25, while 0 to 5 would give 0 and the
        // page keys would do nothing.
        slider->setPageStep(std::max(1, (s.max - s.min) / 10));
        slider->setValue(s.value);
    } else {
        // A setting the device does not have shows a locked row with the handle at the right end
        // of a 0 to 1 range.
        slider->setEnabled(false);
        slider->setTickInterval(0);
        slider->setMinimum(0);
        slider->setMaximum(1);
        slider->setValue(1);
        check->setChecked(false);
        check->setEnabled(false);
        button->setEnabled(false);
    }
}

const TfrmVideoQuality::Row* TfrmVideoQuality::RowOf(bool control, QObject* sender) const {
    if (updating_) return nullptr;
    const int index = TagOf(sender);
    if (index < 0) return nullptr;
    const Row& row = Slots[size_t(control ? index + 9 : index)];
    // The slots are empty until the first FillRows. The pointer leads into the member array, so it
    // stays valid as long as the dialog does.
    return row.slider ? &row : nullptr;
}

// Serves both the slider and the box: whichever changed, the engine gets the row's mode and slider
// position together, so ticking the box also sends the current position.
void TfrmVideoQuality::OnSetValue(bool control, QObject* sender) {
    const Row* found = RowOf(control, sender);
    if (!found) return;
    const Row& row = *found;
    const int index = TagOf(sender);
    const bool automatic = row.check->isChecked();
    if (control)
        engine_.SetCameraControl(index, automatic, false, row.slider->value());
    else
        engine_.SetVideoQuality(index, automatic, false, row.slider->value());
    // Keeps the same lock as FillRow: in automatic mode only the box can be used, and clearing it
    // frees the row again.
    row.slider->setEnabled(!automatic);
    row.button->setEnabled(!automatic);
}

void TfrmVideoQuality::OnSetDefault(bool control, QObject* sender) {
    const Row* found = RowOf(control, sender);
    if (!found) return;
    const Row& row = *found;
    const int index = TagOf(sender);
    // The button is locked while the box is ticked, so a click normally finds manual mode here.
    const bool automatic = row.check->isChecked();
    if (control)
        engine_.SetCameraControl(index, automatic, true, row.slider->value());
    else
        engine_.SetVideoQuality(index, automatic, true, row.slider->value());
    // Read back from the engine because the request does not carry the default; the slider's own
    // position is passed along with it.
    const SettingState s = control ? engine_.CameraControl(index) : engine_.VideoQuality(index);
    row.slider->setValue(s.value);  // a changed position goes out as an ordinary change
}

void TfrmVideoQuality::FlipVertClick() {
    // The engine is told before the file is written, so the picture is mirrored even if writing
    // fails.
    engine_.SetVideoProcessingTopDown(FlipVert->isChecked());
    CapSave.SetFlipVert(FlipVert->isChecked());
    WriteRecord();
}

void TfrmVideoQuality::FlipHorClick() {
    engine_.SetVideoProcessingLeftRight(FlipHor->isChecked());
    CapSave.SetFlipHor(FlipHor->isChecked());
    WriteRecord();
}

void TfrmVideoQuality::WriteRecord() {
    // A failure is only reported: the switches keep their state for this run. FormCreate can bring
    // up this message while the dialog is still being constructed.
    if (const FileStatus st = CapSave.Write(); !st)
        prompter_.Error(QStringLiteral("Не удалось записать файл \"%1\".\n%2")
                            .arg(QDir::toNativeSeparators(CapSave.Path()), st.reason));
}

// The close button, Esc and the window's own close button all reach this function through
// QDialog's reject, so the record is written whichever way the dialog is closed.
void TfrmVideoQuality::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TfrmVideoQuality::FormClose() { WriteRecord(); }
