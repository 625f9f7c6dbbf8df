#include "statistics.h"

#include <cmath>

ColumnStats ColumnStatistics(size_t n, const float* values) {
    ColumnStats s;
    if (n < 2) {
        s.mean = s.minimum = s.maximum = s.sum = values[0];
        return s;
    }
    float w = 1.0f / static_cast<float>(n);
    float mean = 0.0f;
    for (size_t i = 0; i < n; ++i) mean += values[i] * w;
    w = w / static_cast<float>(n - 1);
    // A value that is not a number takes no part in the extremes wherever it stands (and stays
    // the extreme only when no value is a number).
    float minimum = values[0], maximum = values[0], squares = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        minimum = std::fmin(minimum, values[i]);
        maximum = std::fmax(maximum, values[i]);
        const float d = mean - values[i];
        squares += d * d * w;
    }
    s.mean = mean;
    s.deviation = std::sqrt(squares);
    s.minimum = minimum;
    s.maximum = maximum;
    s.sum = static_cast<float>(n) * mean;
    return s;
}

float TruncateToTenths(float value) {
    return static_cast<float>(std::trunc(static_cast<double>(value) * 10.0) / 10.0);
}
