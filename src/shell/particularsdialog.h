#pragma once

#include <QDialog>
#include <optional>

#include "particulars.h"

class QLineEdit;
class QPushButton;

// "Сведения об испытании": the specimen, material, customer or order and operator of the test in
// hand. A thin form over TestParticulars; the caller keeps and stores them.
class TParticularsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TParticularsDialog(QWidget* parent = nullptr);

    // Shows the particulars modally: the edited ones, or nothing when cancelled.
    std::optional<TestParticulars> Edit(const TestParticulars& particulars);

    QLineEdit* Specimen;
    QLineEdit* Material;
    QLineEdit* Customer;
    QLineEdit* Operator;
    QPushButton* OkButton;
    QPushButton* CancelButton;
};
