#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "filestore.h"
#include "groopcompare.h"
#include "hardeningdepth.h"

// Which hardening depth the "Глубина упрочнения" panel reads off the groups, and the table and
// chart marks it shows.

enum class DepthMethod {
    Chd = 0,     // case hardening depth (carburizing): a limit of 550 HV or one typed
    Shd = 1,     // surface hardening depth (induction, flame): 0.8 × the minimum surface hardness
    Nhd = 2,     // nitriding hardness depth: the core hardness + 50 HV
    Custom = 3,  // a limit of the operator's own
};

inline constexpr double kShdFactor = 0.8;
inline constexpr double kNhdMarginHv = 50;
inline constexpr float kMaxHardnessHv = 5000;
inline constexpr int kMaxCorePoints = 99;

// The panel's settings. A hardness that is not a number above 0 (the operator typed something
// unreadable) leaves the limit it feeds undetermined.
struct DepthSettings {
    DepthMethod method = DepthMethod::Chd;
    float chdLimitHv = 550;
    float surfaceHardnessHv = 600;  // SHD: the minimum surface hardness the drawing asks for
    int corePoints = 3;             // NHD: how many of the deepest points give the core hardness
    float coreHardnessHv = 0;       // NHD: the core hardness typed; 0: from the deepest points
    float customLimitHv = 550;

    bool operator==(const DepthSettings&) const = default;
};

// "Config/Depth.cfg": one 24-byte little-endian record: method (int32, 0..3), CHD limit (float32),
// surface hardness (float32), core points (int32), core hardness (float32), own limit (float32).
inline constexpr int kDepthSettingsBytes = 24;

QByteArray EncodeDepthSettings(const DepthSettings& settings);
// A record of another size gives the defaults; a field outside its range gives its own default.
DepthSettings DecodeDepthSettings(const QByteArray& bytes);
// A file that is missing or cannot be read gives the defaults.
DepthSettings ReadDepthSettings(const QString& path);
FileStatus WriteDepthSettings(const QString& path, const DepthSettings& settings);

// The limit hardness for one profile; nullopt when the hardness it comes from is not usable, or for
// NHD from the points when the profile has none.
std::optional<double> DepthLimit(const DepthSettings& settings,
                                 const std::vector<ProfilePoint>& profile);

// The method and its limit in words, for the heading of the depth table in the report.
QString DepthHeading(const DepthSettings& settings);

// A horizontal limit line of the groups chart: in the colour of group `slot`, or for every group
// (slot −1) when all groups share the limit.
struct DepthLimitLine {
    double hardnessHv = 0;
    int slot = -1;
};

// A vertical mark of the groups chart at the depth of group `slot`.
struct DepthMark {
    double depthUm = 0;
    int slot = 0;
};

struct DepthView {
    QStringList headers;  // "Группа", "Граница, HV", "Глубина, мм", "мкм", "Примечание"
    std::vector<QStringList> rows;  // one per group, in slot order
    std::vector<DepthLimitLine> limits;
    std::vector<DepthMark> marks;
};

DepthView BuildDepthView(const GroopCompare& groups, const DepthSettings& settings);

inline const QString kDepthNotReached = QStringLiteral("не достигнута");
inline const QString kDepthBelowAtSurface = QStringLiteral("ниже границы у поверхности");
inline const QString kDepthTooFewPoints = QStringLiteral("меньше двух точек");
inline const QString kDepthNoLimit = QStringLiteral("граница не задана");
inline const QString kDepthCrossesAgain = QStringLiteral("пересекает границу снова");
