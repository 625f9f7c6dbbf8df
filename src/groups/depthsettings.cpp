/*
 * Stores the depth settings as a fixed binary record and turns them, together with the groups,
 * into what the panel, chart and report show. DepthLimit holds the rule of each method, and
 * BuildDepthView applies it to every group to fill the table rows, limit lines and depth marks.
 * DepthHeading words the same rules as text, so a change to a method has to be made in both.
 */
#include "depthsettings.h"

#include <cmath>

#include "binaryio.h"
#include "numberformat.h"

namespace {

// The one test for a hardness that can be used: NaN, infinity, zero and negatives fail, and the
// upper bound of 5000 itself passes.
bool UsableHardness(float hv) { return std::isfinite(hv) && hv > 0 && hv <= kMaxHardnessHv; }

std::optional<double> Usable(float hv) {
    if (!UsableHardness(hv)) return std::nullopt;
    return hv;
}

QString Hv(double hv) { return FormatFixed(hv, 1); }

}  // namespace

// Offsets and types must match DecodeDepthSettings: six fields of four bytes fill the 24. Values
// are not checked on writing; the ranges are applied on reading.
QByteArray EncodeDepthSettings(const DepthSettings& s) {
    QByteArray bytes(kDepthSettingsBytes, '\0');
    char* p = bytes.data();
    binio::PutI32(p, static_cast<int32_t>(s.method));
    binio::PutF32(p + 4, s.chdLimitHv);
    binio::PutF32(p + 8, s.surfaceHardnessHv);
    binio::PutI32(p + 12, s.corePoints);
    binio::PutF32(p + 16, s.coreHardnessHv);
    binio::PutF32(p + 20, s.customLimitHv);
    return bytes;
}

DepthSettings DecodeDepthSettings(const QByteArray& bytes) {
    DepthSettings s;
    if (bytes.size() != kDepthSettingsBytes) return s;
    const DepthSettings defaults;
    const char* p = bytes.constData();
    const int32_t method = binio::GetI32(p);
    // The bounds are the first and last values of DepthMethod; a method added there needs the
    // upper one raised, or it is read back as the default.
    if (method >= 0 && method <= 3) s.method = static_cast<DepthMethod>(method);
    auto hardness = [](float read, float fallback) {
        return UsableHardness(read) ? read : fallback;
    };
    s.chdLimitHv = hardness(binio::GetF32(p + 4), defaults.chdLimitHv);
    s.surfaceHardnessHv = hardness(binio::GetF32(p + 8), defaults.surfaceHardnessHv);
    const int32_t core = binio::GetI32(p + 12);
    if (core >= 1 && core <= kMaxCorePoints) s.corePoints = core;
    const float typedCore = binio::GetF32(p + 16);
    // Zero is a valid entry for this field alone, meaning that the core is taken from the points,
    // so it is let through beside the usable hardnesses.
    if (typedCore == 0 || UsableHardness(typedCore)) s.coreHardnessHv = typedCore;
    s.customLimitHv = hardness(binio::GetF32(p + 20), defaults.customLimitHv);
    return s;
}

DepthSettings ReadDepthSettings(const QString& path) {
    // One byte more than the record is asked for, so that a longer file arrives as 25 bytes and
    // fails the size check instead of passing on its first 24.
    const std::optional<QByteArray> bytes = ReadFileHead(path, kDepthSettingsBytes + 1);
    return bytes ? DecodeDepthSettings(*bytes) : DepthSettings();
}

FileStatus WriteDepthSettings(const QString& path, const DepthSettings& settings) {
    return WriteWholeFile(path, EncodeDepthSettings(settings));
}

// Gives the limit in HV. With a surface hardness of 600, SHD gives 0.8 × 600 = 480; with a typed
// core of 400, NHD gives 400 + 50 = 450. Only NHD without a typed core looks at the profile, so
// the other cases can be called with an empty one.
std::optional<double> DepthLimit(const DepthSettings& s, const std::vector<ProfilePoint>& profile) {
    switch (s.method) {
        case DepthMethod::Chd:
            return Usable(s.chdLimitHv);
        case DepthMethod::Custom:
            return Usable(s.customLimitHv);
        case DepthMethod::Shd:
            if (!UsableHardness(s.surfaceHardnessHv)) return std::nullopt;
            return kShdFactor * s.surfaceHardnessHv;
        case DepthMethod::Nhd:
            // NaN is unequal to 0, so an unreadable core enters this branch and ends without a
            // limit rather than falling back to the points.
            if (s.coreHardnessHv != 0) {
                if (!UsableHardness(s.coreHardnessHv)) return std::nullopt;
                return s.coreHardnessHv + kNhdMarginHv;
            }
            if (profile.empty() || s.corePoints < 1) return std::nullopt;
            return CoreHardness(profile, s.corePoints) + kNhdMarginHv;
    }
    // Reached only with a method outside the enum, such as the −1 of a combo box without a
    // selection.
    return std::nullopt;
}

