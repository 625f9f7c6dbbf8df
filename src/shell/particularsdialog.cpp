/*
 * Lets the operator edit the four texts of a TestParticulars in a modal form. The constructor
 * builds the fields and buttons once; each Edit refills the fields, waits for the answer and
 * returns a new value, so one dialog can be reused and the caller's particulars are never changed
 * here.
 */
#include "particularsdialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* Field(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(280);
    // The limit also applies to setText: a longer stored text is cut when shown, and OK returns it
    // cut.
    edit->setMaxLength(int(kMaxParticularLength));
    return edit;
}

}  // namespace

TParticularsDialog::TParticularsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ParticularsDialog"));
    setWindowTitle(QStringLiteral("Сведения об испытании"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    Specimen = Field("Specimen", this);
    Material = Field("Material", this);
    Customer = Field("Customer", this);
    Operator = Field("Operator", this);
    form->addRow(QStringLiteral("Образец"), Specimen);
    form->addRow(QStringLiteral("Материал"), Material);
    form->addRow(QStringLiteral("Заказчик / заказ"), Customer);
    form->addRow(QStringLiteral("Оператор"), Operator);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("ОК"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    // Enter pressed in a field accepts the form.
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<TestParticulars> TParticularsDialog::Edit(const TestParticulars& particulars) {
    Specimen->setText(particulars.specimen);
    Material->setText(particulars.material);
    Customer->setText(particulars.customer);
    Operator->setText(particulars.operatorName);
    // A reused dialog would otherwise open with the focus where it was last left.
    Specimen->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    // The texts are matched by position, so their order must follow the members of
    // TestParticulars; a swapped pair would still compile.
    return CleanParticulars(
        {Specimen->text(), Material->text(), Customer->text(), Operator->text()});
}
