/*
 * Each accepted design replaces the running coefficients at once; a refused design leaves the
 * previous one playing.
 */
#include "SZBase2s.h"

SZBase2s::SZBase2s() noexcept
{
    resetCoeffs();
}

void SZBase2s::setCoeffs (const double* a, const double* b)
{
    if (! bilinearDesign (a, b, a0, a1, a2, b0, b1, b2))
        return;
}

void SZBase2s::resetBuffer()
{
    // Clears the memories only; the coefficients stay.
    historyLeft = {};
    historyRight = {};
}

void SZBase2s::resetCoeffs()
{
    a0 = 1.0;
    a1 = 0.0;
    a2 = 0.0;
    b0 = 0.0;
    b1 = 0.0;
    b2 = 0.0;
}
