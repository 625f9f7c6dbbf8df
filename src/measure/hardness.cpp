/*
 * Computes hardness from a measured outline, the selected load and the selected scale, and
 * prepares the text for the operator. ComputeMeasurement picks the method by tool; the method
 * converts pixels to real lengths, leaves early through Stopped or Irregular when it can't go on,
 * and otherwise ends in Accepted, which packs the record. The line measure takes its own way: it
 * yields a length and an angle but no record. Message boxes are only described in the result, not
 * shown here, and the settings are read, never changed.
 */
#include "hardness.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "appfolder.h"
#include "database.h"
#include "filestore.h"
#include "numberformat.h"
#include "toolmode.h"

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");
const QString kResultCaption = QStringLiteral("Результат");
// The largest relative spread the filter admits. The quadratic check requires a spread below it,
// while the triangular one also takes a spread equal to it.
constexpr double kFilterRatio = 0.03;
// The lengths are in µm and the load in kgf, so load over length squared is in kgf/µm²; this
// factor brings it to kgf/mm².
constexpr double kMicrometresSquaredPerMm2 = 1000000;

BoxText ErrorBox(const QString& text) {
    return {kErrorCaption, text, Prompter::Icon::Error, Prompter::Ok};
}

QString Decimals(double value, int decimals) { return FormatFixed(value, decimals); }

// The load in the result texts: three decimals.
QString LoadText(double loadKgf) { return FormatNumber(static_cast<float>(loadKgf), -3); }

// Takes the result by value, so whatever load and scale the caller had already filled in travel
// along with the reason. Without a box the stop is silent.
MeasureResult Stopped(MeasureResult result, MeasureStop why, std::optional<BoxText> box = {}) {
    result.stop = why;
    result.box = std::move(box);
    return result;
}

struct Selection {
    double loadKgf;
    float scale;  // µm per pixel
};

// The guards of the diamond methods, in their order: load, then scale. Sets CurrentLoad and
// ScaleFactor in the result as it passes them.
std::optional<Selection> DiamondGuards(const MeasureSettings& settings, MeasureResult& result) {
    const std::optional<float> load = SelectedLoad(settings.loads);
    if (!load) {
        result =
            Stopped(result, MeasureStop::NoLoad, ErrorBox(QStringLiteral("Определите нагрузку!")));
        return std::nullopt;
    }
    // Set before the scale is looked up, so a stop for a missing scale still reports the load.
    result.currentLoad = result.loadKgf = static_cast<double>(*load);
    const ScaleEntry* scale = SelectedScale(settings.scales);
    if (!scale) {
        result =
            Stopped(result, MeasureStop::NoScale, ErrorBox(QStringLiteral("Определите масштаб!")));
        return std::nullopt;
    }
    result.scaleFactor = scale->micrometresPerPixel;
    return Selection{*result.currentLoad, scale->micrometresPerPixel};
}

MeasureResult Irregular(MeasureResult result, const MeasureSettings& settings) {
    std::optional<BoxText> box;
    // Informing off suppresses only the box; the measurement is stopped as Irregular either way.
    if (settings.informOn)
        box = BoxText{kResultCaption, QStringLiteral("Ошибка > 3% !"), Prompter::Icon::Information,
                      Prompter::Ok};
    return Stopped(std::move(result), MeasureStop::Irregular, std::move(box));
}

MeasureResult Accepted(MeasureResult result, const MeasureSettings& settings, IndenterKind kind,
                       MeasurementRecord record, const QString& text) {
    result.stop = MeasureStop::None;
    // The record is filled in whether or not a box is asked for; the Yes and No buttons don't
    // change what is returned here.
    result.measured = MeasuredRecord{kind, std::move(record)};
    if (settings.informOn)
        result.box = BoxText{kResultCaption, text, Prompter::Icon::Information,
                             Prompter::Yes | Prompter::No};
    return result;
}

// The dragged length in µm, single precision as it is stored.
float DraggedLength(DraggedLine line, float scale) {
    // Widened to double before the subtraction, so coordinates far apart can't overflow int.
    const double dx = double(line.cursor.x()) - line.anchor.x();
    const double dy = double(line.cursor.y()) - line.anchor.y();
    return static_cast<float>(std::sqrt(dx * dx + dy * dy) * scale);
}

QString LengthResultText(float lengthUm, double hardness, double loadKgf) {
    return QStringLiteral("Длина\t\t") + Decimals(lengthUm, 1) +
           QStringLiteral(" мкм\nТвёрдость\t") + Decimals(hardness, 1) + QStringLiteral(" H ") +
           LoadText(loadKgf);
}

}  // namespace

