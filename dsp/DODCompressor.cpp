/*
 * Wires the optical compressor's two channel amplifiers, shared detector and output highpass into
 * the frame's hooks, passing rate, buffer and coefficient resets to each element alike. Index 2
 * (Comp) goes to both amplifiers and every other index to the detector's release. Each set call
 * only stores a value, and the matching calc turns it into coefficients. forceCalcCircuit puts
 * both amplifiers' Rc at its target at once instead of gliding.
 */
#include "DODCompressor.h"

template class CompressorFrame<DODCompressor>;

DODCompressor::DODCompressor()
{
    name = "DODCompressor";
    initialiseModel();
}

void DODCompressor::setCircuitSampleRate (float doubledRate)
{
    gainStageLeft.setSampleRate (doubledRate);
    gainStageRight.setSampleRate (doubledRate);
    rectifier.setSampleRate (doubledRate);
    outputHighpass.setSampleRate (doubledRate);
}

void DODCompressor::resetCircuitBuffer() noexcept
{
    gainStageLeft.resetBuffer();
    gainStageRight.resetBuffer();
    rectifier.resetBuffer();
    outputHighpass.resetBuffer();

    // This matches the detector's own 1 Mohm reset, so the first sub-sample after a reset runs as
    // with an unlit LDR.
    controlLeft = darkResistance;
    controlRight = darkResistance;
}

void DODCompressor::resetCircuitCoeffs() noexcept
{
    gainStageLeft.resetCoeffs();
    gainStageRight.resetCoeffs();
    rectifier.resetCoeffs();
    outputHighpass.resetCoeffs();
}

void DODCompressor::setCircuitParameter (int index, float value) noexcept
{
    if (index == 2)
    {
        comp = value;
        gainStageLeft.setComp (value);
        gainStageRight.setComp (value);
    }
    else
    {
        release = value;
        rectifier.setRelease (value);
    }
}

void DODCompressor::calcCircuitParameter (int index) noexcept
{
    // Both amplifiers glide alike; the release applies at once.
    if (index == 2)
    {
        gainStageLeft.calcSensitivity();
        gainStageRight.calcSensitivity();
    }
    else
    {
        rectifier.calcRelease();
    }
}

void DODCompressor::forceCalcCircuit() noexcept
{
    gainStageLeft.setComp (comp);
    gainStageLeft.forceCalcParams();
    gainStageRight.setComp (comp);
    gainStageRight.forceCalcParams();
    rectifier.setRelease (release);
    // Unlike calcRelease, calc also sets the 15 Hz and 100 Hz filter frequencies and the 3.5 ms
    // attack coefficient.
    rectifier.calc();
    outputHighpass.setFrequency (outputHighpassFrequency);
}
