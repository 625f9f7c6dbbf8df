/*
 * Ties the depth widgets to one DepthSettings value and to the file that keeps it. The constructor
 * builds the widgets, reads the file and fills the inputs. After that an edit goes through
 * InputChanged, which rebuilds settings_ and emits SettingsChanged, and a finished edit goes on to
 * SaveSettings, which writes only when settings_ differs from saved_. The depths of the groups are
 * not worked out here: they arrive through ShowDepths as a finished DepthView.
 */
#include "depthpanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "numberformat.h"
#include "prompter.h"

namespace {

// The shortest text that reads back as the value, with the locale's decimal separator.
QString HardnessText(float hv) {
    QString text = QString::number(double(hv), 'g', QLocale::FloatingPointShortest);
    // QString::number writes a point whatever the locale, so the separator is exchanged
    // afterwards: 612.5 becomes "612,5" under a comma locale.
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// A typed hardness, with a point or a comma; not a number when nothing readable was typed.
float TypedHardness(const QLineEdit* edit) {
    // NaN compares unequal even to itself, so while a field holds it SaveSettings finds a
    // difference at each call. If it reaches the file, DecodeDepthSettings puts the field's
    // default in its place at the next start.
    return ParseDecimal(edit->text()).value_or(std::numeric_limits<float>::quiet_NaN());
}

}  // namespace

DepthPanel::DepthPanel(const QString& settingsPath, Prompter& prompter, QWidget* parent)
    : QGroupBox(QStringLiteral("Глубина упрочнения"), parent),
      settingsPath_(settingsPath),
      prompter_(prompter) {
    setObjectName("DepthPanel");
    auto* layout = new QVBoxLayout(this);
    // Kept as a member because ShowMethodInputs shows and hides whole rows, label included,
    // through the layout.
    inputs_ = new QFormLayout();
    layout->addLayout(inputs_);

    ComboDepthMethod = new QComboBox(this);
    ComboDepthMethod->setObjectName("ComboDepthMethod");
    // The order must follow the values of DepthMethod, 0 to 3: ShowSettings and InputChanged cast
    // between the index and the enum.
    ComboDepthMethod->addItems({QStringLiteral("CHD"), QStringLiteral("SHD"), QStringLiteral("NHD"),
                                QStringLiteral("своя граница")});
    ComboDepthMethod->setItemData(0, QStringLiteral("Цементация: граница 550 HV"), Qt::ToolTipRole);
    ComboDepthMethod->setItemData(
        1, QStringLiteral("Закалка ТВЧ или пламенем: 0,8 × минимальной твёрдости поверхности"),
        Qt::ToolTipRole);
    ComboDepthMethod->setItemData(2, QStringLiteral("Азотирование: твёрдость сердцевины + 50 HV"),
                                  Qt::ToolTipRole);
    inputs_->addRow(QStringLiteral("Метод"), ComboDepthMethod);

    auto hardnessEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        // textEdited comes only from the operator's typing, not from setText, so ShowSettings can
        // fill the edits without setting off InputChanged. The depths follow each keystroke, while
        // the file waits for editingFinished.
        connect(edit, &QLineEdit::textEdited, this, &DepthPanel::InputChanged);
        connect(edit, &QLineEdit::editingFinished, this, &DepthPanel::SaveSettings);
        return edit;
    };
    EditChdLimit = hardnessEdit("EditChdLimit");
    inputs_->addRow(QStringLiteral("Граница, HV"), EditChdLimit);
    EditSurfaceHardness = hardnessEdit("EditSurfaceHardness");
    inputs_->addRow(QStringLiteral("Мин. твёрдость поверхности, HV"), EditSurfaceHardness);
    SpinCorePoints = new QSpinBox(this);
    SpinCorePoints->setObjectName("SpinCorePoints");
    SpinCorePoints->setRange(1, kMaxCorePoints);
    inputs_->addRow(QStringLiteral("Точек сердцевины"), SpinCorePoints);
    EditCoreHardness = hardnessEdit("EditCoreHardness");
    EditCoreHardness->setPlaceholderText(QStringLiteral("по точкам"));
    inputs_->addRow(QStringLiteral("Твёрдость сердцевины, HV"), EditCoreHardness);
    EditCustomLimit = hardnessEdit("EditCustomLimit");
    inputs_->addRow(QStringLiteral("Своя граница, HV"), EditCustomLimit);

    LabelHeading = new QLabel(this);
    LabelHeading->setObjectName("LabelHeading");
    LabelHeading->setWordWrap(true);
    layout->addWidget(LabelHeading);

    DepthTable = new QTableWidget(this);
    DepthTable->setObjectName("DepthTable");
    DepthTable->verticalHeader()->hide();
    DepthTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(DepthTable, 1);

    // Both copies start equal, so leaving a field untouched writes nothing.
    settings_ = saved_ = ReadDepthSettings(settingsPath_);
    ShowSettings();
    // An empty collection gives the headers and no rows, so the table has its columns before the
    // first real view comes.
    ShowDepths(BuildDepthView(GroopCompare(), settings_));

