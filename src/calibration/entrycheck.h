#pragma once

#include <QString>
#include <optional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QLineEdit;
class QWidget;
class Prompter;

// Number fields of the entry dialogs hold at most this many characters.
inline constexpr int kNumberEntryLength = 19;

// The field's number, or an "Ошибка" box asking for one (the focus returns to the field).
std::optional<float> ReadNumberEntry(QLineEdit* field, Prompter& prompter);

QLabel* BoldLabel(const QString& text, QWidget* parent);

// The row of "Применить" (the default button) and "Отмена" at the right of a dialog; "Отмена"
// rejects the dialog.
QHBoxLayout* ApplyCancelRow(QDialog* dialog, QPushButton*& apply, QPushButton*& cancel);
