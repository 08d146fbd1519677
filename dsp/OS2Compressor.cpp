/*
 * Supplies CompressorFrame's circuit hooks for the FET model, forwarding rate, reset and parameter
 * calls to the gain stage, rectifier and output highpass. comp and release are kept so
 * forceCalcCircuit() can reapply them.
 */
#include "OS2Compressor.h"

// Matches the header's extern declaration, so the frame template is compiled here.
template class CompressorFrame<OS2Compressor>;

OS2Compressor::OS2Compressor()
{
    name = "OS2Compressor";
    initialiseModel();
}

void OS2Compressor::setCircuitSampleRate (float doubledRate) noexcept
{
    gainStage.setSampleRate (doubledRate);
    rectifier.setSampleRate (doubledRate);
    outputHighpass.setSampleRate (doubledRate);
}

void OS2Compressor::resetCircuitBuffer() noexcept
{
    gainStage.resetBuffer();
    rectifier.resetBuffer();
    outputHighpass.resetBuffer();
    // Control values restart at the resting resistance: the first divider passes 2500 / 84500,
    // about 0.03.
    controlLeft = restingResistance;
    controlRight = restingResistance;
}

void OS2Compressor::resetCircuitCoeffs() noexcept
{
    gainStage.resetCoeffs();
    rectifier.resetCoeffs();
    outputHighpass.resetCoeffs();
}

void OS2Compressor::setCircuitParameter (int index, float value) noexcept
{
    // Index 2 is Comp; every other index is handled as release.
    if (index == 2)
    {
        comp = value;
        gainStage.setGain (value);
    }
    else
    {
        release = value;
        rectifier.setRelease (value);
    }
}

void OS2Compressor::calcCircuitParameter (int index) noexcept
{
    if (index == 2)
        gainStage.calc();
    else
        rectifier.calcRelease();
}

void OS2Compressor::forceCalcCircuit() noexcept
{
    gainStage.setGain (comp);
    gainStage.calc();
    rectifier.setRelease (release);
    rectifier.calc();
    outputHighpass.setFrequency (outputHighpassFrequency);
}
