/*
 * Builds the group editor window and passes the operator's actions to a GroupEditorModel, which
 * holds the rows. Showing the window loads the measurements into the model, and ShowRows copies
 * them to the table; a typed cell goes back through itemChanged. While ShowRows writes, filling_
 * keeps that signal from returning the same texts to the model. Applying asks the model for a
 * finished group, hands it to the collection and can also save it to a file.
 */
#include "formgroop.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "filechooser.h"
#include "groopcompare.h"
#include "groupdialogs.h"
#include "prompter.h"

namespace {

// The in-place editor of a cell lets through only what the cell rules allow.
class CellDelegate : public QStyledItemDelegate {
  public:
    // The check box is borrowed and must outlive the delegate. It is read each time an editor is
    // asked for, so ticking it changes which cells can be edited without rebuilding the table.
    CellDelegate(const QCheckBox* reference, QObject* parent)
        : QStyledItemDelegate(parent), reference_(reference) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Returning no editor is what makes a cell read-only, since the table itself allows every
        // edit trigger.
        if (!CellEditable(index.column(), reference_->isChecked())) return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The property marks the widget as a cell editor and tells eventFilter its column. The
        // filter goes on the top-level window, which is this dialog, because the key rules need
        // its check box.
        editor->setProperty("cellColumn", index.column());
        editor->installEventFilter(parent->window());
        return editor;
    }

  private:
    const QCheckBox* reference_;
};

}  // namespace

// Lays out the widgets and connects them; no measurement is read until the window is shown. The
// collection, prompter and file chooser are kept as references and must outlive the dialog.
TFormGroop::TFormGroop(GroopCompare& groups, const QString& appFolder, Prompter& prompter,
                       FileChooser& fileChooser, QWidget* parent)
    : QDialog(parent),
      groups_(groups),
      appFolder_(appFolder),
      prompter_(prompter),
      fileChooser_(fileChooser) {
    setWindowTitle(QStringLiteral("Редактор групп"));
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel(QStringLiteral("Название группы"), this));
    GroopName = new QLineEdit(this);
    GroopName->setObjectName("GroopName");
    left->addWidget(GroopName);
    CheckBoxSample = new QCheckBox(QStringLiteral("Эталон"), this);
    left->addWidget(CheckBoxSample);
    StringGridGroop = new QTableWidget(0, 2, this);
    StringGridGroop->setObjectName("StringGridGroop");
    StringGridGroop->setHorizontalHeaderLabels(
        {QStringLiteral("Дистанция, мкм"), QStringLiteral("HV")});
    StringGridGroop->verticalHeader()->hide();
    StringGridGroop->horizontalHeader()->setDefaultSectionSize(80);
    // Rows grow with the font but never go below 18 pixels: a font height of 12 gives 16 and so
    // 18, one of 20 gives 24.
    StringGridGroop->verticalHeader()->setDefaultSectionSize(
        std::max(18, fontMetrics().height() + 4));
    // At least the stated width, and never narrower than the header in the font in use.
    StringGridGroop->setColumnWidth(
        0, std::max(100, fontMetrics().horizontalAdvance(QStringLiteral("Дистанция, мкм")) + 14));
    StringGridGroop->setColumnWidth(1, 70);
    StringGridGroop->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The table does not take ownership of a delegate, so it is also made the delegate's parent.
    StringGridGroop->setItemDelegate(new CellDelegate(CheckBoxSample, StringGridGroop));
    left->addWidget(StringGridGroop, 1);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    auto* values = new QGroupBox(QStringLiteral("Заданные значения"), this);
    auto* valuesLayout = new QGridLayout(values);
    valuesLayout->addWidget(new QLabel(QStringLiteral("Начальное значение"), values), 0, 0);
    EditStart = new QLineEdit(QStringLiteral("0"), values);
    valuesLayout->addWidget(EditStart, 0, 1);
    valuesLayout->addWidget(new QLabel(QStringLiteral("Шаг"), values), 1, 0);
    EditStep = new QLineEdit(QStringLiteral("100"), values);
    valuesLayout->addWidget(EditStep, 1, 1);
    RadioButtonAll = new QRadioButton(QStringLiteral("С начала"), values);
    RadioButtonAll->setChecked(true);
    RadioButtonCurrent = new QRadioButton(QStringLiteral("С текущего значения"), values);
    valuesLayout->addWidget(RadioButtonAll, 2, 0, 1, 2);
    valuesLayout->addWidget(RadioButtonCurrent, 3, 0, 1, 2);
    ButtonSetMetric = new QPushButton(QStringLiteral("Выполнить разметку"), values);
    valuesLayout->addWidget(ButtonSetMetric, 4, 0, 1, 2);
    right->addWidget(values);
    auto* mask = new QGroupBox(QStringLiteral("Шаблон"), this);
    auto* maskLayout = new QVBoxLayout(mask);
    ButtonLoadMask = new QPushButton(QStringLiteral("Загрузить шаблон разметки"), mask);
    ButtonSaveMask = new QPushButton(QStringLiteral("Сохранить шаблон разметки"), mask);
    maskLayout->addWidget(ButtonLoadMask);
    maskLayout->addWidget(ButtonSaveMask);
    right->addWidget(mask);
    CheckBoxSaveGroop = new QCheckBox(QStringLiteral("Сохранить группу"), this);
    right->addWidget(CheckBoxSaveGroop);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout();
    Button3 = new QPushButton(QStringLiteral("Применить"), this);
    // Enter in one of the plain edits therefore applies the group.
    Button3->setDefault(true);
    Button4 = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    right->addLayout(buttons);
    layout->addLayout(right);
    // The size is at least 496 by 303, and larger where the font or style makes the layout need
    // it.
    resize(std::max(496, sizeHint().width()), std::max(303, sizeHint().height()));

    connect(ButtonSetMetric, &QPushButton::clicked, this, &TFormGroop::ButtonSetMetricClick);
    connect(ButtonLoadMask, &QPushButton::clicked, this, &TFormGroop::ButtonLoadMaskClick);
    connect(ButtonSaveMask, &QPushButton::clicked, this, &TFormGroop::ButtonSaveMaskClick);
    connect(Button3, &QPushButton::clicked, this, &TFormGroop::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged comes for changes by the program as well as by the operator; only the operator's
    // may reach the model.
    connect(StringGridGroop, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_) model_.SetCell(item->row(), item->column(), item->text());
    });
}

