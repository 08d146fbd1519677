#pragma once

#include "CompressorFrame.h"

/** Compressor model of type "Opto". Its circuit is still a pass-through: the
    frame (oversampling, crossfade, level, link) and the output scale are in
    place. */
class DODCompressor : public CompressorFrame<DODCompressor>
{
public:
    DODCompressor();
    ~DODCompressor() override = default;

    static constexpr const char* parameterNames[numParameters] = {"Bypass", "LinkOn", "Comp", "Release", "Level"};
    static constexpr float outputGain = 0.8f;

private:
    friend class CompressorFrame<DODCompressor>;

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

extern template class CompressorFrame<DODCompressor>;
