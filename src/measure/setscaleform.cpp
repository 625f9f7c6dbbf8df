/*
 * Modal dialog for the ruler's division. Edit fills the two entry fields and runs the dialog;
 * ApplyButtonClick checks the number and parks it in value_, from which Edit copies it out once
 * the dialog is accepted.
 */
#include "setscaleform.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "entrycheck.h"
#include "numberformat.h"
#include "prompter.h"
#include "ruler.h"

TSetScaleForm::TSetScaleForm(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Размерная линейка"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("Цена деления шкалы: "), this));
    EditMst = new QLineEdit(QStringLiteral("100"), this);
    EditMst->setObjectName("EditMst");
    EditMst->setMaxLength(kNumberEntryLength);
    row->addWidget(EditMst);
    ComboRaz = new QComboBox(this);
    ComboRaz->setObjectName("ComboRaz");
    // Items are added in unit order, so the combo box index is the unit index itself.
    for (int i = 0; i < kRulerUnitCount; ++i) ComboRaz->addItem(RulerUnitName(i));
    row->addWidget(ComboRaz);
    layout->addLayout(row);
    layout->addLayout(ApplyCancelRow(this, ApplyButton, CancelButton));
    setFixedSize(sizeHint());
    connect(ApplyButton, &QPushButton::clicked, this, &TSetScaleForm::ApplyButtonClick);
}

bool TSetScaleForm::Edit(double& division, int32_t& unitIndex) {
    EditMst->setText(FormatFixed(division, 2));
    // An index outside the known units leaves the box without a selection, and -1 is handed back
    // if none is then picked.
    ComboRaz->setCurrentIndex(unitIndex >= 0 && unitIndex < kRulerUnitCount ? unitIndex : -1);
    // Cancelling leaves both of the caller's variables untouched.
    if (exec() != QDialog::Accepted) return false;
    unitIndex = ComboRaz->currentIndex();
    division = value_;
    return true;
}

void TSetScaleForm::ApplyButtonClick() {
    // Without a valid number the dialog stays open and value_ keeps its former content.
    if (const auto value = ReadNumberEntry(EditMst, prompter_)) {
        value_ = *value;
        accept();
    }
}
