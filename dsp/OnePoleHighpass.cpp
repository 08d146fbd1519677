/*
 * Prewarped coefficients g = tan(pi f / fs) and h = 1 / (1 + g); f = 0 gives g = 0, h = 1.
 */
#include "OnePoleHighpass.h"

#include <cmath>

void OnePoleHighpass::setFrequency (float f) noexcept
{
    frequency = f;
    g = std::tan (static_cast<double> (f) * 3.141592653589793 / static_cast<double> (sampleRate));
    h = 1.0 / (g + 1.0);
}

void OnePoleHighpass::resetCoeffs()
{
    frequency = 0.0f;
    g = 0.0;
    h = 0.0;
}

void OnePoleHighpass::resetBuffer()
{
    stateLeft = 0.0;
    stateRight = 0.0;
}
