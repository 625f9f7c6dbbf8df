#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <functional>

#include "loadtables.h"
#include "overlay.h"

// The scale ruler drawn over a shown image: a labelled segment of one division in the lower-left
// corner, a cross-hair through the centre with a tick at every division, or a grid.

enum RulerMode { kRulerNone = 0, kRulerSegment = 1, kRulerCrossHair = 2, kRulerGrid = 3 };

// The length units of the division, by index: "пикс", "А", "нм", "мкм", "мм", "см", "м", "км".
inline constexpr int kRulerUnitCount = 8;
inline constexpr int kRulerPixelUnit = 0;
// The unit's name; empty for an index outside 0..7.
QString RulerUnitName(int unitIndex);

// value × the unit's factor to metres (1e-10 for "А" up to 1000 for "км"). "пикс" and an index
// outside 0..7 pass the value unchanged.
double UnitToMetres(float value, int unitIndex);

// The two numbers the ruler's step comes from.
struct RulerMetric {
    double division = 0;   // metres, or pixels
    double pixelSize = 1;  // metres per pixel, or 1
};

// With a scale selected: the division value converted by its unit (entering as a single-precision
// value) and the selected scale's µm per pixel × 1e-6. With no scale, or with a division in "пикс",
// the ruler counts in pixels: the division value as it is and a pixel size of 1.
RulerMetric RulerMetricOf(double divisionValue, int unitIndex, const ScaleTable& scales);

// Pixels per division: the division over the pixel size, both rounded to single precision first,
// truncated toward zero; at least 1.
int RulerStep(double division, double pixelSize);

// "100 мкм": the division value truncated toward zero, a space, the unit's name.
QString RulerLabel(double divisionValue, int unitIndex);

struct RulerRequest {
    int mode = kRulerNone;
    RulerMetric metric;
    QColor colour;  // lines; the label is black on white
    QSize image;    // the picture's width and height
    QString label;  // RulerLabel
};

// Width in pixels of a text in the canvas's font.
using TextWidthFn = std::function<int(const QString&)>;

// The ruler's drawing, in copy mode with a solid pen of its colour, 2 pixels wide. Nothing for mode
// 0 or an unknown mode, and nothing in segment mode on a picture not more than 20 pixels high.
OverlayCommands DrawRuler(const RulerRequest& request, const TextWidthFn& textWidth);
