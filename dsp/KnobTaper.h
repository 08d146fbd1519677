#pragma once

#include <cmath>

/** The taper of the compression knob, which every circuit reads through it:
    (5.445^(1 - v) - 1) / -4.445 + 1 in single precision, 0 at 0 and 1 at 1,
    flat for most of the travel and steep near the top. */
inline float knobTaper (float v) noexcept
{
    return (std::pow (5.445f, 1.0f - v) - 1.0f) / -4.445f + 1.0f;
}
