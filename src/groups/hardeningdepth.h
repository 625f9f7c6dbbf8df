#pragma once

#include <span>
#include <vector>

#include "grouprecord.h"

// Hardening depth read off a hardness profile: the distance from the surface at which the hardness
// first falls below a limit hardness.

// One depth of a profile: distance from the surface in µm (as the group holds it), hardness in HV.
struct ProfilePoint {
    double distanceUm = 0;
    double hardnessHv = 0;
};

// The group's points by ascending distance, a distance that is not a number last, with the points
// at one distance merged into one with their mean hardness: several indentations at one depth are
// one reading of it. The groups page shows a profile so, and the depth is read from the same means.
std::vector<ProfilePoint> MeanProfile(std::span<const GroupPoint> points);

// MeanProfile of the points whose distance and hardness are finite numbers.
std::vector<ProfilePoint> DepthProfile(std::span<const GroupPoint> points);

struct DepthResult {
    enum class Status {
        Reached,         // depthUm holds the depth
        NotReached,      // every point is at or above the limit
        BelowAtSurface,  // the point nearest the surface is already below the limit
        TooFewPoints,    // fewer than two distinct distances: no profile to read
        NoLimit,         // the limit could not be worked out from the settings
    };
    Status status = Status::NoLimit;
    double depthUm = 0;
    // Reached only: a deeper point is back at or above the limit, so the profile crosses it again;
    // the first crossing from the surface is the depth.
    bool crossesAgain = false;
};

// The first crossing from the surface inward: between the last point at or above the limit and the
// first point below it, the distance where the straight line between them meets the limit.
DepthResult EvaluateDepth(const std::vector<ProfilePoint>& profile, double limitHv);

// The mean hardness of the `count` deepest points of the profile (all of them when it has fewer);
// 0 for an empty profile or a count below 1.
double CoreHardness(const std::vector<ProfilePoint>& profile, int count);
