#include "DODRectifierLDR.h"

namespace
{
// ln (0.368): a coefficient exp (lnTimeConstant / n) brings the distance to the
// target down to 0.368 of its size within n samples.
constexpr double lnTimeConstant = -0.9996723408132061;
} // namespace

DODRectifierLDR::DODRectifierLDR()
{
    name = "DspBase";
    reset();
}

void DODRectifierLDR::setSampleRate (float rate)
{
    sampleRate = rate;
    table.setSampleRate (rate);
    table.setTable ("TABBD", false);
    table.setOversampling (0);
    table.calc();
    table.fillTableData();
    highpass15.setSampleRate (rate);
    lowpass100.setSampleRate (rate);
}

void DODRectifierLDR::resetBuffer()
{
    ldrState[0] = 1.0e6;
    ldrState[1] = 1.0e6;
    highpass15.resetBuffer();
    lowpass100.resetBuffer();
}

void DODRectifierLDR::resetCoeffs()
{
    // 800 ms until the next calc or calcRelease.
    releaseCoeff = std::exp (lnTimeConstant / ((double) sampleRate * 800.0 * 0.001));
    highpass15.resetCoeffs();
    lowpass100.resetCoeffs();
}

void DODRectifierLDR::calc()
{
    highpass15.setFrequency (15.0f);
    lowpass100.setFrequency (100.0f);
    attackCoeff = std::exp (lnTimeConstant / (3.5 * (double) sampleRate * 0.001));
    releaseCoeff = std::exp (lnTimeConstant / (((double) (release * 1400.0f) + 100.0) * (double) sampleRate * 0.001));
}

void DODRectifierLDR::setRelease (float v) noexcept
{
    release = v;
}

void DODRectifierLDR::calcRelease() noexcept
{
    releaseCoeff = std::exp (lnTimeConstant / ((double) sampleRate * ((double) (release * 1400.0f) + 100.0) * 0.001));
}
