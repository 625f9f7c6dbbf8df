#include "entrycheck.h"

#include <QLabel>
#include <QLineEdit>

#include "numberformat.h"
#include "prompter.h"

std::optional<float> ReadNumberEntry(QLineEdit* field, Prompter& prompter) {
    const auto value = ParseDecimal(field->text());
    if (!value) {
        prompter.Error(QStringLiteral("Введите число."));
        field->setFocus();
        field->selectAll();
    }
    return value;
}

QLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
