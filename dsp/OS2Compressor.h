#pragma once

#include "CompressorFrame.h"

/** Compressor model of type "FET". */
class OS2Compressor : public CompressorFrame<OS2Compressor>
{
public:
    OS2Compressor();
    ~OS2Compressor() override = default;

    static constexpr const char* parameterNames[numParameters] = {"Bypass", "LinkOn", "Comp", "Release", "Level"};
    static constexpr float outputGain = 1.5f;

private:
    friend class CompressorFrame<OS2Compressor>;

    void setCircuitSampleRate (float) noexcept {}
    void resetCircuitBuffer() noexcept;
    void resetCircuitCoeffs() noexcept {}
    void setCircuitParameter (int index, float value) noexcept;
    void calcCircuitParameter (int) noexcept {}
    void forceCalcCircuit() noexcept {}

    void processCircuit (double&) noexcept {}
    void processCircuitDetect (double&, double&) noexcept {}
    void processCircuitOutput (double&, double&) noexcept {}
};

extern template class CompressorFrame<OS2Compressor>;
