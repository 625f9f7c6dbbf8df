#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "records.h"
#include "statistics.h"

// HV into another hardness scale, for the square-pyramid results.
struct Conversion {
    bool enabled = false;
    bool showSource = false;  // keep the HV column beside the converted one
    QString scaleName;
    // The converted value and whether the HV lay inside the table (a value outside converts to 0).
    std::function<float(float hv, bool& inTable)> convert;
};

// Everything the data page shows for one method, computed from its database bytes.
struct ResultsView {
    QStringList headers;                      // "№№" first
    QList<int> widths;                        // pixels, one per header
    std::vector<std::vector<float>> columns;  // one per header after "№№", one value per record
    int convertedColumn = -1;                 // index into columns, or -1
    std::vector<char> inTable;                // per record, for the converted column
    QStringList statLabels;                   // one per statistics row
    std::vector<int> statColumns;             // the column of each statistics row
    std::vector<std::optional<ColumnStats>> stats;  // empty optionals when there is no record
    size_t count = 0;
    std::vector<float> hardness;     // the hardness column (converted when conversion is on)
    std::vector<float> graphValues;  // the same, cut to one decimal
    float meanHardness = 0;          // mean of the hardness column; 0 without records
    QString hardnessCaption;
    QString title;  // empty when the tool button sets the title
    bool showConvertBar = false;
    // Text columns shown after the values ("Подробно"): their titles, and per record its texts
    // (an empty list for a record without them). Left empty by BuildResults.
    QStringList detailHeaders;
    std::vector<QStringList> details;
};

// The layout, values and statistics of a method's results. Conversion applies to the square
// pyramid only.
ResultsView BuildResults(IndenterKind kind, const QByteArray& database,
                         const Conversion& conversion);
