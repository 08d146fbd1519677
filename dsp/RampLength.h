#pragma once

/** Length of a click-free ramp (level ramps, crossfades, coefficient glides)
    for an element running at `rate`: the ramp keeps roughly the same duration
    in seconds at every rate by doubling its sample count per rate octave.
    `shortest` is the length below 34050 Hz; 2x, 4x and 8x follow at the
    thresholds 34050, 68000 and 136000 Hz. A rate that is not a number falls
    through to the longest ramp. The rate is compared in its own type, so a
    host's double rate and an element's float rate each meet the thresholds
    exactly. */
template <typename Rate>
inline int rampLengthForRate (Rate rate, int shortest = 1024) noexcept
{
    if (rate < Rate (34050))
        return shortest;
    if (rate < Rate (68000))
        return shortest * 2;
    if (rate < Rate (136000))
        return shortest * 4;
    return shortest * 8;
}
