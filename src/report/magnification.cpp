/*
 * Works out how large a picture appears on the page, in points, and words its magnification for a
 * caption. MagnifyPicture goes by the real size of the specimen and a step from the standard
 * table, whereas FillWidth ignores the specimen and scales the bitmap by a whole percent.
 */
#include "magnification.h"

#include <QLocale>
#include <cmath>

// The early break relies on the table being ascending. A ratio of 130 passes 100 and stops at 200,
// giving 100; a ratio of 0.005 stops at the first entry and gives 1.
float ChooseMagnification(double ratio) {
    float chosen = 1.0f;
    bool any = false;
    for (float m : StandardMagnifications) {
        if (static_cast<double>(m) > ratio) break;
        chosen = m;
        any = true;
    }
    return any ? chosen : 1.0f;
}

// For example, 1000 pixels at 0.5 micrometres are 0.5 mm; on 481.95 pt (170 mm) the ratio is 340,
// the step is 300 and the width becomes 0.5 * 300 * 2.835 = 425.25 pt.
MagnifiedPicture MagnifyPicture(int widthPx, int heightPx, double micrometresPerPixel,
                                double usableWidthPt) {
    MagnifiedPicture result;
    const double usableMm = usableWidthPt * kMillimetresPerPoint;
    const double widthMm = widthPx * micrometresPerPixel * 0.001;
    const double heightMm = heightPx * micrometresPerPixel * 0.001;
    // A picture without width (or a negative scale) cannot be measured against the page.
    const double ratio = widthMm > 0 ? usableMm / widthMm : 0.0;
    result.magnification = ChooseMagnification(ratio);
    const double m = result.magnification;
    result.size.width = static_cast<float>(widthMm * m * kPointsPerMillimetre);
    result.size.height = static_cast<float>(heightMm * m * kPointsPerMillimetre);
    return result;
}

FilledPicture FillWidth(int widthPx, int heightPx, double usableWidthPt) {
    FilledPicture result;
    const double naturalWidth = widthPx * kPointsPerPixel;
    const double naturalHeight = heightPx * kPointsPerPixel;
    // Guards the division below; the result then keeps 100 % and a zero size.
    if (naturalWidth <= 0) return result;
    // Truncation keeps the picture within the page: 1280 pixels are 960 pt, and 481.95 pt allow
    // 50.2 %, so 50 % gives 480 pt. Small pictures are enlarged by the same rule.
    result.scalePercent = static_cast<int>(std::trunc(100.0 * usableWidthPt / naturalWidth));
    // At this floor the picture can be wider than the usable width.
    if (result.scalePercent < 1) result.scalePercent = 1;
    result.size.width = naturalWidth * result.scalePercent / 100.0;
    result.size.height = naturalHeight * result.scalePercent / 100.0;
    return result;
}

QString MagnificationText(float magnification) {
    // asprintf writes a point whatever the locale, so 2.5 becomes "2,5" only through the
    // replacement below.
    QString text = QString::asprintf("%g", static_cast<double>(magnification));
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}
