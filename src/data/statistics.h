#pragma once

#include <cstddef>

// Statistics of one column, in 32-bit floats accumulated in row order. The deviation is that of the
// mean: sqrt(sum((v - mean)^2) / (n (n - 1))).
struct ColumnStats {
    float sum = 0, mean = 0, deviation = 0, minimum = 0, maximum = 0;
};

// n must be at least 1.
ColumnStats ColumnStatistics(size_t n, const float* values);

// A value cut to one decimal toward zero, as the graph takes it.
float TruncateToTenths(float value);
