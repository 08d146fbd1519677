#pragma once

#include "CompressorFrame.h"
#include "DODGainStageMK3.h"
#include "DODRectifierLDR.h"
#include "OnePoleHighpass.h"

/** Compressor model of type "Opto": an optical feedback compressor. In each
    channel an amplifier with a light-dependent resistor in its feedback path
    drives the output and, limited to +/-5, the LDR detector; more signal
    means more light, a smaller LDR resistance and less gain. The resistance
    the detector produces in one sub-sample sets the gain of the next. */
class DODCompressor : public CompressorFrame<DODCompressor>
{
public:
    DODCompressor();
    ~DODCompressor() override = default;

    static constexpr const char* parameterNames[numParameters] = {"Bypass", "LinkOn", "Comp", "Release", "Level"};
    static constexpr float outputGain = 0.8f;
    /** The output coupling highpass: a 5 ms time constant. */
    static constexpr float outputHighpassFrequency = 31.830988f;
    /** The unlit LDR's resistance (ohm), where the control rests. */
    static constexpr double darkResistance = 1000000.0;

    // Read-only views; only the tests use them.
    /** The LDR resistance (ohm) a channel's amplifier uses next (0 left, 1 right). */
    double getControl (int channel) const noexcept { return channel == 0 ? controlLeft : controlRight; }
    const DODGainStageMK3& getGainStage (int channel) const noexcept { return channel == 0 ? gainStageLeft : gainStageRight; }
    const DODRectifierLDR& getRectifier() const noexcept { return rectifier; }

private:
    friend class CompressorFrame<DODCompressor>;

    /** The amplifier's output swing. */
    static double clampOutput (double d) noexcept
    {
        if (d > 5.0)
            return 5.0;
        if (d < -5.0)
            return -5.0;
        return d;
    }

    void setCircuitSampleRate (float doubledRate);
    void resetCircuitBuffer() noexcept;
    void resetCircuitCoeffs() noexcept;
    void setCircuitParameter (int index, float value) noexcept;
    void calcCircuitParameter (int index) noexcept;
    void forceCalcCircuit() noexcept;

    void processCircuit (double& x) noexcept
    {
        // The feedback resistance is three times the LDR's.
        gainStageLeft.processGain (x, 3.0 * controlLeft);
        x = clampOutput (x);
        controlLeft = x;
        rectifier.processRectifier (controlLeft);
        outputHighpass.process (x);
    }

    void processCircuitDetect (double& left, double& right) noexcept
    {
        gainStageLeft.processGain (left, 3.0 * controlLeft);
        gainStageRight.processGain (right, 3.0 * controlRight);
        left = clampOutput (left);
        right = clampOutput (right);
        controlLeft = left;
        controlRight = right;
        rectifier.processRectifier (controlLeft, controlRight);
    }

    void processCircuitOutput (double& left, double& right) noexcept
    {
        outputHighpass.process (left, right);
    }

    DODGainStageMK3 gainStageLeft;
    DODGainStageMK3 gainStageRight;
    DODRectifierLDR rectifier;
    OnePoleHighpass outputHighpass;
};

extern template class CompressorFrame<DODCompressor>;