std::optional<float> SelectedLoad(const LoadTable& loads) {
    // Both the count and the index are brought into range, so a table with odd values can't be
    // read past its end. The empty case has to leave first: with a count of 0 the upper bound
    // below would be -1, under the lower bound, which clamp doesn't allow.
    const int count = std::clamp(loads.count, 0, kMaxTableEntries);
    if (count == 0) return std::nullopt;
    return loads.loads[std::clamp(loads.selectedIndex, 0, count - 1)];
}

const ScaleEntry* SelectedScale(const ScaleTable& scales) {
    const int count = std::clamp(scales.count, 0, kMaxTableEntries);
    if (count == 0) return nullptr;
    // Points into the caller's table, so it is valid only while that table lives and its entries
    // stay in place.
    return &scales.entries[std::clamp(scales.selectedIndex, 0, count - 1)];
}

// The order must match that of BallItemText, since the same position picks the number used in the
// formula and the one shown. A position outside 0 to 4 falls back to the 10 mm ball in both.
double BallDiameterMm(int position) {
    static constexpr double kDiameters[] = {10, 5, 2.5, 2, 1};
    return kDiameters[position >= 0 && position < 5 ? position : 0];
}

QString BallItemText(int position) {
    static const char* const kItems[] = {"10", "5", "2,5", "2", "1"};
    return QString::fromLatin1(kItems[position >= 0 && position < 5 ? position : 0]);
}

MeasureResult ComputeQuadratic(QuadraticRecord r, const MeasureSettings& settings) {
    MeasureResult result;
    const std::optional<Selection> selection = DiamondGuards(settings, result);
    if (!selection) return result;
    // Only the diagonals become µm; the record's area, perimeter and vertices keep their pixel
    // units.
    r.d1 *= selection->scale;
    r.d2 *= selection->scale;
    r.dm *= selection->scale;
    if (settings.filterOn) {
        const double dmin = std::min(r.d1, r.d2), dmax = std::max(r.d1, r.d2);
        // Diagonals of 50 and 51 µm differ by 0.02 and pass; 50 and 52 give 0.04 and stop. The
        // test of dmin comes first because it is the divisor, so with the filter on a diagonal of
        // zero ends here as Irregular and not as ZeroSize below.
        if (!(dmin > 0 && (dmax - dmin) / dmin < kFilterRatio)) return Irregular(result, settings);
    }
    if (r.dm <= 0) return Stopped(result, MeasureStop::ZeroSize);
    const double p = selection->loadKgf;
    // A mean diagonal of 50 µm under 0.1 kgf gives 1.8544 · 0.1 / 2500 · 1000000, about 74.2. The
    // text below uses this double, the record its single-precision copy.
    const double hv = 1.8544 * p / (double(r.dm) * r.dm) * kMicrometresSquaredPerMm2;
    r.hardness = static_cast<float>(hv);
    const QString text = QStringLiteral("Средняя диагональ \t\t") + Decimals(r.dm, 1) +
                         QStringLiteral(" мкм\nБольшая диагональ \t") + Decimals(r.d1, 1) +
                         QStringLiteral(" мкм\nМеньшая диагональ \t") + Decimals(r.d2, 1) +
                         QStringLiteral(" мкм\nМикротвёрдость \t\t") + Decimals(hv, 1) +
                         QStringLiteral(" HV ") + LoadText(p);
    return Accepted(result, settings, IndenterKind::Quadratic, r, text);
}

