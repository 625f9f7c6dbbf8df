/*
 * Holds the editor's grid as text and turns it into numbers only when an action needs them. Rows
 * come from the measurement database, with distances filled in from the remembered template; edits
 * go into the rows unchecked. Mark-up, template saving and loading and Apply then parse the rows
 * and return a notice when something is wrong. The template is replaced only after every distance
 * has been read, so a failed action leaves the previous one for the next fill.
 */
#include "groupeditormodel.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "appfolder.h"
#include "database.h"
#include "numberformat.h"
#include "records.h"

namespace {

const QString kAttention = QStringLiteral("ВНИМАНИЕ");
const QString kError = QStringLiteral("Ошибка");

EditorNotice Error(const QString& text) { return {kError, text, Prompter::Icon::Error}; }
EditorNotice Attention(const QString& text) { return {kAttention, text, Prompter::Icon::None}; }

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Row numbers shown to the operator count the data rows from 1.
EditorNotice DistanceError(int row, const QString& text) {
    // A blank cell fails the number parsers too, so it is told apart here to get its own text.
    if (IsBlank(text)) return Error(QStringLiteral("В строке %1 не задана дистанция").arg(row + 1));
    return Error(QStringLiteral("Дистанция «%1» в строке %2 не является целым числом")
                     .arg(text)
                     .arg(row + 1));
}

EditorNotice HardnessError(int row, const QString& text) {
    if (IsBlank(text)) return Error(QStringLiteral("В строке %1 не задана твердость").arg(row + 1));
    return Error(
        QStringLiteral("Твердость «%1» в строке %2 не является числом").arg(text).arg(row + 1));
}

// A decimal number typed with a comma or a full stop, nothing else in the cell.
std::optional<float> ParseHardness(const QString& text) {
    // The pattern takes "12", "12,5", "12." and ",5", and refuses an exponent such as "1e3" or a
    // unit after the number before ParseDecimal sees the text.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)\\s*$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    const std::optional<float> value = ParseDecimal(text.trimmed());
    // A long enough row of digits passes the pattern but does not fit a float, so the result is
    // checked for being finite as well.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool FitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

bool CellEditable(int column, bool isReference) {
    return column == kDistanceColumn || (column == kHardnessColumn && isReference);
}

std::optional<QChar> FilterCellKey(int column, bool isReference, const QString& cellText,
                                   QChar key) {
    if (!CellEditable(column, isReference)) return std::nullopt;
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char('\b'))
        return key;
    // The full stop is turned into a comma before the comma rule is applied, so both keys obey it:
    // "12" takes either as ",", while an empty cell or "12,5" takes neither.
    if (key == QLatin1Char('.')) key = QLatin1Char(',');
    if (key == QLatin1Char(',') && !cellText.isEmpty() && !cellText.contains(QLatin1Char(',')))
        return key;
    return std::nullopt;
}

std::optional<int32_t> ParseWholeNumber(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    // The conversion goes through 64 bits so that "2147483648" is read correctly and then refused
    // by the range check. Numbers too long even for 64 bits clear ok.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || !FitsInt32(value)) return std::nullopt;
    return static_cast<int32_t>(value);
}

void GroupEditorModel::FillRows(const QByteArray& database) {
    // Integer division leaves out an incomplete record at the end of the bytes.
    const qsizetype n = database.size() / QuadraticRecord::kSize;
    // All earlier rows are dropped, including typed hardness values and distances not yet
    // remembered in the template.
    rows_.assign(size_t(n), {});
    for (qsizetype i = 0; i < n; ++i) {
        EditorRow& row = rows_[size_t(i)];
        // Rows beyond the template's end keep an empty distance. Apply and the template checks
        // refuse such rows until they are filled in.
        if (size_t(i) < template_.Distances.size())
            row.distance = QString::number(template_.Distances[size_t(i)]);
        const QuadraticRecord record =
            DecodeQuadratic(database.constData() + i * QuadraticRecord::kSize);
        row.hardness = FormatNumber(record.hardness, -1);
    }
}

bool GroupEditorModel::LoadDatabase(const QString& appFolder) {
    const std::optional<QByteArray> database =
        ReadDatabase(AppFile(appFolder, DatabaseName(IndenterKind::Quadratic)));
    // The rows are touched only after a successful read, so a failure leaves the grid as it was.
    if (!database) return false;
    FillRows(*database);
    return true;
}

void GroupEditorModel::SetCell(int row, int column, const QString& text) {
    // Rows outside the grid are ignored, as are other columns below. The text is stored as typed,
    // and whether the cell is editable is not checked here: callers use CellEditable for that.
    if (row < 0 || row >= RowCount()) return;
    if (column == kDistanceColumn) rows_[size_t(row)].distance = text;
    if (column == kHardnessColumn) rows_[size_t(row)].hardness = text;
}

std::optional<EditorNotice> GroupEditorModel::MarkUp(const QString& startText,
                                                     const QString& stepText, bool fromCurrent,
                                                     int currentRow) {
    // All input is checked before the first row is written, so a notice means that no distance has
    // changed.
    const std::optional<int32_t> step = ParseWholeNumber(stepText);
    if (!step) return Error(QStringLiteral("Шаг «%1» не является целым числом").arg(stepText));
    int first = 0;
    int64_t value = 0;
    if (fromCurrent) {
        if (currentRow < 0 || currentRow >= RowCount()) return std::nullopt;
        // The current row is the start of the series: its own distance is read, and the following
        // rows count on from it.
        first = currentRow;
        const QString& text = rows_[size_t(first)].distance;
        const std::optional<int32_t> start = ParseWholeNumber(text);
        if (!start) return DistanceError(first, text);
        value = *start;
    } else {
        const std::optional<int32_t> start = ParseWholeNumber(startText);
        if (!start)
            return Error(
                QStringLiteral("Начальное значение «%1» не является целым числом").arg(startText));
        value = *start;
    }
    // Only an empty grid gets here with no row to fill; the current row was checked above.
    if (first >= RowCount()) return std::nullopt;
    // The values change monotonically: checking the last one checks them all.
    if (!FitsInt32(value + int64_t(*step) * (RowCount() - 1 - first)))
        return Error(QStringLiteral("Разметка выходит за пределы допустимых дистанций"));
    // With start 100, step 50 and four rows the last value checked is 100 + 50 · 3 = 250, and the
    // rows get 100, 150, 200 and 250. The value is 64-bit because it is advanced once more after
    // the last row and may then leave the 32-bit range.
    for (int row = first; row < RowCount(); ++row, value += *step)
        rows_[size_t(row)].distance = QString::number(value);
    return std::nullopt;
}

std::optional<EditorNotice> GroupEditorModel::ReadDistances(std::vector<int32_t>& distances) const {
    // On an error the vector holds only the distances of the rows before the bad one, so callers
    // must not use it after a notice.
    distances.clear();
    distances.reserve(rows_.size());
    for (int row = 0; row < RowCount(); ++row) {
        const QString& text = rows_[size_t(row)].distance;
        const std::optional<int32_t> value = ParseWholeNumber(text);
        if (!value) return DistanceError(row, text);
        distances.push_back(*value);
    }
    return std::nullopt;
}

std::optional<EditorNotice> GroupEditorModel::RememberTemplate() {
    if (rows_.empty()) return std::nullopt;
    // The distances are gathered in a local vector and moved over at the end; reading straight
    // into the template would leave it half filled when a row is bad.
    std::vector<int32_t> distances;
    if (auto notice = ReadDistances(distances)) return notice;
    template_.Distances = std::move(distances);
    return std::nullopt;
}

std::optional<EditorNotice> GroupEditorModel::CheckTemplateSavable() const {
    // Blank rows are looked for first in the whole grid, so an unfinished mark-up gets this one
    // general message and not the number of its first blank row.
    for (const EditorRow& row : rows_)
        if (IsBlank(row.distance))
            return Attention(QStringLiteral("Шаблон не заполнен и не может быть сохранен"));
    if (RowCount() > TemplateFileLayout::kMaxDistances)
        return Error(QStringLiteral("Шаблон может содержать не более %1 дистанций")
                         .arg(TemplateFileLayout::kMaxDistances));
    std::vector<int32_t> distances;
    return ReadDistances(distances);
}

std::optional<EditorNotice> GroupEditorModel::SaveTemplate(const QString& path) {
    if (auto notice = CheckTemplateSavable()) return notice;
    std::vector<int32_t> distances;
    // The result can be dropped: the check above has just read the same rows without a notice.
    ReadDistances(distances);
    // The template is remembered only after the file has been written, so a failed write changes
    // nothing in the model.
    if (const std::optional<QString> failure = WriteTemplateFile(path, distances))
        return Error(*failure);
    return RememberTemplate();
}

std::optional<EditorNotice> GroupEditorModel::LoadTemplate(const QString& path) {
    // The row count is handed to the reader because the loop below indexes the rows without a
    // check: it relies on getting no more distances than there are rows.
    const TemplateReadResult read = ReadTemplateFile(path, RowCount());
    if (!read.error.isEmpty()) return Error(read.error);
    for (size_t i = 0; i < read.distances.size(); ++i)
        rows_[i].distance = QString::number(read.distances[i]);
    // If a row the file did not reach is blank or not a number, this returns its notice. The
    // loaded distances then stay in the grid, but the template is not replaced.
    return RememberTemplate();
}

std::variant<NewGroup, EditorNotice> GroupEditorModel::Apply(const QString& name, bool isReference,
                                                             const GroopCompare& groups) {
    for (const EditorRow& row : rows_)
        if (IsBlank(row.distance))
            return Attention(
                QStringLiteral("Шаблон не заполнен и группа не может быть сохранена!"));
    // This comes before the hardness checks and the limits, so the distances are kept as the
    // template even when the group is refused further down.
    if (auto notice = RememberTemplate()) return *notice;

    NewGroup group{name, isReference, {}};
    group.points.reserve(rows_.size());
    for (int row = 0; row < RowCount(); ++row) {
        const EditorRow& cells = rows_[size_t(row)];
        const std::optional<int32_t> distance = ParseWholeNumber(cells.distance);
        if (!distance) return DistanceError(row, cells.distance);
        // The hardness is taken from the cell's text, not from the database record, so the group
        // gets the value shown, including edits and the rounding of the display.
        const std::optional<float> hardness = ParseHardness(cells.hardness);
        if (!hardness) return HardnessError(row, cells.hardness);
        // The second coordinate stays 0, and the radius is filled in when the collection adds the
        // group. A float holds whole distances exactly up to 16777216.
        group.points.push_back({*hardness, static_cast<float>(*distance), 0.0f, 0.0f});
    }
    // The collection is only read here; adding the returned group is up to the caller. The limits
    // come last, so a wrong cell is reported before a full collection.
    if (groups.GroupCount() >= GroopCompare::kMaxGroups)
        return Error(
            QStringLiteral("Сравнивать можно не более восьми групп. Чтобы добавить новую, "
                           "удалите одну из групп на странице «Группы»"));
    if (RowCount() > GroupRecord::kMaxPoints)
        return Error(QStringLiteral("Группа может содержать не более %1 измерений")
                         .arg(GroupRecord::kMaxPoints));
    return group;
}
