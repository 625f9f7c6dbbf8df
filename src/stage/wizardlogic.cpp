/*
 * Stateless helpers behind the wizard window: which buttons a state shows and where they lead, how
 * the axis programmes pass between the ini file and the settings, whether the last indentation
 * stays within the travel, and where matrix cells and the window go in pixels. Values from the
 * file are clamped first and rounded to 5 um afterwards. Writing reads the file again and
 * compares, so it depends on the reader giving the same result for the same keys. The limit check
 * works in stage positions and turns to user coordinates just for its text, and the field parser
 * takes its bounds from the same function that publishes them.
 */
#include "wizardlogic.h"

#include <QLocale>
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "stageini.h"

// The focus controls are on in two states, the start position and the inspection. An empty next
// caption means the state offers no way forward by button.
WizardStateRow StateRow(uint8_t state) {
    const QString reset = QStringLiteral("< Сброс");
    const QString back = QStringLiteral("< Назад");
    const QString home = QStringLiteral("< Начало");
    const QString next = QStringLiteral("Дальше >");
    switch (state) {
        case kStateCalibrate:
            return {QString(), QString(), false};
        case kStateStartPosition:
            return {reset, next, true};
        case kStateParameters:
            return {back, next, false};
        case kStateLimitCheck:
            return {back, QString(), false};
        case kStateMatrixPreview:
            return {back, next, false};
        case kStateIndenterPrompt:
            return {back, QStringLiteral("Старт >"), false};
        case kStateRunning:
            return {home, QString(), false};
        case kStateObjectivePrompt:
            return {home, next, false};
        case kStateInspect:
            return {home, next, true};
        case kStateNextPoint:
            return {home, QString(), false};
        case kStateFinished:
        case kStateTraverse:
            return {home, QString(), false};
        default:
            return {};
    }
}

// The numeric order of the enum is the page order, so inserting or moving a state there changes
// the navigation here and the range test in StateAfterPrev.
uint8_t StateAfterNext(uint8_t state) { return static_cast<uint8_t>(state + 1); }

// The states from running to traverse all return to the start position, since their button is the
// one captioned as home. The others step back by one, except that the preview (5) goes to the
// parameters (3).
uint8_t StateAfterPrev(uint8_t state) {
    if (state == kStateMatrixPreview) return kStateParameters;  // the check is skipped
    if (state >= kStateRunning && state <= kStateTraverse) return kStateStartPosition;
    return static_cast<uint8_t>(state - 1);
}

// nearbyint follows the thread's current rounding mode, so the mode is set for the call and then
// put back: 2.5 gives 2 and 3.5 gives 4. Infinity and NaN give 0.
int64_t RoundEven(double value) {
    if (!std::isfinite(value)) return 0;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(previous);
    // The bound lies just inside the int64_t range, which keeps the cast defined for huge values.
    return static_cast<int64_t>(std::clamp(rounded, -9.0e18, 9.0e18));
}

// An offset of 12.5 is 2.5 fives, which rounds to 2 and gives 10, while 17.5 is 3.5 fives and
// gives 20. A step of 2 rounds to 0 and becomes 5, and so does a step of -2, so the replacement is
// positive whatever the sign was.
double RoundToFiveUm(double um, bool isStep) {
    const double rounded = static_cast<double>(RoundEven(um / 5.0)) * 5.0;
    return isStep && rounded == 0 ? 5.0 : rounded;
}

