/*
 * Lets the user choose the sections and texts of a report and remembers the last accepted choice.
 * The constructor builds the controls, ShowOptions copies Options into them and ReadControls
 * copies them back into a fresh ReportOptions. Ask ties these together: it shows the stored
 * choice, runs the dialog and stores the new one only on acceptance.
 */
#include "setraportdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name repeats the member's name, so a control can be found by it. The parent owns the
// box and deletes it.
QCheckBox* Check(const char* name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

}  // namespace

// The controls are created in reading order, and the tab order follows creation, so moving a block
// also changes how the keyboard walks through the dialog.
TSetRaportDialog::TSetRaportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SetRaportDialog"));
    setWindowTitle(QStringLiteral("Настройка отчёта"));
    // CustomizeWindowHint turns off the default title bar buttons and only the title is asked for
    // again, so the dialog is left through its two buttons or the Escape key.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);

    auto* titleRow = new QHBoxLayout();
    c1 = Check("c1", QStringLiteral("Заголовок"), this);
    e1 = Edit("e1", this);
    titleRow->addWidget(c1);
    // The stretch gives the text field all the width left over by the check box.
    titleRow->addWidget(e1, 1);
    layout->addLayout(titleRow);

    auto* durationRow = new QHBoxLayout();
    durationRow->addWidget(
        new QLabel(QStringLiteral("Продолжительность  приложения нагрузки"), this));
    e2 = Edit("e2", this);
    e2->setMaximumWidth(60);
    durationRow->addWidget(e2);
    durationRow->addWidget(new QLabel(QStringLiteral("сек"), this));
    durationRow->addStretch(1);
    layout->addLayout(durationRow);

    CheckParticulars = Check("CheckParticulars", QStringLiteral("Сведения об испытании"), this);
    layout->addWidget(CheckParticulars);

    // Two columns of four, created down the left one and then down the right one, so Tab goes by
    // column rather than by row.
    auto* sections = new QGridLayout();
    CheckImage = Check("CheckImage", QStringLiteral("Изображение"), this);
    c2 = Check("c2", QStringLiteral("Результаты измерений"), this);
    c3 = Check("c3", QStringLiteral("Статистика"), this);
    c4 = Check("c4", QStringLiteral("Гистограмма распределения"), this);
    c5 = Check("c5", QStringLiteral("График изменения твердости"), this);
    c6 = Check("c6", QStringLiteral("Вывод"), this);
    CheckBoxDataGroop = Check("CheckBoxDataGroop", QStringLiteral("Данные групп"), this);
    CheckBoxGraphGroop = Check("CheckBoxGraphGroop", QStringLiteral("Графики групп"), this);
    sections->addWidget(CheckImage, 0, 0);
    sections->addWidget(c2, 1, 0);
    sections->addWidget(c3, 2, 0);
    sections->addWidget(c4, 3, 0);
    sections->addWidget(c5, 0, 1);
    sections->addWidget(c6, 1, 1);
    sections->addWidget(CheckBoxDataGroop, 2, 1);
    sections->addWidget(CheckBoxGraphGroop, 3, 1);
    layout->addLayout(sections);

    auto* signatureRow = new QHBoxLayout();
    c7 = Check("c7", QStringLiteral("Подпись"), this);
    e3 = Edit("e3", this);
    signatureRow->addWidget(c7);
    signatureRow->addWidget(e3, 1);
    layout->addLayout(signatureRow);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Отчёт"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter in a text field accepts the dialog through this button.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    ShowOptions();
    // Has to come after all the rows are added, because the size hint is computed from them. The
    // width is at least 460, and the 0 leaves the height to the layout.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

// Overwrites whatever the controls hold. ReadControls is its mirror image, so a new option needs a
// line in both.
void TSetRaportDialog::ShowOptions() {
    c1->setChecked(Options.title);
    e1->setText(Options.titleText);
    e2->setText(Options.durationText);
    CheckParticulars->setChecked(Options.particulars);
    CheckImage->setChecked(Options.image);
    c2->setChecked(Options.results);
    c3->setChecked(Options.statistics);
    c4->setChecked(Options.histogram);
    c5->setChecked(Options.graph);
    c6->setChecked(Options.conclusion);
    CheckBoxDataGroop->setChecked(Options.groupData);
    CheckBoxGraphGroop->setChecked(Options.groupChart);
    c7->setChecked(Options.signature);
    e3->setText(Options.signatureText);
}

// Starts from the defaults, so an option not read here would fall back to its default at each
// acceptance. Texts are taken as typed; the duration is checked only when MakeConclusionLine needs
// it.
ReportOptions TSetRaportDialog::ReadControls() const {
    ReportOptions o;
    o.title = c1->isChecked();
    o.titleText = e1->text();
    o.durationText = e2->text();
    o.particulars = CheckParticulars->isChecked();
    o.image = CheckImage->isChecked();
    o.results = c2->isChecked();
    o.statistics = c3->isChecked();
    o.histogram = c4->isChecked();
    o.graph = c5->isChecked();
    o.conclusion = c6->isChecked();
    o.groupData = CheckBoxDataGroop->isChecked();
    o.groupChart = CheckBoxGraphGroop->isChecked();
    o.signature = c7->isChecked();
    o.signatureText = e3->text();
    return o;
}

// Refilling the controls first discards edits left over from a cancelled run, since the same
// dialog object can be asked again.
std::optional<ReportOptions> TSetRaportDialog::Ask() {
    ShowOptions();
    // Cancelling returns before Options is touched, so the previous choice stays in force.
    if (exec() != QDialog::Accepted) return std::nullopt;
    Options = ReadControls();
    return Options;
}
