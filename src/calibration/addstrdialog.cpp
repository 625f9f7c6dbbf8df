#include "addstrdialog.h"

#include <QHBoxLayout>
#include <QLabel>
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
    auto* buttons = new QHBoxLayout();
    ApplyButton = new QPushButton(QStringLiteral("Применить"), this);
    ApplyButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addStretch(1);
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(ApplyButton, &QPushButton::clicked, this, &TAddStrDialog::ApplyButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

void TAddStrDialog::ApplyButtonClick() {
    if (const auto value = ReadNumberEntry(EditStr, prompter_)) {
        value_ = *value;
        accept();
    }
}
