/*
 * Lets the operator enter a name and a scale, typed in or measured on a picture. Measuring runs
 * from the file chooser through the calibration window and ends by filling the scale field, so a
 * measured value passes the same check as a typed one. Value() changes only on a successful apply,
 * whereas Name() is read from the field at each call. A caller should therefore use both right
 * after exec() has returned Accepted.
 */
#include "mstdialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "entrycheck.h"
#include "filechooser.h"
#include "imagefiles.h"
#include "kalibwin.h"
#include "loadtables.h"
#include "numberformat.h"
#include "prompter.h"

TMstDialog::TMstDialog(Prompter& prompter, FileChooser& fileChooser, TKalibWin& kalibWin,
                       QWidget* parent)
    : QDialog(parent), prompter_(prompter), fileChooser_(fileChooser), kalibWin_(kalibWin) {
    setWindowTitle(QStringLiteral("Масштаб"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    EditName = new QLineEdit(QStringLiteral("Масштаб"), this);
    EditName->setObjectName("EditName");
    // One less than the field in the file, which keeps at most 51 characters of a name.
    EditName->setMaxLength(kScaleNameBytes - 1);
    EditName->setMinimumWidth(180);
    EditMst = new QLineEdit(QStringLiteral("1"), this);
    EditMst->setObjectName("EditMst");
    EditMst->setMaxLength(kNumberEntryLength);
    row->addWidget(EditName, 1);
    row->addWidget(BoldLabel(QStringLiteral("1:"), this));
    row->addWidget(EditMst);
    row->addWidget(BoldLabel(QStringLiteral("мкм"), this));
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout();
    KalibButton = new QPushButton(QStringLiteral("Калибр"), this);
    ApplyButton = new QPushButton(QStringLiteral("Применить"), this);
    ApplyButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(KalibButton);
    buttons->addStretch(1);
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(KalibButton, &QPushButton::clicked, this, &TMstDialog::KalibButtonClick);
    connect(ApplyButton, &QPushButton::clicked, this, &TMstDialog::ApplyButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

QString TMstDialog::Name() const { return StorableScaleName(EditName->text()); }

void TMstDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog object is reused, and without this the focus would stay where the last use left
    // it.
    EditName->setFocus();
}

void TMstDialog::ApplyButtonClick() {
    // On a bad number ReadNumberEntry has already told the operator; the dialog stays open and
    // value_ keeps its earlier number.
    if (const auto value = ReadNumberEntry(EditMst, prompter_)) {
        value_ = *value;
        accept();
    }
}

void TMstDialog::KalibButtonClick() {
    FileDialogRequest request;
    request.title = QStringLiteral("Открыть изображение");
    request.filter = OpenPictureFilter();
    const FileDialogResult chosen = fileChooser_.OpenFiles(request, false);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    const QImage picture = LoadImageFile(chosen.files.first());
    if (picture.isNull()) {
        prompter_.Error(QStringLiteral("Не удалось прочитать изображение:\n") +
                        QDir::toNativeSeparators(chosen.files.first()));
        return;
    }
    kalibWin_.SetPicture(picture);
    // Only the text is set, and applying parses that text, so the scale is rounded to four
    // decimals: 10 micrometres over 48.3 pixels is 0.20704 and becomes 0.2070. Cancelling the
    // calibration leaves the field as it was.
    if (kalibWin_.exec() == QDialog::Accepted) EditMst->setText(FormatFixed(kalibWin_.Scale(), 4));
}