MeasureResult ComputeTriangular(TriangularRecord r, const MeasureSettings& settings) {
    MeasureResult result;
    const std::optional<Selection> selection = DiamondGuards(settings, result);
    if (!selection) return result;
    r.h1 *= selection->scale;
    r.h2 *= selection->scale;
    r.h3 *= selection->scale;
    r.hm *= selection->scale;
    if (settings.filterOn) {
        // Each altitude is compared with the smallest, not with the mean: 20, 20.4 and 20.5 µm
        // pass with a largest spread of 0.025, while 20.7 in place of 20.5 gives 0.035 and stops.
        const double least = std::min({r.h1, r.h2, r.h3});
        const auto within = [least](double h) { return (h - least) / least <= kFilterRatio; };
        if (!(least > 0 && within(r.h1) && within(r.h2) && within(r.h3)))
            return Irregular(result, settings);
    }
    if (r.hm <= 0) return Stopped(result, MeasureStop::ZeroSize);
    const double p = selection->loadKgf;
    // A mean altitude of 20 µm under 0.1 kgf gives 1.57 · 0.1 / 400 · 1000000 = 392.5.
    const double h = 1.57 * p / (double(r.hm) * r.hm) * kMicrometresSquaredPerMm2;
    r.hardness = static_cast<float>(h);
    const QString text = QStringLiteral("Сторона 1\t") + Decimals(r.h1, 2) +
                         QStringLiteral(" мкм\nСторона 2\t") + Decimals(r.h2, 2) +
                         QStringLiteral(" мкм\nСторона 3\t") + Decimals(r.h3, 2) +
                         QStringLiteral(" мкм\nДиагональ  \t") + Decimals(r.hm, 2) +
                         QStringLiteral(" мкм\nТвёрдость  \t") + Decimals(h, 2) +
                         QStringLiteral(" H ") + LoadText(p);
    return Accepted(result, settings, IndenterKind::Triangular, r, text);
}

MeasureResult ComputeRhombic(DraggedLine line, const MeasureSettings& settings) {
    MeasureResult result;
    const std::optional<Selection> selection = DiamondGuards(settings, result);
    if (!selection) return result;
    const double p = selection->loadKgf;
    RhombicRecord r;
    r.length = DraggedLength(line, selection->scale);
    // Read back from the single-precision field, so the hardness belongs to exactly the length
    // that is stored. 100 µm under 0.1 kgf gives 128.73.
    const double l = r.length;
    // A line of no length (a stray click) measures nothing: an H of 0 would enter the statistics.
    if (l <= 0) return Stopped(result, MeasureStop::ZeroSize);
    const double h = 12.873 * p / (l * l) * kMicrometresSquaredPerMm2;
    r.hardness = static_cast<float>(h);
    return Accepted(result, settings, IndenterKind::Rhombic, r, LengthResultText(r.length, h, p));
}

// Differs from the rhombic method in dividing by the cube of the length, hence the additional
// factor of 1000 from µm to mm. 100 µm under 0.1 kgf gives 416.8, and half that length gives eight
// times as much.
MeasureResult ComputeBiCylindric(DraggedLine line, const MeasureSettings& settings) {
    MeasureResult result;
    const std::optional<Selection> selection = DiamondGuards(settings, result);
    if (!selection) return result;
    const double p = selection->loadKgf;
    BiCylindricRecord r;
    r.length = DraggedLength(line, selection->scale);
    const double l = r.length;
    if (l <= 0) return Stopped(result, MeasureStop::ZeroSize);
    // 4.168·P/L³ with L in mm, written for L in µm.
    const double h = 4.168 * p * 1000 / (l * l * l) * kMicrometresSquaredPerMm2;
    r.hardness = static_cast<float>(h);
    return Accepted(result, settings, IndenterKind::BiCylindric, r,
                    LengthResultText(r.length, h, p));
}

MeasureResult ComputeBrinell(BrinellCircle circle, const MeasureSettings& settings) {
    MeasureResult result;
    BrinellRecord r;
    r.cx = TruncatePixel(circle.cx);
    r.cy = TruncatePixel(circle.cy);
    // Doesn't go through DiamondGuards: an empty load table counts as 0 kgf and stops nothing, and
    // only loadKgf is set, not currentLoad.
    const double p = SelectedLoad(settings.loads).value_or(0.0f);
    result.loadKgf = p;
    const ScaleEntry* scale = SelectedScale(settings.scales);
    if (!scale)
        return Stopped(result, MeasureStop::NoScale,
                       ErrorBox(QStringLiteral("Определите масштаб!")));
    result.scaleFactor = scale->micrometresPerPixel;
    // Pixels times µm per pixel, then to mm, the unit of the ball: 1200 pixels at 5 µm make 6 mm.
    r.diameterMm = static_cast<float>(double(circle.diameter) * scale->micrometresPerPixel * 0.001);
    const double d = r.diameterMm;
    const double ball = BallDiameterMm(settings.ballPosition);
    // Has to come before the root below, which would be taken of a negative number for an imprint
    // wider than the ball. An imprint exactly as wide passes, with a root of 0.
    if (d > ball) {
        // Six decimals as a C "%f" writes them, with the locale's decimal separator.
        const QString text =
            QStringLiteral("Размер отпечатка %1 мм \nпревышает диаметр шарика %2 мм!")
                .arg(FormatFixed(d, 6), FormatFixed(ball, 6));
        return Stopped(result, MeasureStop::BallTooSmall, ErrorBox(text));
    }
    // An imprint of no size would make the depth term 0 and the division below meaningless.
    if (d <= 0) return Stopped(result, MeasureStop::ZeroSize);
    // HB = 2P / (πD(D − √(D² − d²))); the depth term is written as d² / (D + √(D² − d²)), the
    // same value without the cancellation of two nearly equal numbers for a small imprint.
    const double root = std::sqrt(ball * ball - d * d);
    // With a 10 mm ball and a 6 mm imprint the root is 8 and this term 36 / 18 = 2; under 3000 kgf
    // HB is then 6000 / (π · 10 · 2), about 95.5.
    const double depthTerm = d * d / (ball + root);
    const double hb = 2 * p / (3.141592653589793 * ball * depthTerm);
    r.hardness = static_cast<float>(hb);
    const QString text = QStringLiteral("Диаметр  \t\t") + Decimals(r.diameterMm, 4) +
                         QStringLiteral(" мм\nТвёрдость  \t") + Decimals(hb, 4) +
                         QStringLiteral(" HB ") + BallItemText(settings.ballPosition) +
                         QStringLiteral("/") + LoadText(p);
    return Accepted(result, settings, IndenterKind::Brinell, r, text);
}

