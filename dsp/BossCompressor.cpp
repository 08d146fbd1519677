/*
 * Forwards the CompressorFrame hooks to the model's five filter elements and the detector: rate
 * changes, buffer and coefficient resets, parameter dispatch, forced recalculation and the
 * warm-up. Buffer resets restore the control currents from their snapshots along with the element
 * memories. A coefficient reset clears the warm-up counter so that finishForceCalc settles the
 * circuit again.
 */
#include "BossCompressor.h"

// The explicit instantiation pairs with the extern template in the header, so the frame is
// compiled only here.
template class CompressorFrame<BossCompressor>;

namespace
{
// Corner frequencies of the circuit's fixed filters, Hz (single precision).
constexpr float inputHighpassFrequency = 10.0f;
constexpr float postVcaLowpassFrequency = 1061.033f;
constexpr float outputHighpassFrequency = 53.052f;
} // namespace

BossCompressor::BossCompressor()
{
    name = "BossCompressor";
    initialiseModel();
}

void BossCompressor::setCircuitSampleRate (float doubledRate) noexcept
{
    inputHighpass.setSampleRate (doubledRate);
    preVcaFilter.setSampleRate (doubledRate);
    postVcaLowpass.setSampleRate (doubledRate);
    rectifier.setSampleRate (doubledRate);
    outputHighpass.setSampleRate (doubledRate);
}

void BossCompressor::resetCircuitBuffer() noexcept
{
    inputHighpass.resetBuffer();
    preVcaFilter.resetBuffer();
    postVcaLowpass.resetBuffer();
    rectifier.resetBuffer();
    outputHighpass.resetBuffer();
    // The control currents are restored together with the element memories, so the feedback loop
    // restarts from one consistent settled state.
    controlLeft = controlSnapshotLeft;
    controlRight = controlSnapshotRight;
}

void BossCompressor::resetCircuitCoeffs() noexcept
{
    inputHighpass.resetCoeffs();
    preVcaFilter.resetCoeffs();
    postVcaLowpass.resetCoeffs();
    rectifier.resetCoeffs();
    outputHighpass.resetCoeffs();
    // Zero makes the next finishForceCalc run the full warm-up again.
    warmupCount = 0;
}

void BossCompressor::setCircuitParameter (int index, float value) noexcept
{
    // Only index 2 (Release) and index 3 (Sustain) reach the circuit; the other indices are
    // ignored here.
    if (index == 2)
    {
        release = value;
        rectifier.setRelease (value);
    }
    else if (index == 3)
    {
        comp = value;
        rectifier.setComp (value);
    }
}

void BossCompressor::calcCircuitParameter (int index) noexcept
{
    if (index == 2)
        rectifier.calcRelease();
    else if (index == 3)
        rectifier.calcSustain();
}

// Release and comp are pushed into the rectifier again before its forceCalcParams, which computes
// release and sustain from them.
void BossCompressor::forceCalcCircuit() noexcept
{
    inputHighpass.setFrequency (inputHighpassFrequency);
    inputHighpass.calc();
    preVcaFilter.calc();

    rectifier.setRelease (release);
    rectifier.setComp (comp);
    rectifier.forceCalcParams();

    postVcaLowpass.setFrequency (postVcaLowpassFrequency);
    postVcaLowpass.calc();
    outputHighpass.setFrequency (outputHighpassFrequency);
    outputHighpass.calc();
}

void BossCompressor::finishForceCalc() noexcept
{
    // Runs 3000 silent steps; after the snapshot, warmupCount is 3001, so later calls skip both
    // blocks until resetCoeffs clears it.
    while (warmupCount < warmupLength)
    {
        double left = 0.0, right = 0.0;
        dummyProcessing (left, right);
        ++warmupCount;
    }

    // True only on the call that has just finished the warm-up, so the snapshot is taken exactly
    // once per reset.
    if (warmupCount == warmupLength)
    {
        inputHighpass.writeBufferValues();
        preVcaFilter.writeBufferValues();
        postVcaLowpass.writeBufferValues();
        rectifier.writeBufferValues();
        outputHighpass.writeBufferValues();
        controlSnapshotLeft = controlLeft;
        controlSnapshotRight = controlRight;
        warmupCount = warmupLength + 1;
    }
}

void BossCompressor::dummyProcessing (double& left, double& right) noexcept
{
    // Detection runs before the output highpass, with each channel's control current kept
    // separately.
    processCircuitDetect (left, right);
    processCircuitOutput (left, right);
}
