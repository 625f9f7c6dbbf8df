// Databases whose hardness values are not numbers, infinite, negative or huge: the results, their
// statistics and the conversion show a dash or a plain number, never "nan" or an overflowed
// integer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chartmath.h"
#include "conversiontable.h"
#include "numberformat.h"
#include "records.h"
#include "results.h"

namespace {

QByteArray Database(const std::vector<float>& values) {
    QByteArray bytes;
    for (float hv : values) {
        QuadraticRecord r;
        r.d1 = r.d2 = r.dm = 30;
        r.hardness = hv;
        bytes += Encode(r);
    }
    return bytes;
}

}  // namespace

TEST(ValuesThatAreNotNumbers, ShowADashOrAPlainNumberThroughResultsAndConversion) {
    ConversionTable table;
    table.name = QStringLiteral("HRC");
    table.rows = 2;
    table.hv[0] = 100;
    table.hv[1] = 300;
    table.value[0] = 20;
    table.value[1] = 40;
    Conversion conversion{true, true, table.name,
                          [&table](float hv, bool& inTable) { return table.Convert(hv, inTable); }};
    const struct {
        const char* what;
        std::vector<float> values;
        const char* meanText;       // the mean row of the hardness column, one decimal
        const char* convertedText;  // the first record's converted value
    } cases[] = {
        {"not a number", {NAN, 200}, "—", "0,0"},
        {"infinite", {INFINITY, 200}, "—", "0,0"},
        {"negative", {-5, 205}, "100,0", "0,0"},
        {"huge", {1e30f, 1e30f}, "1000000015047466219876688855040,0", "0,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ResultsView converted =
            BuildResults(IndenterKind::Quadratic, Database(c.values), conversion);
        ASSERT_GE(converted.convertedColumn, 0);
        EXPECT_EQ(FormatNumber(converted.columns[converted.convertedColumn][0], -1),
                  QString::fromUtf8(c.convertedText));
        EXPECT_FALSE(converted.inTable[0]);

        const ResultsView v =
            BuildResults(IndenterKind::Quadratic, Database(c.values), Conversion{});
        ASSERT_EQ(v.count, c.values.size());
        const qsizetype row = v.statLabels.indexOf(QStringLiteral("HV"));
        ASSERT_GE(row, 0);
        const auto& hv = v.stats[static_cast<size_t>(row)];
        ASSERT_TRUE(hv);
        EXPECT_EQ(FormatNumber(hv->mean, -1), QString::fromUtf8(c.meanText));
        for (float value : {hv->sum, hv->deviation, hv->minimum, hv->maximum})
            EXPECT_FALSE(FormatNumber(value, -1).contains(QLatin1String("n"))) << value;
        // The histogram and the graph of the converted values stay within their sizes.
        const HistogramResult h = BuildHistogram(v.hardness, 10, true);
        if (h.bins) {
            EXPECT_LE(h.bins->size(), 10u);
        }
        const GraphPlot plot = ComputeGraph(v.graphValues, GraphControls{});
        EXPECT_LE(plot.points.size(), c.values.size());
    }
}

// The extremes of a column do not depend on where a value that is not a number stands in it.
TEST(ValuesThatAreNotNumbers, LeaveTheExtremesOfTheOtherValuesWhereverTheyStand) {
    for (const std::vector<float>& values :
         {std::vector<float>{NAN, 200, 210}, {200, NAN, 210}, {200, 210, NAN}}) {
        const ResultsView v = BuildResults(IndenterKind::Quadratic, Database(values), Conversion{});
        const auto& hv = v.stats[static_cast<size_t>(v.statLabels.indexOf(QStringLiteral("HV")))];
        ASSERT_TRUE(hv);
        EXPECT_EQ(hv->minimum, 200);
        EXPECT_EQ(hv->maximum, 210);
    }
}