MeasureResult LineMeasure(DraggedLine line, const ScaleTable& scales) {
    MeasureResult result;
    const ScaleEntry* scale = SelectedScale(scales);
    if (!scale)
        return Stopped(result, MeasureStop::NoScale,
                       ErrorBox(QStringLiteral("Определите масштаб!")));
    result.scaleFactor = scale->micrometresPerPixel;
    // Upwards on the screen is positive.
    const auto dy = static_cast<float>(line.anchor.y() - line.cursor.y());
    // Anchor (10,50) and cursor (40,20) give dx = 30 and dy = 30, a line rising to the right.
    const auto dx = static_cast<float>(line.cursor.x() - line.anchor.x());
    const auto length = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy));
    if (length == 0) return Stopped(result, MeasureStop::ZeroSize);
    // atan2 takes both signs into account, so opposite drags get different angles, and a vertical
    // line needs no case of its own although dx is 0.
    const double angle = std::atan2(double(dy), double(dx)) * 57.29717754103432;
    const QString text = QStringLiteral("Измеренная длина:\t") +
                         Decimals(double(length) * scale->micrometresPerPixel, 2) +
                         QStringLiteral(" мкм\nУгол измерения:\t\t") + Decimals(angle, 2);
    // Set without asking informOn, which this function isn't given: the box is the whole outcome,
    // as no record is made.
    result.box =
        BoxText{QStringLiteral("Линейный промер"), text, Prompter::Icon::Information, Prompter::Ok};
    return result;
}

MeasureResult ComputeMeasurement(const Measurement& m, const MeasureSettings& settings) {
    // Fetched once for the three tools that share this type. Because they share it, the outline
    // alone can't tell the method; toolMode decides, and get_if gives null when the outline held
    // is of another type.
    const auto* line = std::get_if<DraggedLine>(&m.outline);
    switch (m.toolMode) {
        case kToolLine:
            if (line) return LineMeasure(*line, settings.scales);
            break;
        case kToolQuadratic:
            if (const auto* quad = std::get_if<QuadraticRecord>(&m.outline))
                return ComputeQuadratic(*quad, settings);
            break;
        case kToolTriangular:
            if (const auto* triangle = std::get_if<TriangularRecord>(&m.outline))
                return ComputeTriangular(*triangle, settings);
            break;
        case kToolRhombic:
            if (line) return ComputeRhombic(*line, settings);
            break;
        case kToolBiCylindric:
            if (line) return ComputeBiCylindric(*line, settings);
            break;
        case kToolBrinell:
            if (const auto* circle = std::get_if<BrinellCircle>(&m.outline))
                return ComputeBrinell(*circle, settings);
            break;
        default:
            break;
    }
    return Stopped({}, MeasureStop::ZeroSize);  // an outline that is not its tool's: nothing to do
}

QByteArray EncodedRecord(const MeasuredRecord& measured) {
    // The generic lambda is compiled for each record type the variant can hold, so a type added to
    // it needs an Encode overload with the same return type, or this line won't compile.
    return std::visit([](const auto& r) { return Encode(r); }, measured.record);
}
