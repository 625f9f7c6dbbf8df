/*
 * Gives entry dialogs a checked number field, bold labels and a shared button row.
 */
#include "entrycheck.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "numberformat.h"
#include "prompter.h"

std::optional<float> ReadNumberEntry(QLineEdit* field, Prompter& prompter) {
    const auto value = ParseDecimal(field->text());
    if (!value) {
        prompter.Error(QStringLiteral("Введите число."));
        field->setFocus();
        // With the text selected, the next key typed replaces the bad entry.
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

QHBoxLayout* ApplyCancelRow(QDialog* dialog, QPushButton*& apply, QPushButton*& cancel) {
    auto* row = new QHBoxLayout();
    apply = new QPushButton(QStringLiteral("Применить"), dialog);
    // Enter in the dialog presses this button.
    apply->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    row->addStretch(1);
    row->addWidget(apply);
    row->addWidget(cancel);
    // Only cancelling is connected here; the caller connects apply, so that it can check the entry
    // before accepting.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}