    // A choice here is complete at once, so it is saved in the same step. InputChanged must run
    // first, because SaveSettings looks at settings_ and not at the widgets.
    connect(ComboDepthMethod, &QComboBox::currentIndexChanged, this, [this] {
        InputChanged();
        SaveSettings();
    });
    connect(SpinCorePoints, &QSpinBox::valueChanged, this, [this] {
        InputChanged();
        SaveSettings();
    });
}

void DepthPanel::ShowSettings() {
    // setCurrentIndex and setValue emit the same signals as the operator's choice. Once the
    // handlers are connected, an unblocked one would read half-filled edits back over settings_.
    const QSignalBlocker comboBlock(ComboDepthMethod), spinBlock(SpinCorePoints);
    ComboDepthMethod->setCurrentIndex(static_cast<int>(settings_.method));
    EditChdLimit->setText(HardnessText(settings_.chdLimitHv));
    EditSurfaceHardness->setText(HardnessText(settings_.surfaceHardnessHv));
    SpinCorePoints->setValue(settings_.corePoints);
    // Zero means that the core comes from the points; it is shown as an empty edit, so that the
    // placeholder says so.
    EditCoreHardness->setText(
        settings_.coreHardnessHv == 0 ? QString() : HardnessText(settings_.coreHardnessHv));
    EditCustomLimit->setText(HardnessText(settings_.customLimitHv));
    ShowMethodInputs();
}

// Leaves visible only the rows the chosen method uses. Hidden edits keep their text and
// InputChanged still reads them, so going back to a method finds its earlier limit.
void DepthPanel::ShowMethodInputs() {
    const DepthMethod m = settings_.method;
    inputs_->setRowVisible(EditChdLimit, m == DepthMethod::Chd);
    inputs_->setRowVisible(EditSurfaceHardness, m == DepthMethod::Shd);
    inputs_->setRowVisible(SpinCorePoints, m == DepthMethod::Nhd);
    inputs_->setRowVisible(EditCoreHardness, m == DepthMethod::Nhd);
    inputs_->setRowVisible(EditCustomLimit, m == DepthMethod::Custom);
    // Core points matter only while no core hardness is typed.
    SpinCorePoints->setEnabled(EditCoreHardness->text().trimmed().isEmpty());
    LabelHeading->setText(Heading());
}

void DepthPanel::InputChanged() {
    settings_.method = static_cast<DepthMethod>(ComboDepthMethod->currentIndex());
    settings_.chdLimitHv = TypedHardness(EditChdLimit);
    settings_.surfaceHardnessHv = TypedHardness(EditSurfaceHardness);
    settings_.corePoints = SpinCorePoints->value();
    // Empty and unreadable differ here: an empty edit gives 0, the core from the points, while
    // unreadable text gives NaN and leaves the NHD limit undetermined.
    settings_.coreHardnessHv =
        EditCoreHardness->text().trimmed().isEmpty() ? 0 : TypedHardness(EditCoreHardness);
    settings_.customLimitHv = TypedHardness(EditCustomLimit);
    ShowMethodInputs();
    // Emitted last, so that a listener calling Settings() or Heading() gets the new values.
    emit SettingsChanged();
}

void DepthPanel::SaveSettings() {
    if (settings_ == saved_) return;
    // On failure saved_ stays as it was, so the next finished edit tries the file again.
    if (const FileStatus st = WriteDepthSettings(settingsPath_, settings_); !st) {
        prompter_.Error(FileFailureText(QStringLiteral("Не удалось записать файл настроек"),
                                        settingsPath_, st));
        return;
    }
    saved_ = settings_;
}

QString DepthPanel::Heading() const { return DepthHeading(settings_); }

const QAbstractItemModel* DepthPanel::DepthModel() const { return DepthTable->model(); }

void DepthPanel::ShowDepths(const DepthView& view) {
    // clear() drops items and header texts but keeps the dimensions, so both counts are set anew.
    // The column count comes before the labels, which need existing columns.
    DepthTable->clear();
    DepthTable->setColumnCount(static_cast<int>(view.headers.size()));
    DepthTable->setHorizontalHeaderLabels(view.headers);
    DepthTable->setRowCount(static_cast<int>(view.rows.size()));
    for (int r = 0; r < static_cast<int>(view.rows.size()); ++r)
        for (int c = 0; c < view.rows[size_t(r)].size(); ++c) {
            // The alignment test reads cell 3 while placing cell 2, so each row must have at least
            // four cells; BuildDepthView makes five.
            auto* item = new QTableWidgetItem(view.rows[size_t(r)][c]);
            // Numbers to the right; a depth column holding a word ("не достигнута") stays left.
            const bool number = c == 1 || c == 3 || (c == 2 && !view.rows[size_t(r)][3].isEmpty());
            if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DepthTable->setItem(r, c, item);
        }
    DepthTable->resizeColumnsToContents();
    // The note column takes room only when a profile crosses its limit again.
    bool anyNote = false;
    for (const QStringList& row : view.rows)
        anyNote = anyNote || (row.size() > 4 && !row[4].isEmpty());
    // Set in both directions, so a column hidden for one view comes back when a later one has a
    // note.
    if (DepthTable->columnCount() > 4) DepthTable->setColumnHidden(4, !anyNote);
}
