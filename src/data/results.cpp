/*
 * Builds the table, statistics and graph values of one method from its raw database bytes.
 * BuildResults counts the records and adds the number column, then a fill function decodes each
 * record into value columns and names the columns that get statistics. The statistics, graph
 * values and mean hardness are computed last, from the filled columns. The count must be set
 * before filling, and each fill function must add its hardness statistic last, because the mean is
 * taken from the last row.
 */
#include "results.h"

namespace {

constexpr int kNumberWidth = 30;
constexpr int kDefaultWidth = 68;
constexpr int kHvWidth = 40;
constexpr int kConvertedWidth = 100;

const QString kVickersTitle = QStringLiteral("Твердость по Виккерсу (HV)");

// Keeps headers, widths and columns in step. The number column has a header and a width but no
// entry in `columns`, so columns[i] belongs to headers[i + 1].
void AddColumn(ResultsView& v, const QString& header, int width) {
    v.headers << header;
    v.widths << width;
    v.columns.emplace_back();
    v.columns.back().reserve(v.count);
}

void AddStat(ResultsView& v, const QString& label, int column) {
    v.statLabels << label;
    v.statColumns.push_back(column);
}

void FillQuadratic(ResultsView& v, const QByteArray& bytes, const Conversion& conversion) {
    // Both are needed: calling an empty std::function throws std::bad_function_call.
    const bool convert = conversion.enabled && conversion.convert;
    AddColumn(v, QStringLiteral("Dсред, мкм"), kDefaultWidth);
    AddColumn(v, QStringLiteral("Dмакс, мкм"), kDefaultWidth);
    AddColumn(v, QStringLiteral("Dмин, мкм"), kDefaultWidth);
    int hvColumn = -1;
    // HV is left out only when a converted column replaces it. With conversion and showSource, HV
    // is column 3 and the converted one 4; with conversion alone, the converted one is 3 and
    // hvColumn stays -1.
    if (!convert || conversion.showSource) {
        hvColumn = 3;
        AddColumn(v, QStringLiteral("HV"), kHvWidth);
    }
    if (convert) {
        v.convertedColumn = static_cast<int>(v.columns.size());
        AddColumn(v, conversion.scaleName, kConvertedWidth);
        v.inTable.reserve(v.count);
    }
    // Never -1: without conversion the HV column has just been added.
    const int hardnessColumn = convert ? v.convertedColumn : hvColumn;
    AddStat(v, QStringLiteral("Dсред, мкм"), 0);
    AddStat(v, QStringLiteral("Dмакс, мкм"), 1);
    AddStat(v, QStringLiteral("Dмин, мкм"), 2);
    AddStat(v, convert ? conversion.scaleName : QStringLiteral("HV"), hardnessColumn);
    v.hardnessCaption = convert ? conversion.scaleName : QStringLiteral("HV");
    v.title = convert ? QStringLiteral("КОНВЕРТАЦИЯ: Tвердость по Виккерсу (HV) - ") +
                            conversion.scaleName
                      : kVickersTitle;
    v.showConvertBar = true;
    for (size_t r = 0; r < v.count; ++r) {
        const QuadraticRecord rec = DecodeQuadratic(bytes.constData() + r * QuadraticRecord::kSize);
        // The table shows mean, longer, shorter, while the record holds longer, shorter, mean; the
        // pushes follow the order of the AddColumn calls above.
        v.columns[0].push_back(rec.dm);
        v.columns[1].push_back(rec.d1);
        v.columns[2].push_back(rec.d2);
        if (hvColumn >= 0) v.columns[hvColumn].push_back(rec.hardness);
        if (convert) {
            // Preset to true, so a converter that leaves the flag alone counts the value as inside
            // its table.
            bool inTable = true;
            v.columns[v.convertedColumn].push_back(conversion.convert(rec.hardness, inTable));
            v.inTable.push_back(inTable);
        }
    }
    // A copy, so the hardness values stay in the view after ResultsTableModel::SetResults moves
    // the columns out.
    v.hardness = v.columns[hardnessColumn];
}

// Fills the two-column layout shared by every method but the square pyramid. `size` is the stride
// between records and must match what `decode` reads; `decode` returns the length and the
// hardness, in that order.
template <typename Decode>
void FillLength(ResultsView& v, const QByteArray& bytes, int size, const QString& lengthHeader,
                const QString& hardnessHeader, const QString& lengthStat,
                const QString& hardnessStat, Decode decode) {
    AddColumn(v, lengthHeader, kDefaultWidth);
    AddColumn(v, hardnessHeader, kDefaultWidth);
    AddStat(v, lengthStat, 0);
    AddStat(v, hardnessStat, 1);
    for (size_t r = 0; r < v.count; ++r) {
        const auto [length, hardness] = decode(bytes.constData() + r * size);
        v.columns[0].push_back(length);
        v.columns[1].push_back(hardness);
    }
    v.hardness = v.columns[1];
}

}  // namespace

