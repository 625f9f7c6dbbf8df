/*
 * Lets the operator pick a scanner and its settings, and stores the result in the Scanner as the
 * choice for later runs. Select lists the devices and runs the dialog; each change of row queries
 * that device and refills the three boxes; Apply copies the boxes into the choice. List rows are
 * indexes into devices_, so the list and the vector have to be filled together and in the same
 * order.
 */
#include "scansourcedialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "entrycheck.h"

namespace {

// The name in brackets tells two scanners of the same model apart; with no vendor or model,
// "test:0" gives "test:0 (test:0)".
QString DeviceTitle(const ScanDevice& device) {
    QString title = (device.vendor + QLatin1Char(' ') + device.model).trimmed();
    if (title.isEmpty()) title = device.name;
    return title + QStringLiteral(" (") + device.name + QLatin1Char(')');
}

// Fills a box and selects `wanted` when it is there, else `current`.
void FillBox(QComboBox* box, const QStringList& items, const QString& wanted,
             const QString& current) {
    box->clear();
    box->addItems(items);
    int index = static_cast<int>(items.indexOf(wanted));
    // With items 75, 150, 300, wanted 200 and current 150, the first search gives -1 and the
    // second selects index 1; when neither is listed, the first item is taken.
    if (index < 0) index = static_cast<int>(items.indexOf(current));
    box->setCurrentIndex(index < 0 ? 0 : index);
    box->setEnabled(!items.isEmpty());
}

}  // namespace

TScanSourceDialog::TScanSourceDialog(Scanner& scanner, QWidget* parent)
    : QDialog(parent), scanner_(scanner) {
    setObjectName("ScanSourceDialog");
    setWindowTitle(QStringLiteral("Выбор источника"));
    setModal(true);
    resize(460, 340);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Сканер:"), this));
    DeviceList = new QListWidget(this);
    DeviceList->setObjectName("DeviceList");
    layout->addWidget(DeviceList, 1);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setWordWrap(true);
    layout->addWidget(StatusLabel);

    auto* form = new QFormLayout();
    SourceBox = new QComboBox(this);
    SourceBox->setObjectName("SourceBox");
    ModeBox = new QComboBox(this);
    ModeBox->setObjectName("ModeBox");
    ResolutionBox = new QComboBox(this);
    ResolutionBox->setObjectName("ResolutionBox");
    form->addRow(QStringLiteral("Источник:"), SourceBox);
    form->addRow(QStringLiteral("Режим:"), ModeBox);
    form->addRow(QStringLiteral("Разрешение, dpi:"), ResolutionBox);
    layout->addLayout(form);
    layout->addLayout(ApplyCancelRow(this, ApplyButton, CancelButton));

    connect(DeviceList, &QListWidget::currentRowChanged, this, [this] { DeviceListChange(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyButtonClick(); });
}

bool TScanSourceDialog::Select() {
    ScanStatus status;
    devices_ = scanner_.Devices(&status);
    // Clearing the list can change its current row, which would run DeviceListChange while the
    // rows and devices_ do not match.
    DeviceList->blockSignals(true);
    DeviceList->clear();
    for (const ScanDevice& device : devices_) DeviceList->addItem(DeviceTitle(device));
    DeviceList->blockSignals(false);
    // The first device is preselected when the remembered one is not in the list.
    int row = 0;
    for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].name == scanner_.Choice().device) row = static_cast<int>(i);
    if (devices_.empty()) {
        StatusLabel->setText(status.kind == ScanStatus::Failed
                                 ? status.text
                                 : QStringLiteral("Сканеры не найдены. Проверьте подключение "
                                                  "и команду scanimage -L."));
        DeviceListChange();
    } else {
        DeviceList->setCurrentRow(row);
        // setCurrentRow signals only when the row really changes, so this call makes sure the
        // boxes are filled for the new list in either case.
        DeviceListChange();
    }
    // True means ApplyButtonClick has already stored the new choice; on any other way out the
    // scanner's choice stays as it was.
    return exec() == QDialog::Accepted;
}

void TScanSourceDialog::DeviceListChange() {
    const int row = DeviceList->currentRow();
    ScanDeviceOptions options;
    bool ok = false;
    // With no valid row the options stay empty, which empties and disables the boxes, and the
    // status text set by Select is kept.
    if (row >= 0 && row < static_cast<int>(devices_.size())) {
        ScanStatus status;
        ok = scanner_.QueryOptions(devices_[size_t(row)].name, options, &status);
        StatusLabel->setText(ok ? QString() : status.text);
    }
    // Remembered settings apply only to the device they were chosen for. Testing ok first also
    // guards the index, as ok is true only for a valid row.
    const bool remembered = ok && devices_[size_t(row)].name == scanner_.Choice().device;
    const ScanChoice& choice = scanner_.Choice();
    FillBox(SourceBox, options.sources, remembered ? choice.source : QString(), options.source);
    FillBox(ModeBox, options.modes, remembered ? choice.mode : QString(), options.mode);
    QStringList resolutions;
    for (int dpi : options.resolutionsDpi) resolutions << QString::number(dpi);
    FillBox(
        ResolutionBox, resolutions,
        remembered && choice.resolutionDpi > 0 ? QString::number(choice.resolutionDpi) : QString(),
        QString::number(options.resolutionDpi));
    // A device whose options could not be read cannot be applied.
    ApplyButton->setEnabled(ok);
}

void TScanSourceDialog::ApplyButtonClick() {
    const int row = DeviceList->currentRow();
    if (row < 0 || row >= static_cast<int>(devices_.size())) return;
    ScanChoice choice;
    choice.device = devices_[size_t(row)].name;
    choice.source = SourceBox->currentText();
    choice.mode = ModeBox->currentText();
    // An empty box converts to 0, which in a ScanChoice keeps the device's own resolution.
    choice.resolutionDpi = ResolutionBox->currentText().toInt();
    scanner_.SetChoice(choice);
    accept();
}
