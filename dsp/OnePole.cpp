/*
 * One-pole coefficients from p = exp(-2 pi f / fs); f = 0 gives b0 = 0, so the lowpass holds its
 * state.
 */
#include "OnePole.h"

#include <cmath>

void OnePole::setFrequency (float f) noexcept
{
    frequency = f;
    const double p = std::exp ((static_cast<double> (f) * -6.283185307179586) / static_cast<double> (sampleRate));
    b0 = 1.0 - p;
    a1 = -p;
}

void OnePole::resetCoeffs()
{
    frequency = 0.0f;
    b0 = 1.0;
    a1 = 0.0;
}

void OnePole::resetBuffer()
{
    stateLeft = 0.0;
    stateRight = 0.0;
}
