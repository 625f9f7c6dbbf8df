/*
 * Converts between micrometres and the controller's microsteps in double precision; the way to
 * microsteps rounds halves to even and saturates at the 32-bit limits.
 */
#include "stageunits.h"

#include <cfenv>
#include <cmath>
#include <limits>

int32_t MicrostepsFromUm(double um, float stepUm) {
    if (!(stepUm != 0) || !std::isfinite(stepUm) || !std::isfinite(um)) return 0;
    // For example 10 um at 2.5 um a step is 4 steps, 32 microsteps.
    const double exact = um / static_cast<double>(stepUm) * kMicrostepsPerStep;
    // nearbyint rounds in the current mode, which is to nearest with ties to even unless changed.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(exact);
    std::fesetround(previous);
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    // Held before the cast, which is undefined for a double outside int32_t.
    if (!(rounded >= kLow)) return std::numeric_limits<int32_t>::min();
    if (!(rounded <= kHigh)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

double UmFromMicrosteps(int32_t microsteps, float stepUm) {
    return static_cast<double>(microsteps) / kMicrostepsPerStep * static_cast<double>(stepUm);
}