QString DepthHeading(const DepthSettings& s) {
    const QString notSet = QStringLiteral(", ") + kDepthNoLimit;
    switch (s.method) {
        case DepthMethod::Chd:
            if (!UsableHardness(s.chdLimitHv))
                return QStringLiteral("Глубина упрочнения CHD") + notSet;
            return QStringLiteral("Глубина упрочнения CHD, граница %1 HV").arg(Hv(s.chdLimitHv));
        case DepthMethod::Shd:
            if (!UsableHardness(s.surfaceHardnessHv))
                return QStringLiteral("Глубина упрочнения SHD") + notSet;
            return QStringLiteral("Глубина упрочнения SHD, граница %1 × %2 = %3 HV")
                .arg(FormatFixed(kShdFactor, 1), Hv(s.surfaceHardnessHv),
                     Hv(kShdFactor * s.surfaceHardnessHv));
        case DepthMethod::Nhd:
            // With the core taken from the points each group has its own limit, so the heading
            // states the rule and the number of points instead of a value.
            if (s.coreHardnessHv == 0)
                return QStringLiteral(
                           "Глубина упрочнения NHD, граница: твёрдость сердцевины + 50 HV "
                           "(сердцевина — среднее последних точек группы: %1)")
                    .arg(s.corePoints);
            if (!UsableHardness(s.coreHardnessHv))
                return QStringLiteral("Глубина упрочнения NHD") + notSet;
            // The 50 is part of the text while the sum uses kNhdMarginHv, so the two must change
            // together.
            return QStringLiteral("Глубина упрочнения NHD, граница %1 + 50 = %2 HV")
                .arg(Hv(s.coreHardnessHv), Hv(s.coreHardnessHv + kNhdMarginHv));
        case DepthMethod::Custom:
            if (!UsableHardness(s.customLimitHv))
                return QStringLiteral("Глубина упрочнения") + notSet;
            return QStringLiteral("Глубина упрочнения, своя граница %1 HV")
                .arg(Hv(s.customLimitHv));
    }
    return {};
}

DepthView BuildDepthView(const GroopCompare& groups, const DepthSettings& settings) {
    DepthView view;
    view.headers = {QStringLiteral("Группа"), QStringLiteral("Граница, HV"),
                    QStringLiteral("Глубина, мм"), QStringLiteral("мкм"),
                    QStringLiteral("Примечание")};
    // The limit depends on the group only when NHD takes the core from each group's own points.
    const bool ownLimits = settings.method == DepthMethod::Nhd && settings.coreHardnessHv == 0;
    // A shared limit gives one line for the whole chart, and only when there is a group to compare
    // with it. The empty profile is enough, since no method that gets here reads it.
    if (!ownLimits && groups.GroupCount() > 0)
        if (const std::optional<double> common = DepthLimit(settings, {}))
            view.limits.push_back({*common, -1});

    for (int slot = 0; slot < groups.GroupCount(); ++slot) {
        const GroupRecord& group = groups.Group(slot);
        const std::vector<ProfilePoint> profile = DepthProfile(group.Points);
        const std::optional<double> limit = DepthLimit(settings, profile);
        // Without a limit 0 is passed, and the status that comes back chooses the words for the
        // row.
        const DepthResult result = EvaluateDepth(profile, limit.value_or(0));
        if (ownLimits && limit) view.limits.push_back({*limit, slot});

        // Five cells in the order of the headers; ShowDepths relies on these positions.
        QStringList row = {group.Name, limit ? Hv(*limit) : QString(), QString(), QString(),
                           QString()};
        switch (result.status) {
            case DepthResult::Status::Reached:
                // The same depth in two units: 850 µm is shown as 0.85 mm and as 850. Only a group
                // that reached its limit gets a mark on the chart.
                row[2] = FormatFixed(result.depthUm / 1000, 2);
                row[3] = FormatFixed(result.depthUm, 0);
                if (result.crossesAgain) row[4] = kDepthCrossesAgain;
                view.marks.push_back({result.depthUm, slot});
                break;
            case DepthResult::Status::NotReached:
                row[2] = kDepthNotReached;
                break;
            case DepthResult::Status::BelowAtSurface:
                row[2] = kDepthBelowAtSurface;
                break;
            case DepthResult::Status::TooFewPoints:
                row[2] = kDepthTooFewPoints;
                break;
            case DepthResult::Status::NoLimit:
                row[2] = kDepthNoLimit;
                break;
        }
        view.rows.push_back(std::move(row));
    }
    return view;
}
