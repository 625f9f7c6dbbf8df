#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "journal.h"
#include "particulars.h"
#include "results.h"

// What the header block of an exported table says about the measurements.
struct ExportHeader {
    QString title;                  // the page title of the method
    std::optional<double> loadKgf;  // the selected load
    QString scaleName;              // the selected scale
    std::optional<float> umPerPixel;
    std::optional<double> ballMm;  // Brinell: the selected ball
    QString conversion;            // the conversion scale, empty when conversion is off
    QDateTime exportedAt;
    TestParticulars particulars;  // the filled ones follow the title
};

inline const QString kExportTitle = QStringLiteral("Экспорт в CSV");
inline const QString kExportFilter = QStringLiteral("Таблица CSV (*.csv)|*.csv");

// A method's results as a UTF-8 CSV file (with its byte-order mark) for a spreadsheet: the header
// block (the title, the test's particulars, the load, scale, ball, conversion and date), an empty
// line, the results table with the journal fields of each record after its values (empty where the
// journal has none), an empty line, the statistics table and the count. The statistics table has
// the grid's rows and columns (mean, deviation of the mean, minimum, maximum) and, last, "СКО": the
// sample standard deviation of the column's values. Values have one decimal, as the grids show
// them, with a decimal comma; fields are separated by semicolons.
QByteArray ResultsCsv(IndenterKind kind, const ResultsView& view, const JournalMatch& journal,
                      const ExportHeader& header);
