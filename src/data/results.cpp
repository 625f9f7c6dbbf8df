#include "results.h"

#include <algorithm>
#include <iterator>

#include "parallel.h"

namespace {

constexpr int kNumberWidth = 30;
constexpr int kDefaultWidth = 68;
constexpr int kHvWidth = 40;
constexpr int kConvertedWidth = 100;

const QString kVickersTitle = QStringLiteral("Твердость по Виккерсу (HV)");

void AddColumn(ResultsView& v, const QString& header, int width) {
    v.headers << header;
    v.widths << width;
    v.columns.emplace_back();
    v.columns.back().reserve(v.count);
}

// Many results are read by several threads at once, a column each.
constexpr size_t kParallelFrom = 20000;

// Each target column gets one value per record of `size` bytes, decode(record, i) for the i-th
// target.
template <typename Decode>
void FillColumns(size_t count, const QByteArray& bytes, int size,
                 const std::vector<std::vector<float>*>& targets, Decode decode) {
    const int parts = count >= kParallelFrom ? int(targets.size()) : 1;
    ForEachPart(parts, [&](int part) {
        for (size_t i = size_t(part); i < targets.size(); i += size_t(parts)) {
            std::vector<float>& column = *targets[i];
            column.reserve(count);
            for (size_t r = 0; r < count; ++r)
                column.push_back(decode(bytes.constData() + r * size_t(size), i));
        }
    });
}

void AddStat(ResultsView& v, const QString& label, int column) {
    v.statLabels << label;
    v.statColumns.push_back(column);
}

void FillQuadratic(ResultsView& v, const QByteArray& bytes, const Conversion& conversion) {
    const bool convert = conversion.enabled && conversion.convert;
    AddColumn(v, QStringLiteral("Dсред, мкм"), kDefaultWidth);
    AddColumn(v, QStringLiteral("Dмакс, мкм"), kDefaultWidth);
    AddColumn(v, QStringLiteral("Dмин, мкм"), kDefaultWidth);
    int hvColumn = -1;
    if (!convert || conversion.showSource) {
        hvColumn = 3;
        AddColumn(v, QStringLiteral("HV"), kHvWidth);
    }
    if (convert) {
        v.convertedColumn = static_cast<int>(v.columns.size());
        AddColumn(v, conversion.scaleName, kConvertedWidth);
        v.inTable.reserve(v.count);
    }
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
    std::vector<std::vector<float>*> targets{&v.columns[0], &v.columns[1], &v.columns[2]};
    if (hvColumn >= 0) targets.push_back(&v.columns[hvColumn]);
    if (!convert) targets.push_back(&v.hardness);
    FillColumns(v.count, bytes, QuadraticRecord::kSize, targets, [](const char* p, size_t i) {
        const QuadraticRecord rec = DecodeQuadratic(p);
        return i == 0 ? rec.dm : i == 1 ? rec.d1 : i == 2 ? rec.d2 : rec.hardness;
    });
    if (convert) {
        // On the calling thread: the conversion is the page's.
        std::vector<float>& converted = v.columns[v.convertedColumn];
        for (size_t r = 0; r < v.count; ++r) {
            const QuadraticRecord rec =
                DecodeQuadratic(bytes.constData() + r * QuadraticRecord::kSize);
            bool inTable = true;
            converted.push_back(conversion.convert(rec.hardness, inTable));
            v.inTable.push_back(inTable);
        }
        v.hardness = converted;
    }
}

template <typename Decode>
void FillLength(ResultsView& v, const QByteArray& bytes, int size, const QString& lengthHeader,
                const QString& hardnessHeader, const QString& lengthStat,
                const QString& hardnessStat, Decode decode) {
    AddColumn(v, lengthHeader, kDefaultWidth);
    AddColumn(v, hardnessHeader, kDefaultWidth);
    AddStat(v, lengthStat, 0);
    AddStat(v, hardnessStat, 1);
    FillColumns(v.count, bytes, size, {&v.columns[0], &v.columns[1], &v.hardness},
                [&decode](const char* p, size_t i) {
                    const auto [length, hardness] = decode(p);
                    return i == 0 ? length : hardness;
                });
}

}  // namespace

ResultsView BuildResults(IndenterKind kind, const QByteArray& bytes, const Conversion& conversion) {
    ResultsView v;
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
    // The graph's values and each column's statistics, a part each, found at once for many
    // results: part 0 the graph, part s + 1 the statistics of row s.
    const size_t statCount = v.statColumns.size();
    v.stats.resize(statCount);
    const auto work = [&](size_t part) {
        if (part == 0) {
            v.graphValues.reserve(v.count);
            std::transform(v.hardness.begin(), v.hardness.end(), std::back_inserter(v.graphValues),
                           TruncateToTenths);
            return;
        }
        const auto& values = v.columns[size_t(v.statColumns[part - 1])];
        if (!values.empty()) v.stats[part - 1] = ColumnStatistics(values.size(), values.data());
    };
    if (v.count >= kParallelFrom) {
        ForEachPart(int(statCount) + 1, [&](int part) { work(size_t(part)); });
    } else {
        for (size_t part = 0; part <= statCount; ++part) work(part);
    }
    v.meanHardness = v.stats.back() ? v.stats.back()->mean : 0.0f;
    return v;
}
