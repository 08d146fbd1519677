#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

/** Level measures shared by the model tests. */
namespace SignalMeasures
{
/** RMS of v[from, to). */
inline double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * (double) v[i];
    return std::sqrt (sum / (double) (to - from));
}

/** An amplitude ratio in decibels. */
inline double dB (double ratio)
{
    return 20.0 * std::log10 (ratio);
}
} // namespace SignalMeasures
