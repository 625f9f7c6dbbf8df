#pragma once

#include <QString>

#include "filestore.h"

// The particulars of the test in hand ("Сведения об испытании"): what is tested, of what, for whom
// and by whom. They go with each stored measurement into its journal line, head an exported table
// and make a section of the report. Kept in "Config/Particulars.txt", a UTF-8 text of "key=value"
// lines (specimen, material, customer, operator); unknown keys are passed over.
struct TestParticulars {
    QString specimen;      // "Образец"
    QString material;      // "Материал"
    QString customer;      // "Заказчик / заказ"
    QString operatorName;  // "Оператор"

    bool IsEmpty() const {
        return specimen.isEmpty() && material.isEmpty() && customer.isEmpty() &&
               operatorName.isEmpty();
    }
    bool operator==(const TestParticulars&) const = default;
};

// "Config/Particulars.txt", relative to AppFolder.
QString ParticularsName();

// The name the operator logged in with (USER, LOGNAME or USERNAME), or empty.
QString LoginName();

// The longest a particular may be, in characters: where it is entered, read and written. Four of
// them always fit a journal line together with the longest image path.
inline constexpr qsizetype kMaxParticularLength = 500;

// The particulars as one line of text each: line breaks and tabs become spaces, the ends are
// trimmed, and each is cut to kMaxParticularLength characters.
TestParticulars CleanParticulars(TestParticulars particulars);

// The file's text and back. Parsing never fails: missing keys stay empty.
QByteArray ParticularsText(const TestParticulars& particulars);
TestParticulars ParseParticulars(const QByteArray& text);

// Reads the particulars of the AppFolder; without the file, empty ones with the login name as the
// operator. An unreadable file gives the same and says why in `status`.
TestParticulars ReadParticulars(const QString& appFolder, FileStatus* status = nullptr);
// Writes them whole through the file store.
FileStatus WriteParticulars(const QString& appFolder, const TestParticulars& particulars);

// The labelled lines of the particulars that are not empty, in their order: {"Образец", "..."}.
struct ParticularLine {
    QString label;
    QString value;
};
QList<ParticularLine> ParticularLines(const TestParticulars& particulars);