ResultsView BuildResults(IndenterKind kind, const QByteArray& bytes, const Conversion& conversion) {
    ResultsView v;
    // Integer division drops a partial record at the end: 130 bytes of 60-byte records give 2
    // records, and the last 10 bytes are never decoded.
    v.count = static_cast<size_t>(bytes.size() / RecordSize(kind));
    v.headers << QStringLiteral("№№");
    v.widths << kNumberWidth;
    const QString hardnessWord = QStringLiteral("Твёрдость");
    switch (kind) {
        case IndenterKind::Quadratic:
            FillQuadratic(v, bytes, conversion);
            break;
        case IndenterKind::Triangular:
            v.hardnessCaption = QStringLiteral("Твердость");
            FillLength(v, bytes, TriangularRecord::kSize, QStringLiteral("Lсред, мкм"),
                       QStringLiteral("H"), QStringLiteral("Lсред, мкм"), hardnessWord,
                       [](const char* p) {
                           const TriangularRecord r = DecodeTriangular(p);
                           // Only the mean altitude is shown; the three single ones stay in the
                           // database.
                           return std::pair{r.hm, r.hardness};
                       });
            break;
        case IndenterKind::Rhombic:
        case IndenterKind::BiCylindric:
            v.hardnessCaption = QStringLiteral("Твердость");
            FillLength(v, bytes, LengthRecord::kSize, QStringLiteral("L, мкм"), QStringLiteral("H"),
                       QStringLiteral("L, мкм"), hardnessWord, [](const char* p) {
                           const LengthRecord r = DecodeLength(p);
                           return std::pair{r.length, r.hardness};
                       });
            break;
        case IndenterKind::Brinell:
            // The diameter is stored in millimetres, and labelled so.
            v.hardnessCaption = QStringLiteral("Твердость, HB");
            FillLength(v, bytes, BrinellRecord::kSize, QStringLiteral("d, мм"),
                       QStringLiteral("HB"), QStringLiteral("d сред, мм"),
                       QStringLiteral("Твёрдость, HB"), [](const char* p) {
                           const BrinellRecord r = DecodeBrinell(p);
                           return std::pair{r.diameterMm, r.hardness};
                       });
            break;
    }
    for (int column : v.statColumns) {
        const auto& values = v.columns[column];
        // An empty column gets no statistics instead of a call with zero values; the row keeps its
        // label, so `stats` stays parallel to `statLabels`.
        v.stats.push_back(values.empty()
                              ? std::nullopt
                              : std::optional(ColumnStatistics(values.size(), values.data())));
    }
    v.graphValues.reserve(v.count);
    for (float h : v.hardness) v.graphValues.push_back(TruncateToTenths(h));
    // The last row is the hardness one, converted when conversion is on; it is empty without
    // records, and the mean is then 0.
    v.meanHardness = v.stats.back() ? v.stats.back()->mean : 0.0f;
    return v;
}
