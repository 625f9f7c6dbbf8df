#pragma once

// Pixel lengths and scale calibration. Pure functions with C linkage, exported under these names.

#if defined(_WIN32)
#define TARVEK_API __declspec(dllexport)
#else
#define TARVEK_API __attribute__((visibility("default")))
#endif

// The exported names begin with an underscore ("_GetPixelLine", ...); in C++ such names are
// reserved, so the functions carry plain names and their symbols are set explicitly.
extern "C" {
// Distance between two pixel positions, in pixels.
TARVEK_API float TarvekGetPixelLine(int x1, int y1, int x2, int y2) __asm__("_GetPixelLine");
// length x scale: pixels x micrometres per pixel give micrometres.
TARVEK_API float TarvekCalcRealLine(float length, float scale) __asm__("_CalcRealLine");
// real / pixels: the scale from a known real length measured in pixels.
TARVEK_API float TarvekCalibrPixel(float pixels, float real) __asm__("_CalibrPixel");
// The decimal logarithm of value truncated toward zero (0.05 gives -1, 50 gives 1);
// 0 for a value that has no logarithm (0, negative, not a number).
TARVEK_API int TarvekCalcExponentPart(float value) __asm__("_CalcExponentPart");
}