namespace {

// Group separators are left out so that 12345 stays one run of digits. The decimal sign is that of
// the default locale.
QString FloatText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

int8_t Codir(const StageIni& ini, const QString& section) {
    const int32_t value = ini.ReadInteger(section, QStringLiteral("Codirected"), 1);
    return value == -1 ? int8_t(-1) : int8_t(1);
}

AxisProgramme ReadAxis(const StageIni& ini, const QString& section, bool usedByDefault,
                       double offsetLimit) {
    AxisProgramme axis;
    const int32_t used = ini.ReadInteger(section, QStringLiteral("Used"), usedByDefault ? 1 : 0);
    axis.Used = used != 0;
    const double offset = ini.ReadFloat(section, QStringLiteral("Offset"), 0);
    // Clamping before rounding cannot leave the limit, because both limits passed in are multiples
    // of 5: a Y offset of 4998 rounds to 5000, still in range.
    axis.Offset = RoundToFiveUm(std::clamp(offset, -offsetLimit, offsetLimit), false);
    // Passing true guarantees a length that is not zero, so successive indentations never fall on
    // the same spot.
    axis.Length = RoundToFiveUm(
        std::clamp(ini.ReadFloat(section, QStringLiteral("Length"), 100), -1.0e9, 1.0e9), true);
    axis.Steps =
        std::clamp(ini.ReadInteger(section, QStringLiteral("Steps"), 10), kMinSteps, kMaxSteps);
    axis.Codir = Codir(ini, section);
    return axis;
}

// Writes the keys whose value differs from `now`, what the file gives at present.
void WriteAxis(StageIni& ini, const QString& section, const AxisProgramme& axis,
               const AxisProgramme& now) {
    if (axis.Used != now.Used)
        ini.WriteString(section, QStringLiteral("Used"),
                        axis.Used ? QStringLiteral("1") : QStringLiteral("0"));
    // Exact comparison is enough because an untouched value came through the same rounding. If the
    // file holds 12, both sides are 10 and the 12 stays in the file.
    if (axis.Offset != now.Offset)
        ini.WriteString(section, QStringLiteral("Offset"), FloatText(axis.Offset));
    if (axis.Length != now.Length)
        ini.WriteString(section, QStringLiteral("Length"), FloatText(axis.Length));
    if (axis.Steps != now.Steps)
        ini.WriteString(section, QStringLiteral("Steps"), QString::number(axis.Steps));
}

}  // namespace

// With no keys in the file the X axis is used and the Y axis is not. X offsets get a very wide
// limit, Y offsets the narrow one.
WizardSettings ReadWizardSettings(const StageIni& ini) {
    WizardSettings settings;
    settings.X = ReadAxis(ini, QStringLiteral("axisX"), true, 1.0e9);
    settings.Y = ReadAxis(ini, QStringLiteral("axisY"), false, kYOffsetLimitUm);
    settings.CodirZ = Codir(ini, QStringLiteral("axisZ"));
    const QString common = QStringLiteral("Common");
    // Speeds are floats in the file; a value a float cannot hold gives the default.
    const auto speed = [&](const QString& key, double fallback) {
        const double value = ini.ReadFloat(common, key, fallback);
        // The comparison is false for NaN as well, so NaN also ends in the default.
        return static_cast<float>(std::fabs(value) <= 1e9 ? value : fallback);
    };
    settings.HighSpeed = speed(QStringLiteral("HighSpeed"), 5000);
    settings.LowSpeed = speed(QStringLiteral("LowSpeed"), 2);
    settings.FocusSpeed = ini.ReadInteger(common, QStringLiteral("FocusSpeed"), 5000);
    return settings;
}

// The present values are read once, before anything is written, and each key is compared with
// them.
void WriteWizardSettings(StageIni& ini, const WizardSettings& settings) {
    const WizardSettings now = ReadWizardSettings(ini);
    WriteAxis(ini, QStringLiteral("axisX"), settings.X, now.X);
    WriteAxis(ini, QStringLiteral("axisY"), settings.Y, now.Y);
    const QString common = QStringLiteral("Common");
    const auto writeInteger = [&](const QString& key, int64_t value, int64_t present) {
        const int32_t clamped =
            static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
        if (clamped != present) ini.WriteString(common, key, QString::number(clamped));
    };
    // Speeds are compared and written as whole numbers. A LowSpeed of 2.4 against 2 in the file
    // counts as unchanged and is not written.
    writeInteger(QStringLiteral("HighSpeed"), RoundEven(settings.HighSpeed),
                 RoundEven(now.HighSpeed));
    writeInteger(QStringLiteral("LowSpeed"), RoundEven(settings.LowSpeed), RoundEven(now.LowSpeed));
    writeInteger(QStringLiteral("FocusSpeed"), settings.FocusSpeed, now.FocusSpeed);
}

