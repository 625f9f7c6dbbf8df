/*
 * Asks for one load: "Применить" reads the field, and only a valid number is stored and closes the
 * dialog.
 */
#include "addstrdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "entrycheck.h"
#include "numberformat.h"
#include "prompter.h"

TAddStrDialog::TAddStrDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Нагрузка"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    EditStr = new QLineEdit(QStringLiteral("0"), this);
    EditStr->setObjectName("EditStr");
    EditStr->setMaxLength(kNumberEntryLength);
    row->addWidget(EditStr);
    row->addWidget(BoldLabel(QStringLiteral("кгс"), this));
    layout->addLayout(row);
    // Creates both buttons through the reference parameters, so it must run before ApplyButton is
    // connected.
    layout->addLayout(ApplyCancelRow(this, ApplyButton, CancelButton));
    connect(ApplyButton, &QPushButton::clicked, this, &TAddStrDialog::ApplyButtonClick);
    setFixedSize(sizeHint());
}

void TAddStrDialog::ApplyButtonClick() {
    // On bad input the user has already been told; the dialog stays open and value_ keeps the last
    // good number.
    if (const auto value = ReadNumberEntry(EditStr, prompter_)) {
        value_ = *value;
        accept();
    }
}

void TAddStrDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EditStr->setFocus(Qt::OtherFocusReason);
}
