#pragma once

#include "CompressorFrame.h"
#include "OS2FullRectifier.h"
#include "OS2GainStage.h"
#include "OnePoleHighpass.h"

/** Compressor model of type "FET": an 82 k series resistor with the FET as
    shunt, an amplifier whose gain follows "Comp", a +/-9 V limit, and a diode
    rectifier whose hold capacitor sets the FET's resistance for the next
    sub-sample (a feedback compressor). The control value is the FET
    resistance in ohms; linking takes the smaller one (more reduction). */
class OS2Compressor : public CompressorFrame<OS2Compressor>
{
public:
    OS2Compressor();
    ~OS2Compressor() override = default;

    static constexpr const char* parameterNames[numParameters] = {"Bypass", "LinkOn", "Comp", "Release", "Level"};
    static constexpr float outputGain = 1.5f;

    /** Divider and output stage constants. */
    static constexpr double seriesResistance = 82000.0;
    static constexpr double clampVoltage = 9.0;
    static constexpr double restingResistance = 2500.0;
    static constexpr float outputHighpassFrequency = 3.3862753f;

    // Read-only views; only the tests use them.
    const OS2GainStage& getGainStage() const noexcept { return gainStage; }
    const OS2FullRectifier& getRectifier() const noexcept { return rectifier; }
    double getControl (int channel) const noexcept { return channel == 0 ? controlLeft : controlRight; }

private:
    friend class CompressorFrame<OS2Compressor>;

    void setCircuitSampleRate (float doubledRate) noexcept;
    void resetCircuitBuffer() noexcept;
    void resetCircuitCoeffs() noexcept;
    void setCircuitParameter (int index, float value) noexcept;
    void calcCircuitParameter (int index) noexcept;
    void forceCalcCircuit() noexcept;

    static double clamp (double d) noexcept
    {
        if (d > clampVoltage)
            return clampVoltage;
        if (d < -clampVoltage)
            return -clampVoltage;
        return d;
    }

    void processCircuit (double& x) noexcept
    {
        double d = x * controlLeft / (controlLeft + seriesResistance);
        gainStage.process (d);
        d = clamp (d);

        controlLeft = d;
        rectifier.processRectifier (controlLeft);

        outputHighpass.process (d);
        x = d;
    }

    void processCircuitDetect (double& left, double& right) noexcept
    {
        double dl = left * controlLeft / (controlLeft + seriesResistance);
        double dr = right * controlRight / (controlRight + seriesResistance);
        gainStage.process (dl, dr);
        left = clamp (dl);
        right = clamp (dr);

        controlLeft = left;
        controlRight = right;
        rectifier.processRectifier (controlLeft, controlRight);
    }

    void processCircuitOutput (double& left, double& right) noexcept
    {
        outputHighpass.process (left, right);
    }

    OS2GainStage gainStage;
    OS2FullRectifier rectifier;
    OnePoleHighpass outputHighpass;
};

extern template class CompressorFrame<OS2Compressor>;
