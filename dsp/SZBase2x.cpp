/*
 * Glides biquad coefficients linearly toward each new design: setCoeffs derives per-step
 * increments from the running values, and each process call adds one until glideLength steps are
 * done.
 */
#include "SZBase2x.h"

#include "RampLength.h"

#include <cmath>

SZBase2x::SZBase2x() noexcept
{
    resetCoeffs();
}

int SZBase2x::glideLengthForRate (float rate) noexcept
{
    return rampLengthForRate (rate);
}

void SZBase2x::setSampleRate (float rate)
{
    sampleRate = rate;
    glideLength = glideLengthForRate (rate);
    glideLengthAsDouble = static_cast<double> (glideLength);
}

void SZBase2x::setCoeffs (const double* a, const double* b)
{
    if (! bilinearDesign (a, b, a0, a1, a2, b0, b1, b2))
        return;

    // The first design after a reset jumps straight there, so its increments come out zero.
    if (firstDesign)
    {
        currentA1 = a1;
        currentA2 = a2;
        currentB0 = b0;
        currentB1 = b1;
        currentB2 = b2;
        firstDesign = false;
    }

    // Increments start from where the coefficients stand, so a redesign mid-glide continues
    // smoothly; for example a1 moving by 0.2 over 1024 steps adds about 0.000195 per step.
    stepA1 = (a1 - currentA1) / glideLengthAsDouble;
    stepA2 = (a2 - currentA2) / glideLengthAsDouble;
    stepB0 = (b0 - currentB0) / glideLengthAsDouble;
    stepB1 = (b1 - currentB1) / glideLengthAsDouble;
    stepB2 = (b2 - currentB2) / glideLengthAsDouble;
    glideCounter = 0;
}

void SZBase2x::resetBuffer()
{
    historyLeft = {};
    historyRight = {};
}

void SZBase2x::resetCoeffs()
{
    a0 = 1.0;
    a1 = 0.0;
    a2 = 0.0;
    b0 = 0.0;
    b1 = 0.0;
    b2 = 0.0;
    currentA1 = 0.0;
    currentA2 = 0.0;
    currentB0 = 0.0;
    currentB1 = 0.0;
    currentB2 = 0.0;
    stepA1 = 0.0;
    stepA2 = 0.0;
    stepB0 = 0.0;
    stepB1 = 0.0;
    stepB2 = 0.0;
    glideCounter = 0;
    firstDesign = true;
}
