/*
 * Measures pixel distances, converts them to real lengths, derives the scale and finds a number's
 * decimal exponent.
 */
#include "tarvek.h"

#include <climits>
#include <cmath>
#include <cstdint>

extern "C" {

float TarvekGetPixelLine(int x1, int y1, int x2, int y2) {
    // Differences in 64 bits: far-apart positions must not wrap around.
    const auto dx = static_cast<float>(int64_t(x2) - int64_t(x1));
    const auto dy = static_cast<float>(int64_t(y2) - int64_t(y1));
    const long double sum = static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

float TarvekCalcRealLine(float length, float scale) { return length * scale; }

float TarvekCalibrPixel(float pixels, float real) { return real / pixels; }

int TarvekCalcExponentPart(float value) {
    // The negated comparison also catches NaN, for which every comparison is false; infinity needs
    // its own test because its logarithm does not fit an int.
    if (!(value > 0.0f) || std::isinf(value)) return 0;
    return static_cast<int>(std::trunc(std::log10(static_cast<double>(value))));
}
}