// When the user's coordinate runs against the stage axis, its zero is at the upper end. With
// travel 0..50000 and codir -1, position 20000 reads as (20000 - 50000) * -1 = 30000.
AxisEnds EndsOf(int32_t travelMin, int32_t travelMax, int8_t codir) {
    if (codir == 1) return {double(travelMin), double(travelMax)};
    return {double(travelMax), double(travelMin)};
}

// Ten indentations have nine gaps between them, hence Steps - 1. With length 100, offset 50, codir
// -1 and a start at 20000 the last one is at (900 + 50) * -1 + 20000 = 19050.
double LastIndentationUm(const AxisProgramme& axis, double positionUm) {
    return ((axis.Steps - 1) * axis.Length + axis.Offset) * axis.Codir + positionUm;
}

QString LimitNotice(const AxisLimitInput& x, const AxisLimitInput& y) {
    QString text;
    const auto check = [&text](const AxisLimitInput& axis, const QString& name) {
        if (!axis.used) return;
        const double end = LastIndentationUm(axis.programme, axis.positionUm);
        // Both ends of the travel still count as inside.
        if (end >= axis.travelMin && end <= axis.travelMax) return;
        if (!text.isEmpty()) text += QLatin1Char('\n');
        // The check used the stage position, but the operator is shown the coordinate measured
        // from the user's origin.
        text += QStringLiteral("  Ось ") + name + QStringLiteral(" = ") +
                QString::number(RoundEven(UserCoordinate(end, axis.ends, axis.programme.Codir))) +
                QStringLiteral(" мкм");
    };
    check(x, QStringLiteral("X"));
    check(y, QStringLiteral("Y"));
    // The explanation is added once, below the axis lines. Without an axis line the text must stay
    // empty, as that is how the caller learns that the programme fits.
    if (!text.isEmpty())
        text += QStringLiteral(
            "\n\n   - конечная координата в программе выходит\n"
            "     за пределы движения предметного столика");
    return text;
}

