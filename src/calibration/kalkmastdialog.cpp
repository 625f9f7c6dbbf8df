/*
 * Asks for the physical length that belongs to a measured screen length. The caller writes both
 * fields before exec() and reads them back as text after it, as no number is stored here. The
 * screen size is a label and can't be edited, while the physical size is checked when it is
 * applied. The dialog closes as accepted only with a positive number, so a reader of FSz after
 * acceptance can rely on one.
 */
#include "kalkmastdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "entrycheck.h"
#include "numberformat.h"
#include "prompter.h"

TKalkMastDialog::TKalkMastDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Вычисление масштаба"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setVerticalSpacing(2);
    layout->addWidget(new QLabel(QStringLiteral("Экранный размер:"), this), 0, 0);
    ScrSz = new QLabel(this);
    ScrSz->setObjectName("ScrSz");
    layout->addWidget(ScrSz, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("пикс"), this), 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Физический размер:"), this), 1, 0);
    FSz = new QLineEdit(this);
    FSz->setObjectName("FSz");
    FSz->setMaxLength(kNumberEntryLength);
    layout->addWidget(FSz, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("мкм"), this), 1, 2);
    ApplyButton = new QPushButton(QStringLiteral("Применить"), this);
    ApplyButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    layout->addWidget(ApplyButton, 0, 3);
    layout->addWidget(CancelButton, 1, 3);
    connect(ApplyButton, &QPushButton::clicked, this, &TKalkMastDialog::ApplyButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed, but it grows past 330 by 54 when the font or the texts need more room.
    setFixedSize(std::max(330, sizeHint().width()), std::max(54, sizeHint().height()));
}

void TKalkMastDialog::ApplyButtonClick() {
    const auto physical = ParseDecimal(FSz->text());
    // The negated comparison also refuses NaN, which a plain "<= 0" would let through.
    if (!physical || !(*physical > 0.0f)) {
        prompter_.Error(
            QStringLiteral("Введите физический размер: положительное число микрометров."));
        FSz->setFocus();
        FSz->selectAll();
        return;
    }
    accept();
}