void TFormGroop::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs at every show, so a dialog that is kept and opened again asks for the measurements
    // anew.
    FormShow();
}

void TFormGroop::FormShow() {
    // When nothing is loaded the table keeps the rows it had.
    if (model_.LoadDatabase(appFolder_)) ShowRows();
}

// Makes the table match the model: the row count drops surplus rows or adds empty ones, and cells
// that already exist are reused with new text.
void TFormGroop::ShowRows() {
    filling_ = true;
    const auto& rows = model_.Rows();
    StringGridGroop->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < 2; ++c) {
            const QString& text = c == kDistanceColumn ? rows[r].distance : rows[r].hardness;
            QTableWidgetItem* item = StringGridGroop->item(r, c);
            // Cells of new rows have no item yet. Once set, the item belongs to the table.
            if (!item) {
                item = new QTableWidgetItem();
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                StringGridGroop->setItem(r, c, item);
            }
            item->setText(text);
        }
    }
    // Must be cleared again, or later typing would no longer reach the model.
    filling_ = false;
}

// Checks typed characters in the cell editors before they are inserted. Keys without printable
// text, such as arrows and Backspace, go on untouched, as do the events of widgets without the
// column property.
bool TFormGroop::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* editor = qobject_cast<QLineEdit*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (editor && editor->property("cellColumn").isValid() && !key->text().isEmpty() &&
            key->text().at(0).isPrint()) {
            const int column = editor->property("cellColumn").toInt();
            const auto accepted = FilterCellKey(column, CheckBoxSample->isChecked(), editor->text(),
                                                key->text().at(0));
            // Returning true swallows the key, so a refused character never appears in the cell.
            if (!accepted) return true;
            // The filter may answer with another character than the one typed. That one is
            // inserted by hand and the original key is swallowed, otherwise both would appear.
            if (*accepted != key->text().at(0)) {
                editor->insert(QString(*accepted));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true when there was something to report, so that callers can use it as their condition
// to stop.
bool TFormGroop::Notify(const std::optional<EditorNotice>& notice) {
    if (!notice) return false;
    prompter_.Show(notice->caption, notice->text, notice->icon, Prompter::Ok);
    return true;
}

void TFormGroop::ButtonSetMetricClick() {
    // This is −1 when the table has no current cell; the model gets it as it is, together with the
    // choice of start.
    const int current = StringGridGroop->currentRow();
    // The table is redrawn only when the marking went through without a notice.
    if (!Notify(model_.MarkUp(EditStart->text(), EditStep->text(), RadioButtonCurrent->isChecked(),
                              current)))
        ShowRows();
}

void TFormGroop::ButtonLoadMaskClick() {
    const FileDialogResult chosen = fileChooser_.OpenFiles(TemplateOpenRequest(appFolder_), false);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    Notify(model_.LoadTemplate(chosen.files.first()));
    // Redrawn even after a notice, so that the table shows whatever rows the model holds now.
    ShowRows();
}

void TFormGroop::ButtonSaveMaskClick() {
    // Checked before the file dialog opens, so the operator is not asked for a name when there is
    // nothing that can be saved.
    if (Notify(model_.CheckTemplateSavable())) return;
    const FileDialogResult chosen = fileChooser_.SaveFile(TemplateSaveRequest(appFolder_));
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    Notify(model_.SaveTemplate(WithDefaultExtension(chosen.files.first(), QStringLiteral("msk"))));
}

void TFormGroop::Button3Click() {
    auto outcome = model_.Apply(GroopName->text(), CheckBoxSample->isChecked(), groups_);
    // The outcome is either a notice or a group. After a notice the window stays open with the
    // input as typed.
    if (const auto* notice = std::get_if<EditorNotice>(&outcome)) {
        Notify(*notice);
        return;
    }
    const NewGroup& group = std::get<NewGroup>(outcome);
    groups_.AddGroup(group.points, group.name, group.isReference);
    // The proposed file name comes from the stored record and not from the edit, because AddGroup
    // passes the name through FitGroupName. Cancelling the file dialog only skips the file.
    if (CheckBoxSaveGroop->isChecked()) {
        const FileDialogResult chosen = fileChooser_.SaveFile(
            GroupSaveRequest(appFolder_, groups_.Group(groups_.GroupCount() - 1).Name));
        if (chosen.accepted && !chosen.files.isEmpty()) {
            const GroupFileResult saved = groups_.SaveGroupFile(
                WithDefaultExtension(chosen.files.first(), QStringLiteral("phg")),
                groups_.GroupCount() - 1);
            if (!saved.message.isEmpty()) prompter_.Error(saved.message);
        }
    }
    // Closes even when the file could not be written: the collection is changed before the saving,
    // and applying once more would add the group again.
    accept();
}