namespace {

int Sign(double value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

}  // namespace

// With a width of 220, ten X steps, a positive length, a nonzero offset and enough height, wx is
// 10.5, the cell is 210 / 10.5 = 20, x0 is 5 + 10 = 15 and x1 is 215. The band then covers columns
// 5 to 14.
MatrixLayout LayOutMatrix(int width, int height, const AxisProgramme& x, const AxisProgramme& y) {
    MatrixLayout m;
    m.nx = x.Used ? std::max(1, x.Steps) : 1;
    m.ny = y.Used ? std::max(1, y.Steps) : 1;
    // A nonzero offset reserves an extra half cell for its band, whatever the size of the offset.
    const double wx = x.Used && x.Offset != 0 ? m.nx + 0.5 : m.nx;
    const double wy = y.Used && y.Offset != 0 ? m.ny + 0.5 : m.ny;
    m.sx = x.Used ? Sign(x.Length) : 1;
    // Pixel rows grow downwards, so a positive Y length needs the negative direction to be drawn
    // upwards.
    m.sy = y.Used ? -Sign(y.Length) : 1;
    // Ten pixels are kept free in each direction, and a view smaller than that gets cell size 0
    // instead of a negative one.
    m.cell = std::max(
        0, std::min(static_cast<int>((width - 10) / wx), static_cast<int>((height - 10) / wy)));
    // An even cell makes the half cell of the band a whole number of pixels.
    if (m.cell % 2 != 0) m.cell -= 1;
    m.x0 = static_cast<int>((width - wx * m.cell) / 2 + (wx - m.nx) * m.cell);
    // For the opposite direction the start corner is mirrored: 15 in a width of 220 becomes 206,
    // and the cells run left to 6.
    if (m.sx < 0) m.x0 = width - m.x0 + 1;
    m.y0 = static_cast<int>((height - wy * m.cell) / 2 + (wy - m.ny) * m.cell);
    if (m.sy < 0) m.y0 = height - m.y0 + 1;
    m.x1 = m.x0 + m.cell * m.nx * m.sx;
    m.y1 = m.y0 + m.cell * m.ny * m.sy;
    const int half = m.cell / 2;
    if (x.Used && x.Offset != 0) m.bandX = {true, m.x0 - half * m.sx, m.y0, m.x0 - m.sx, m.y1};
    if (y.Used && y.Offset != 0) m.bandY = {true, m.x0, m.y0 - half * m.sy, m.x1, m.y0 - m.sy};
    return m;
}

// The corners may come in either order, because the drawing directions can be negative.
MarkerShape ShapeMarker(int x1, int y1, int x2, int y2) {
    MarkerShape s{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 0, 0};
    s.x1 += 2;
    s.y1 += 2;
    s.x2 -= 2;
    s.y2 -= 2;
    // An even span puts the centre on a whole pixel, with equal arms: corners 0 and 19 shrink to 2
    // and 17, the end moves to 18 and the centre is 10.
    if ((s.x2 - s.x1) % 2 != 0) s.x2 += 1;
    if ((s.y2 - s.y1) % 2 != 0) s.y2 += 1;
    s.cx = s.x1 + (s.x2 - s.x1 + 1) / 2;
    s.cy = s.y1 + (s.y2 - s.y1 + 1) / 2;
    return s;
}

PixelRect PlaceInCorner(const PixelRect& design, int screenWidth, int screenHeight) {
    PixelRect placed = design;
    const int centreX = design.x + design.width / 2;
    const int centreY = design.y + design.height / 2;
    // A window centred exactly goes to the left, as the comparison is strict; the same holds for
    // the top below.
    placed.x = centreX > screenWidth / 2 ? screenWidth - design.width - 5 : 5;
    placed.y = centreY > screenHeight / 2 ? screenHeight - design.height - 40 : 5;
    return placed;
}

PixelRect SnapToWorkArea(const PixelRect& window, const PixelRect& workArea) {
    constexpr int kSnap = 50;
    PixelRect snapped = window;
    // These are positions of the window's left and top edges at which its far edges touch the work
    // area.
    const int right = workArea.x + workArea.width - window.width;
    const int bottom = workArea.y + workArea.height - window.height;
    if (std::abs(snapped.x - workArea.x) < kSnap) snapped.x = workArea.x;
    // This test sees the position already snapped to the left, so when both edges are near, the
    // right one wins. The vertical pair behaves alike, in favour of the bottom.
    if (std::abs(snapped.x - right) < kSnap) snapped.x = right;
    if (std::abs(snapped.y - workArea.y) < kSnap) snapped.y = workArea.y;
    if (std::abs(snapped.y - bottom) < kSnap) snapped.y = bottom;
    return snapped;
}

// The Y offset and the count share their limits with ReadAxis, so an accepted entry is not clamped
// when it is read back from the file.
void ProgrammeFieldRange(ProgrammeField field, bool xAxis, int32_t* minimum, int32_t* maximum) {
    switch (field) {
        case ProgrammeField::Offset:
            *minimum = xAxis ? -99999 : -static_cast<int32_t>(kYOffsetLimitUm);
            *maximum = xAxis ? 999999 : static_cast<int32_t>(kYOffsetLimitUm);
            return;
        case ProgrammeField::Step:
            *minimum = -99999;
            *maximum = 999999;
            return;
        case ProgrammeField::Count:
            *minimum = kMinSteps;
            *maximum = kMaxSteps;
            return;
    }
}

FieldValue ReadProgrammeField(const QString& text, ProgrammeField field, bool xAxis) {
    int32_t minimum = 0, maximum = 0;
    ProgrammeFieldRange(field, xAxis, &minimum, &maximum);
    FieldValue result;
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    // Parsing fails for empty text, a lone minus, 12.5 or a number too big for 64 bits, and the
    // range is tested before any narrowing. The value is returned as typed, without rounding to 5.
    if (ok && value >= minimum && value <= maximum) {
        result.ok = true;
        result.value = static_cast<double>(value);
        return result;
    }
    const QString name = field == ProgrammeField::Offset ? QStringLiteral("Смещение, мкм")
                         : field == ProgrammeField::Step ? QStringLiteral("Длина шага, мкм")
                                                         : QStringLiteral("Число отпечатков");
    result.error = QStringLiteral("Ось %1, поле «%2»: введите целое число от %3 до %4.")
                       .arg(xAxis ? QStringLiteral("X") : QStringLiteral("Y"), name)
                       .arg(minimum)
                       .arg(maximum);
    return result;
}
