/*
 * Holds the setup side of one amplifier: the bilinear constant 2·rate, the glide length and Rc.
 * setComp derives Rc's target, calcSensitivity starts a ramp towards it, and forceCalcParams jumps
 * there at once.
 */
#include "DODGainStageMK3.h"

#include "KnobTaper.h"
#include "RampLength.h"

#include <cmath>

DODGainStageMK3::DODGainStageMK3() noexcept
{
    name = "DspBase";
}

void DODGainStageMK3::setSampleRate (float rate)
{
    sampleRate = rate;
    bilinearK = (double) (rate + rate);
    glideLength = rampLengthForRate (rate);
}

void DODGainStageMK3::resetBuffer()
{
    prevInput = 0.0;
    prevOutput = 0.0;
}

void DODGainStageMK3::resetCoeffs()
{
    compCurrent = 0.0f;
}

void DODGainStageMK3::calc()
{
    calcSensitivity();
}

void DODGainStageMK3::setComp (float v) noexcept
{
    // For example, v = 0 gives a taper of 0 and Rc = 522000, and v = 1 gives 22000.
    compTarget = (1.0f - knobTaper (v)) * 500000.0f + 22000.0f;
}

void DODGainStageMK3::calcSensitivity() noexcept
{
    glideCounter = 0;
    compStep = (compTarget - compCurrent) / (float) glideLength;
}

void DODGainStageMK3::forceCalcParams() noexcept
{
    glideCounter = glideLength;
    compCurrent = compTarget;
    compStep = 0.0f;
}
