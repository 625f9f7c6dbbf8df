#pragma once

#include <QString>
#include <array>

// Units of the document: margins in centimetres, picture sizes in millimetres, both turned into
// points with the factors below; page widths go back to millimetres with the reciprocal of the
// millimetre factor (not the exact typographic value).
inline constexpr double kPointsPerCentimetre = 28.35;
inline constexpr double kPointsPerMillimetre = 2.835;
inline constexpr double kMillimetresPerPoint = 0.3527336860670194;
// A pasted bitmap or chart picture is 96 pixels to the inch at 100 %.
inline constexpr double kPointsPerPixel = 0.75;

// The standard magnifications a picture of the specimen is shown at, ascending.
inline constexpr std::array<float, 19> StandardMagnifications = {
    0.01f, 0.025f, 0.05f,  0.1f,   0.25f,  0.5f,   1.0f,   2.5f,   5.0f,   10.0f,
    25.0f, 50.0f,  100.0f, 200.0f, 250.0f, 300.0f, 400.0f, 500.0f, 1000.0f};

// The largest standard magnification not greater than `ratio` (the usable width over the
// specimen's real width); 1 when even the smallest is greater.
float ChooseMagnification(double ratio);

// Size of a picture in points.
struct PictureSizePt {
    double width = 0;
    double height = 0;
};

// A picture of `widthPx` x `heightPx` pixels at `micrometresPerPixel`, shown at the standard
// magnification that fits `usableWidthPt`: the magnification and the size in points.
struct MagnifiedPicture {
    float magnification = 1;
    PictureSizePt size;
};
MagnifiedPicture MagnifyPicture(int widthPx, int heightPx, double micrometresPerPixel,
                                double usableWidthPt);

// A picture scaled to fill the usable width: the whole percent of its natural size (96 dpi) that
// does, truncated, and the size it gives.
struct FilledPicture {
    int scalePercent = 100;
    PictureSizePt size;
};
FilledPicture FillWidth(int widthPx, int heightPx, double usableWidthPt);

// The magnification as a caption writes it: "%g" with the locale's decimal separator.
QString MagnificationText(float magnification);
