#include "SZBase2s.h"

#include <cmath>

SZBase2s::SZBase2s() noexcept
{
    resetCoeffs();
}

void SZBase2s::setCoeffs (const double* a, const double* b)
{
    if (a == nullptr || b == nullptr)
        return;

    const double rate = static_cast<double> (sampleRate);
    const double n0 = s_to_z (a, 2, 0, rate);
    const double n1 = s_to_z (a, 2, 1, rate) / n0;
    const double n2 = s_to_z (a, 2, 2, rate) / n0;
    const double m0 = s_to_z (b, 2, 0, rate) / n0;
    const double m1 = s_to_z (b, 2, 1, rate) / n0;
    const double m2 = s_to_z (b, 2, 2, rate) / n0;

    // A degenerate prototype (zero normaliser, non-finite values) would put
    // NaN or Inf into the signal path for good: keep the previous design.
    if (! (std::isfinite (n1) && std::isfinite (n2) && std::isfinite (m0) && std::isfinite (m1) && std::isfinite (m2)))
        return;

    a0 = n0;
    a1 = n1;
    a2 = n2;
    b0 = m0;
    b1 = m1;
    b2 = m2;
}

void SZBase2s::resetBuffer()
{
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
