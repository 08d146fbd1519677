#pragma once

#include "CompressorFrame.h"

/** Compressor model of type "VCA". Its circuit is still a pass-through: the
    frame (oversampling, crossfade, level, link) and the output inversion are
    in place. */
class BossCompressor : public CompressorFrame<BossCompressor>
{
public:
    BossCompressor();
    ~BossCompressor() override = default;

    static constexpr const char* parameterNames[numParameters] = {"Bypass", "LinkOn", "Release", "Sustain", "Level"};
    /** The circuit's output stage inverts. */
    static constexpr float outputGain = -1.0f;

private:
    friend class CompressorFrame<BossCompressor>;

    void setCircuitSampleRate (float) noexcept {}
    void resetCircuitBuffer() noexcept;
    void resetCircuitCoeffs() noexcept {}
    void setCircuitParameter (int index, float value) noexcept;
    void calcCircuitParameter (int) noexcept {}
    void forceCalcCircuit() noexcept {}

    void processCircuit (double&) noexcept {}
    void processCircuitDetect (double&, double&) noexcept {}
    void processCircuitOutput (double&, double&) noexcept {}

    /** Control currents that resetBuffer restores. */
    double controlSnapshotLeft = 9.486270598577127e-06;
    double controlSnapshotRight = 9.486270598577127e-06;
};

extern template class CompressorFrame<BossCompressor>;
