/*
 * Reduces raw group points to a profile sorted by distance, then reads a hardening depth or a core
 * hardness from it. EvaluateDepth and CoreHardness rely on the ascending order that MeanProfile
 * produces, and DepthProfile first removes non-finite points so that they cannot disturb the
 * comparisons or the interpolation.
 */
#include "hardeningdepth.h"

#include <algorithm>
#include <cmath>

namespace {

// Ascending with every NaN last: a strict weak order even for distances read from a damaged file.
bool DistanceBefore(double a, double b) {
    // Testing a first makes two NaNs equivalent, as neither comes before the other.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace

std::vector<ProfilePoint> MeanProfile(std::span<const GroupPoint> points) {
    std::vector<ProfilePoint> sorted;
    sorted.reserve(points.size());
    for (const GroupPoint& p : points) sorted.push_back({p.PositionX, p.HardnessValue});
    // The stable sort keeps points of equal distance in input order, so their hardness values are
    // summed in that order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ProfilePoint& a, const ProfilePoint& b) {
                         return DistanceBefore(a.distanceUm, b.distanceUm);
                     });

    std::vector<ProfilePoint> profile;
    // Each pass merges one run of equal distances. The run always includes point i itself, so j -
    // i is at least 1 and the loop advances. Points (100, 700), (50, 800), (100, 720) become (50,
    // 800), (100, 710).
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        double sum = 0;
        for (; j < sorted.size() && !DistanceBefore(sorted[i].distanceUm, sorted[j].distanceUm);
             ++j)
            sum += sorted[j].hardnessHv;
        profile.push_back({sorted[i].distanceUm, sum / double(j - i)});
        i = j;
    }
    return profile;
}

std::vector<ProfilePoint> DepthProfile(std::span<const GroupPoint> points) {
    std::vector<GroupPoint> finite;
    finite.reserve(points.size());
    for (const GroupPoint& p : points)
        if (std::isfinite(p.PositionX) && std::isfinite(p.HardnessValue)) finite.push_back(p);
    return MeanProfile(finite);
}

DepthResult EvaluateDepth(const std::vector<ProfilePoint>& profile, double limitHv) {
    DepthResult result;
    // The result still has its initial status NoLimit here, which is what an unusable limit
    // reports.
    if (!std::isfinite(limitHv) || limitHv <= 0) return result;
    if (profile.size() < 2) {
        result.status = DepthResult::Status::TooFewPoints;
        return result;
    }
    const auto below = [limitHv](const ProfilePoint& p) { return p.hardnessHv < limitHv; };
    // Besides reporting the case, this return guarantees that the crossing found below has a point
    // before it, so first - 1 is valid.
    if (below(profile.front())) {
        result.status = DepthResult::Status::BelowAtSurface;
        return result;
    }
    const auto first = std::find_if(profile.begin(), profile.end(), below);
    if (first == profile.end()) {
        result.status = DepthResult::Status::NotReached;
        return result;
    }
    const ProfilePoint& above = *(first - 1);
    const ProfilePoint& under = *first;
    // above.hardness >= limit > under.hardness, so the fraction lies in [0, 1).
    const double fraction = (above.hardnessHv - limitHv) / (above.hardnessHv - under.hardnessHv);
    result.status = DepthResult::Status::Reached;
    // For a limit of 550 between (100, 600) and (200, 500), the fraction is 50 / 100 = 0.5 and the
    // depth 150.
    result.depthUm = above.distanceUm + fraction * (under.distanceUm - above.distanceUm);
    result.crossesAgain =
        std::any_of(first + 1, profile.end(), [&](const ProfilePoint& p) { return !below(p); });
    return result;
}

double CoreHardness(const std::vector<ProfilePoint>& profile, int count) {
    if (profile.empty() || count < 1) return 0;
    // The count is converted to size_t only after values below 1 have been turned away, as a
    // negative one would become huge. Five points with a count of 3 average indices 2 to 4.
    const size_t n = std::min(profile.size(), size_t(count));
    double sum = 0;
    for (size_t i = profile.size() - n; i < profile.size(); ++i) sum += profile[i].hardnessHv;
    return sum / double(n);
}
