/*
 * Turns a division value and its unit into a list of drawing commands for the scale ruler; nothing
 * is painted here. RulerMetricOf first settles whether the ruler counts in metres or in pixels,
 * RulerStep reduces that pair to whole pixels per division, and DrawRuler lays out the chosen mode
 * from that step, with a label prepared beforehand by RulerLabel. The commands have to be replayed
 * in list order, since later ones paint over earlier ones.
 */
#include "ruler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "hardness.h"

namespace {

struct Unit {
    const char* name;
    double metres;
};

// Looked up by unit index, so the order must stay in line with the indices that callers hold. The
// pixel entry has factor 1, which lets its values pass unchanged.
constexpr std::array<Unit, kRulerUnitCount> kUnits{{
    {"пикс", 1},
    {"А", 1e-10},
    {"нм", 1e-9},
    {"мкм", 1e-6},
    {"мм", 0.001},
    {"см", 0.01},
    {"м", 1},
    {"км", 1000},
}};

bool KnownUnit(int unitIndex) { return unitIndex >= 0 && unitIndex < kRulerUnitCount; }

// Far beyond any picture, small enough that the drawing arithmetic cannot overflow.
constexpr int kLongestStep = 1 << 28;
constexpr int kPenWidth = 2;
constexpr int kSegmentMinHeight = 21;

}  // namespace

QString RulerUnitName(int unitIndex) {
    return KnownUnit(unitIndex) ? QString::fromUtf8(kUnits[unitIndex].name) : QString();
}

double UnitToMetres(float value, int unitIndex) {
    return double(value) * (KnownUnit(unitIndex) ? kUnits[unitIndex].metres : 1.0);
}

RulerMetric RulerMetricOf(double divisionValue, int unitIndex, const ScaleTable& scales) {
    const ScaleEntry* scale = SelectedScale(scales);
    if (!scale || unitIndex == kRulerPixelUnit) return {divisionValue, 1.0};
    return {UnitToMetres(static_cast<float>(divisionValue), unitIndex),
            double(scale->micrometresPerPixel) * 1e-6};
}

// For example, 100 мкм at 0.3 µm per pixel is 1e-4 over 3e-7, about 333.3, so 333 pixels. The
// result is never below 1, which DrawRuler relies on when it divides by the step.
int RulerStep(double division, double pixelSize) {
    const double quotient = double(static_cast<float>(division)) / static_cast<float>(pixelSize);
    // Written as a negation so that NaN, for instance from 0 / 0, also ends up here.
    if (!(quotient >= 1)) return 1;  // below one pixel, negative or undefined
    // Must come before the cast: converting a double beyond the range of int is undefined, and a
    // pixel size of 0 makes the quotient infinite.
    if (quotient >= kLongestStep) return kLongestStep;
    return static_cast<int>(quotient);
}

QString RulerLabel(double divisionValue, int unitIndex) {
    const double number = std::trunc(divisionValue);
    // 9e18 lies just under the int64_t limit of about 9.22e18; larger values and NaN are formatted
    // as doubles. Going through the integer also turns -0.5 into "0" instead of "-0".
    const QString digits = std::fabs(number) < 9e18 ? QString::number(static_cast<int64_t>(number))
                                                    : QString::number(number, 'f', 0);
    return digits + QLatin1Char(' ') + RulerUnitName(unitIndex);
}

OverlayCommands DrawRuler(const RulerRequest& request, const TextWidthFn& textWidth) {
    OverlayCommands commands;
    const int w = request.image.width(), h = request.image.height();
    if (w <= 0 || h <= 0) return commands;
    const int step = RulerStep(request.metric.division, request.metric.pixelSize);
    const auto line = [&](int x0, int y0, int x1, int y1) {
        OverlayCommand c;
        c.shape = OverlayCommand::Shape::Line;
        c.penWidth = kPenWidth;
        c.colour = request.colour;
        c.points = {QPoint(x0, y0), QPoint(x1, y1)};
        commands.push_back(std::move(c));
    };

    switch (request.mode) {
        case kRulerSegment: {
            if (h < kSegmentMinHeight) break;
            // At least one step wide, so the segment stays on white even when the label is
            // shorter.
            const int boxWidth = std::max(textWidth ? textWidth(request.label) : 0, step);
            OverlayCommand box;
            box.shape = OverlayCommand::Shape::FillRect;
            box.colour = Qt::white;
            // The white box spans (8, H − 25) to (box width + 12, H − 6), its far edges excluded.
            box.rect = QRect(QPoint(8, h - 25), QPoint(boxWidth + 11, h - 7));
            commands.push_back(box);
            OverlayCommand label;
            label.shape = OverlayCommand::Shape::Text;
            label.colour = Qt::black;
            label.points = {QPoint(8, h - 25)};
            label.text = request.label;
            commands.push_back(label);
            line(10, h - 10, 10 + step, h - 10);
            line(10, h - 12, 10, h - 7);
            line(10 + step, h - 12, 10 + step, h - 7);
            break;
        }
        case kRulerCrossHair:
        case kRulerGrid: {
            const bool grid = request.mode == kRulerGrid;
            const int cx = w / 2, cy = h / 2;
            // Half-length of a tick: 6 at divisions 0, 10, 20, 4 at 5, 15, 25, and 2 at the rest.
            const auto tick = [](int i) { return i % 10 == 0 ? 6 : i % 5 == 0 ? 4 : 2; };
            line(cx, 0, cx, h - 1);
            line(0, cy, w - 1, cy);
            // Steps outward from the centre on both sides. With a width of 640 and a step of 100,
            // cx is 320 and i runs to 3, giving lines at 320, 420, 520, 620 and 220, 120, 20.
            for (int i = 0; i <= cx / step; ++i) {
                const int t = grid ? cy : tick(i);
                line(cx + i * step, cy - t, cx + i * step, cy + t);
                line(cx - i * step, cy - t, cx - i * step, cy + t);
            }
            for (int i = 0; i <= cy / step; ++i) {
                const int t = grid ? cx : tick(i);
                line(cx - t, cy + i * step, cx + t, cy + i * step);
                line(cx - t, cy - i * step, cx + t, cy - i * step);
            }
            break;
        }
        default:
            break;
    }
    return commands;
}
