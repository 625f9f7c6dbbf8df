/*
 * Edits the load and scale tables through two lists with buttons to add, delete and change
 * entries. Edit() copies the caller's tables into WorkLoads and WorkScales, fills the lists and
 * copies the result back only on acceptance. Row i of a list stands for entry i of its table, so
 * each handler changes the table first and then makes the same change in the list. The row-change
 * handlers store the operator's selection in the table; code that changes a list itself blocks
 * them, because the table functions have already set the selected index.
 */
#include "setdialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "addstrdialog.h"
#include "entrycheck.h"
#include "mstdialog.h"
#include "numberformat.h"

namespace {

// The widgets are handed out through the reference parameters, so the members they are bound to
// are valid only after this call. The group belongs to the parent and owns the list and buttons.
QGroupBox* ListGroup(const QString& title, QListWidget*& list, QPushButton*& add, QPushButton*& del,
                     QPushButton*& edit, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(group);
    list = new QListWidget(group);
    layout->addWidget(list, 1);
    auto* buttons = new QVBoxLayout();
    add = new QPushButton(QStringLiteral("Добавить"), group);
    del = new QPushButton(QStringLiteral("Удалить"), group);
    edit = new QPushButton(QStringLiteral("Правка"), group);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addWidget(edit);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return group;
}

}  // namespace

TSetDialog::TSetDialog(TAddStrDialog& addStrDialog, TMstDialog& mstDialog, QWidget* parent)
    : QDialog(parent), addStrDialog_(addStrDialog), mstDialog_(mstDialog) {
    setWindowTitle(QStringLiteral("Настройка"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout();
    groups->addWidget(
        ListGroup(QStringLiteral("Масштаб"), MastList, AddMast, DelMast, EditMast, this), 3);
    groups->addWidget(ListGroup(QStringLiteral("Нагрузка (кгс)"), PList, AddStrengh, DelStrengh,
                                EditStrengh, this),
                      2);
    layout->addLayout(groups, 1);
    auto* more = new QHBoxLayout();
    LabButton = new QPushButton(QStringLiteral("Лабораторная база…"), this);
    LabButton->setObjectName(QStringLiteral("LabButton"));
    more->addWidget(LabButton);
    more->addStretch(1);
    layout->addLayout(more);
    // This call sets both button pointers and connects "Отмена", which is why only "Применить" is
    // connected below.
    layout->addLayout(ApplyCancelRow(this, ApplyButton, CancelButton));
    setFixedSize(481, 349);

    connect(ApplyButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(AddStrengh, &QPushButton::clicked, this, &TSetDialog::AddStrenghClick);
    connect(EditStrengh, &QPushButton::clicked, this, &TSetDialog::EditStrenghClick);
    connect(DelStrengh, &QPushButton::clicked, this, &TSetDialog::DelStrenghClick);
    connect(AddMast, &QPushButton::clicked, this, &TSetDialog::AddMastClick);
    connect(EditMast, &QPushButton::clicked, this, &TSetDialog::EditMastClick);
    connect(DelMast, &QPushButton::clicked, this, &TSetDialog::DelMastClick);
    connect(PList, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports -1 when no row is current. That must not reach the table, where an
        // index is expected to name an entry.
        if (row >= 0) WorkLoads.selectedIndex = row;
    });
    connect(MastList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) WorkScales.selectedIndex = row;
    });
}

bool TSetDialog::Edit(LoadTable& loads, ScaleTable& scales) {
    WorkLoads = loads;
    WorkScales = scales;
    FillLists();
    // On cancel the working copies keep the abandoned edits, but the next Edit() overwrites them
    // before they are shown.
    if (exec() != QDialog::Accepted) return false;
    loads = WorkLoads;
    scales = WorkScales;
    return true;
}

void TSetDialog::FillLists() {
    // Clearing and refilling moves the current row, and the handlers would write those passing
    // values into selectedIndex before it is used below.
    const QSignalBlocker blockLoads(PList);
    const QSignalBlocker blockScales(MastList);
    PList->clear();
    for (int i = 0; i < WorkLoads.count; ++i) PList->addItem(LoadItemText(WorkLoads.loads[i]));
    PList->setCurrentRow(WorkLoads.selectedIndex < WorkLoads.count ? WorkLoads.selectedIndex : -1);
    MastList->clear();
    for (int i = 0; i < WorkScales.count; ++i)
        MastList->addItem(ScaleLineText(WorkScales.entries[i]));
    MastList->setCurrentRow(WorkScales.selectedIndex < WorkScales.count ? WorkScales.selectedIndex
                                                                        : -1);
}

void TSetDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The button states are set here because the tables are already filled when the dialog is
    // shown. Adding stops at 100 entries, deleting at none.
    AddStrengh->setEnabled(WorkLoads.count < kMaxTableEntries);
    DelStrengh->setEnabled(WorkLoads.count > 0);
    AddMast->setEnabled(WorkScales.count < kMaxTableEntries);
    DelMast->setEnabled(WorkScales.count > 0);
}

void TSetDialog::AddStrenghClick() {
    // The order of the conditions matters: the load is added only after acceptance, and a full
    // table refuses it, in which case the list gets no row either.
    if (addStrDialog_.exec() == QDialog::Accepted && AddLoad(WorkLoads, addStrDialog_.Value())) {
        const QSignalBlocker block(PList);
        PList->addItem(LoadItemText(addStrDialog_.Value()));
        PList->setCurrentRow(PList->count() - 1);
    }
    AddStrengh->setEnabled(WorkLoads.count < kMaxTableEntries);
    DelStrengh->setEnabled(true);
}

void TSetDialog::EditStrenghClick() {
    const int row = PList->currentRow();
    if (row < 0 || row >= WorkLoads.count) return;
    // The editor gets four decimals where the list shows three, so a load of 0.0981 listed as
    // 0,098 doesn't lose its last digit when it is edited.
    addStrDialog_.EditStr->setText(FormatFixed(WorkLoads.loads[row], 4));
    if (addStrDialog_.exec() != QDialog::Accepted) return;
    // The entry is changed in place and keeps its position even if its value is now out of order;
    // sorting is left to the caller of Edit().
    WorkLoads.loads[row] = addStrDialog_.Value();
    PList->item(row)->setText(LoadItemText(WorkLoads.loads[row]));
}

void TSetDialog::DelStrenghClick() {
    const int row = PList->currentRow();
    // Without a current row the index is -1, which DeleteLoad refuses, so nothing is removed from
    // the list.
    if (!DeleteLoad(WorkLoads, row)) return;
    const QSignalBlocker block(PList);
    // takeItem gives up ownership of the item, so it has to be deleted here. It also moves the
    // current row, and without the blocker the handler would overwrite the index DeleteLoad has
    // just set.
    delete PList->takeItem(row);
    // Deleting row 2 of four leaves the selected index at 1, and row 1 becomes current.
    PList->setCurrentRow(WorkLoads.count > 0 ? WorkLoads.selectedIndex : -1);
    AddStrengh->setEnabled(true);
    DelStrengh->setEnabled(WorkLoads.count > 0);
}

void TSetDialog::AddMastClick() {
    if (mstDialog_.exec() == QDialog::Accepted &&
        AddScale(WorkScales, {mstDialog_.Name(), mstDialog_.Value()})) {
        const QSignalBlocker block(MastList);
        // The text is built from the stored entry, so the list shows what the table holds.
        // AddScale has raised count, hence the - 1.
        MastList->addItem(ScaleLineText(WorkScales.entries[WorkScales.count - 1]));
        MastList->setCurrentRow(MastList->count() - 1);
    }
    AddMast->setEnabled(WorkScales.count < kMaxTableEntries);
    DelMast->setEnabled(true);
}

void TSetDialog::EditMastClick() {
    const int row = MastList->currentRow();
    if (row < 0 || row >= WorkScales.count) return;
    // The same dialog serves adding, and its fields keep their text, so the next "Добавить" starts
    // from what was entered here.
    mstDialog_.EditName->setText(WorkScales.entries[row].name);
    mstDialog_.EditMst->setText(FormatFixed(WorkScales.entries[row].micrometresPerPixel, 4));
    if (mstDialog_.exec() != QDialog::Accepted) return;
    WorkScales.entries[row] = {mstDialog_.Name(), mstDialog_.Value()};
    MastList->item(row)->setText(ScaleLineText(WorkScales.entries[row]));
}

void TSetDialog::DelMastClick() {
    const int row = MastList->currentRow();
    if (!DeleteScale(WorkScales, row)) return;
    const QSignalBlocker block(MastList);
    delete MastList->takeItem(row);
    // When row 0 of three is deleted the index stays 0, which now names the former second scale.
    // An emptied table also has index 0, so the count decides whether a row is selected at all.
    MastList->setCurrentRow(WorkScales.count > 0 ? WorkScales.selectedIndex : -1);
    AddMast->setEnabled(true);
    DelMast->setEnabled(WorkScales.count > 0);
}
