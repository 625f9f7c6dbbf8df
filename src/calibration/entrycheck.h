#pragma once

#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QWidget;
class Prompter;

// Number fields of the entry dialogs hold at most this many characters.
inline constexpr int kNumberEntryLength = 19;

// The field's number, or an "Ошибка" box asking for one (the focus returns to the field).
std::optional<float> ReadNumberEntry(QLineEdit* field, Prompter& prompter);

QLabel* BoldLabel(const QString& text, QWidget* parent);
