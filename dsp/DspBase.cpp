/*
 * Root defaults: a stored rate, a name never returned as null, and a reset that clears buffers
 * before coefficients.
 */
#include "DspBase.h"

DspBase::DspBase() noexcept
{
    name = "DspBase";
}

void DspBase::setSampleRate (float rate)
{
    sampleRate = rate;
}

float DspBase::getSampleRate()
{
    return sampleRate;
}

const char* DspBase::getName()
{
    return name != nullptr ? name : "";
}

void DspBase::reset()
{
    resetBuffer();
    resetCoeffs();
}
