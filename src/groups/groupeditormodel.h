#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "groopcompare.h"
#include "grouptemplate.h"
#include "prompter.h"

// The group editor's logic: its two-column grid ("Дистанция, мкм", "HV"), mark-up, templates and
// the checks of "Применить". The editor window shows the rows and the notices this returns.

// A message box for the editor's window to show.
struct EditorNotice {
    QString caption;
    QString text;
    Prompter::Icon icon = Prompter::Icon::Error;
};

struct EditorRow {
    QString distance;  // column 0, µm, a whole number once marked up
    QString hardness;  // column 1, HV with one decimal
};

// What "Применить" hands to the collection.
struct NewGroup {
    QString name;
    bool isReference = false;
    std::vector<GroupPoint> points;  // HardnessValue, PositionX and PositionY filled
};

inline constexpr int kDistanceColumn = 0;
inline constexpr int kHardnessColumn = 1;

// Whether a cell takes the in-place editor: distances always, hardness values only for a reference
// group ("Эталон").
bool CellEditable(int column, bool isReference);

// The character a typed key puts into a cell holding `cellText`, or nullopt when it is refused:
// digits and backspace pass; a full stop becomes a comma; a comma needs a cell that holds something
// and no comma yet; any other character is refused, as is everything in a cell that is not
// editable.
std::optional<QChar> FilterCellKey(int column, bool isReference, const QString& cellText,
                                   QChar key);

// A whole number in the signed 32-bit range, surrounding blanks allowed; nullopt otherwise.
std::optional<int32_t> ParseWholeNumber(const QString& text);

class GroupEditorModel {
  public:
    // One row per square-pyramid record of the database bytes, in measurement order: the template's
    // distance where it has one, and the record's hardness as "0.0".
    void FillRows(const QByteArray& database);
    // FillRows from AppFolder's "Data/Quadratic.dat"; false and the rows kept when it is missing or
    // cannot be read.
    bool LoadDatabase(const QString& appFolder);

    const std::vector<EditorRow>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // What the window's grid holds after an edit; row is 0-based among the data rows.
    void SetCell(int row, int column, const QString& text);

    const GroupTemplate& Template() const { return template_; }

    // "Выполнить разметку": from the first row, starting at `startText`, or from `currentRow`
    // (0-based data row), starting at that row's distance; each next row `stepText` further.
    std::optional<EditorNotice> MarkUp(const QString& startText, const QString& stepText,
                                       bool fromCurrent, int currentRow);

    // The distances of all rows become the template; with an error nothing changes. No rows:
    // nothing.
    std::optional<EditorNotice> RememberTemplate();

    // "Сохранить шаблон разметки" before the file dialog: every row needs a whole distance.
    std::optional<EditorNotice> CheckTemplateSavable() const;
    // Writes the rows' distances to the chosen file, then remembers them.
    std::optional<EditorNotice> SaveTemplate(const QString& path);
    // "Загрузить шаблон разметки": the file's first distances go into the first rows, the other
    // rows keep theirs; then the template is remembered.
    std::optional<EditorNotice> LoadTemplate(const QString& path);

    // "Применить": remembers the template and builds the group, or says why it cannot be added
    // (the editor then stays open and nothing is added or saved).
    std::variant<NewGroup, EditorNotice> Apply(const QString& name, bool isReference,
                                               const GroopCompare& groups);

  private:
    std::optional<EditorNotice> ReadDistances(std::vector<int32_t>& distances) const;

    std::vector<EditorRow> rows_;
    GroupTemplate template_;
};
