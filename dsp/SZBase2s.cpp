#include "SZBase2s.h"

SZBase2s::SZBase2s() noexcept
{
    resetCoeffs();
}

void SZBase2s::setCoeffs (const double* a, const double* b)
{
    bilinearDesign (a, b);
}

void SZBase2s::resetCoeffs()
{
    resetDesign();
}
