/*
 * Turns the keys of Stage.ini into one StageHardware record, with a default in place of each value
 * that a check refuses. ReadStageHardware fills the three axes through ReadAxis, then the
 * backlashes and the shared timings; integers with a permitted range go through Integer, which
 * pairs the range with its default. Nothing is kept between calls or reported, so a caller cannot
 * tell a default from a written value.
 */
#include "stageconfig.h"

#include <cmath>
#include <limits>

namespace {

// One metre. With the largest Travel, 255 mm, the upper end of a range is then 1255000
// micrometres, well inside an int32_t.
constexpr int32_t kMaxBacklashUm = 1000000;
// Waits longer than this are typing errors, not settings: ten minutes.
constexpr int32_t kMaxWaitMs = 600000;

// The value when `usable` accepts it, the default otherwise.
template <typename Check>
int32_t Integer(const StageIni& ini, const QString& section, const QString& key, int32_t fallback,
                Check usable) {
    const int32_t value = ini.ReadInteger(section, key, fallback);
    return usable(value) ? value : fallback;
}

AxisHardware ReadAxis(const StageIni& ini, const QString& section, bool focus) {
    AxisHardware axis;
    axis.Name = ini.ReadString(section, QStringLiteral("Name"), QString());
    // Travel and Divider keep the low 8 bits of whatever integer is written.
    axis.Travel =
        static_cast<uint8_t>(ini.ReadInteger(section, QStringLiteral("Travel"), focus ? 0 : 25));
    const double step = ini.ReadFloat(section, QStringLiteral("Step"), 1.25);
    // Tested as a double before it is narrowed: zero, negative, infinite and NaN steps all fail
    // these comparisons and give 1.25.
    axis.Step =
        step > 0 && step <= std::numeric_limits<float>::max() ? static_cast<float>(step) : 1.25f;
    // A tiny positive step such as 1e-60 passes the test above but becomes 0 as a float.
    if (!(axis.Step > 0)) axis.Step = 1.25f;
    axis.Divider = static_cast<uint8_t>(ini.ReadInteger(section, QStringLiteral("Divider"), 8));
    const int32_t speedDefault = focus ? 0 : 5000;
    // A stage axis that cannot move is unusable; the focus axis has speed 0 by default.
    axis.Speed = Integer(ini, section, QStringLiteral("Speed"), speedDefault,
                         [focus](int32_t v) { return focus ? v >= 0 : v > 0; });
    return axis;
}

}  // namespace

StageHardware ReadStageHardware(const StageIni& ini) {
    StageHardware hardware;
    hardware.Axes[0] = ReadAxis(ini, QStringLiteral("axisX"), false);
    hardware.Axes[1] = ReadAxis(ini, QStringLiteral("axisY"), false);
    hardware.Axes[2] = ReadAxis(ini, QStringLiteral("axisZ"), true);
    const auto backlash = [](int32_t v) { return v >= 0 && v <= kMaxBacklashUm; };
    hardware.BacklashX =
        Integer(ini, QStringLiteral("axisX"), QStringLiteral("Backlash"), 200, backlash);
    hardware.BacklashY =
        Integer(ini, QStringLiteral("axisY"), QStringLiteral("Backlash"), 200, backlash);
    const auto wait = [](int32_t v) { return v >= 0 && v <= kMaxWaitMs; };
    const QString common = QStringLiteral("Common");
    hardware.PulseDuration = Integer(ini, common, QStringLiteral("PulseDuration"), 1000, wait);
    hardware.WaitBusy = Integer(ini, common, QStringLiteral("WaitBusy"), 1000, wait);
    // Just zero against nonzero counts here, so a missing key gives true.
    hardware.InvertLimits = ini.ReadInteger(common, QStringLiteral("InvertLimits"), 5000) != 0;
    hardware.BusyTimeout =
        Integer(ini, common, QStringLiteral("BusyTimeout"), 60000, [](int32_t v) { return v > 0; });
    return hardware;
}
