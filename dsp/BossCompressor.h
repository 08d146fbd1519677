#pragma once

#include "BossPreVCAFilter.h"
#include "BossTransistorRectifier.h"
#include "BossVCA.h"
#include "CompressorFrame.h"
#include "OnePoleV2.h"

/** Compressor model of type "VCA": a feedback compressor around a
    differential-pair VCA. Per sub-sample the DC-blocked signal and a filtered
    copy drive the VCA, whose output voltage (150 kohm load, limited to
    +/-12 V) is lowpassed into a transistor stage: one of its outputs is the
    audio (through a DC-blocking highpass), and both drive the detector that
    sets the VCA's control current for the next sub-sample. The control value
    is that current in amperes; linking takes the smaller one (more reduction).

    Each warm-up (the first forceCalcParams after construction or
    resetCoeffs) runs 3000 silent sub-samples and keeps the settled state as
    the snapshot that every resetBuffer restores, so processing restarts from
    a silent circuit at rest instead of from zero. */
class BossCompressor : public CompressorFrame<BossCompressor>
{
public:
    BossCompressor();
    ~BossCompressor() override = default;

    static constexpr const char* parameterNames[numParameters] = {"Bypass", "LinkOn", "Release", "Sustain", "Level"};
    /** The circuit's output stage inverts. */
    static constexpr float outputGain = -1.0f;

    /** Control current of a circuit at rest, until the first warm-up replaces it. */
    static constexpr double restingControlCurrent = 9.486270598577127e-06;
    static constexpr int warmupLength = 3000;

    /** One warm-up step: the stereo chain on two values at the doubled rate,
        without oversampling and without the link; each channel keeps its own
        control current. The values are replaced by the chain's outputs. */
    void dummyProcessing (double& left, double& right) noexcept;

    // Read-only views; only the tests use them.
    double getControl (int channel) const noexcept { return channel == 0 ? controlLeft : controlRight; }
    double getControlSnapshot (int channel) const noexcept
    {
        return channel == 0 ? controlSnapshotLeft : controlSnapshotRight;
    }
    int getWarmupCount() const noexcept { return warmupCount; }
    const BossTransistorRectifier& getRectifier() const noexcept { return rectifier; }
    /** Only for the tests that switch the detector's solve between its two starts. */
    BossTransistorRectifier& getRectifier() noexcept { return rectifier; }
    const BossPreVCAFilter& getPreVcaFilter() const noexcept { return preVcaFilter; }

private:
    friend class CompressorFrame<BossCompressor>;

    static constexpr double loadResistance = 150000.0; // the VCA's output load, ohm
    static constexpr double outputLimit = 12.0;        // V
    static constexpr double smallestControl = 1e-20;   // A

    void setCircuitSampleRate (float doubledRate) noexcept;
    void resetCircuitBuffer() noexcept;
    void resetCircuitCoeffs() noexcept;
    void setCircuitParameter (int index, float value) noexcept;
    void calcCircuitParameter (int index) noexcept;
    void forceCalcCircuit() noexcept;
    /** The warm-up, once per resetCoeffs, after everything else is computed. */
    void finishForceCalc() noexcept;

    /** VCA output voltage for the VCA's two inputs, limited to the supply. */
    double vcaVoltage (double filtered, double unfiltered, double control) const noexcept
    {
        double g = vca.process (filtered, unfiltered, control) * loadResistance;
        if (g > outputLimit)
            g = outputLimit;
        else if (g < -outputLimit)
            g = -outputLimit;
        return g;
    }

    void processCircuit (double& x) noexcept
    {
        double v = x;
        inputHighpass.processHP (v);
        const double unfiltered = v;
        preVcaFilter.process (v);

        // The VCA never sees a zero or negative control current.
        if (controlLeft < smallestControl)
            controlLeft = smallestControl;

        double g = vcaVoltage (v, unfiltered, controlLeft);
        postVcaLowpass.process (g);

        double w = 0.0;
        rectifier.processRectifier (g, w);
        controlLeft = g;

        outputHighpass.processHP (w);
        x = w;
    }

    void processCircuitDetect (double& left, double& right) noexcept
    {
        double vl = left, vr = right;
        inputHighpass.processHP (vl, vr);
        const double unfilteredLeft = vl;
        const double unfilteredRight = vr;
        preVcaFilter.process (vl, vr);

        if (controlLeft < smallestControl)
            controlLeft = smallestControl;
        if (controlRight < smallestControl)
            controlRight = smallestControl;

        double gl = vcaVoltage (vl, unfilteredLeft, controlLeft);
        double gr = vcaVoltage (vr, unfilteredRight, controlRight);
        postVcaLowpass.process (gl, gr);

        rectifier.processRectifier (gl, gr, left, right);
        controlLeft = gl;
        controlRight = gr;
    }

    void processCircuitOutput (double& left, double& right) noexcept
    {
        outputHighpass.processHP (left, right);
    }

    OnePoleV2 inputHighpass;
    BossPreVCAFilter preVcaFilter;
    BossVCA vca;
    OnePoleV2 postVcaLowpass;
    BossTransistorRectifier rectifier;
    OnePoleV2 outputHighpass;

    double controlSnapshotLeft = restingControlCurrent;
    double controlSnapshotRight = restingControlCurrent;
    int warmupCount = 0;
};

extern template class CompressorFrame<BossCompressor>;
