#pragma once

#include "DspBase.h"

/** The FET model's detector: a diode full-wave rectifier charging a 5 uF hold
    capacitor through 1500 ohm, discharged through the release resistor
    (20 k to 300 k). The capacitor voltage sets the FET's resistance.

    Each sub-sample solves the diode node and the capacitor (backward Euler)
    together by Newton's method, starting from the previous solution. */
class OS2FullRectifier : public DspBase
{
public:
    OS2FullRectifier() noexcept;

    /** Newton steps per solve before giving up. A jump from rest to the
        +/-9 V clamp needs about 225, ordinary audio a handful; on reaching
        the bound the last iterate is kept (it is always finite). */
    static constexpr int maxIterations = 1000;

    void setSampleRate (float rate) override;
    void resetBuffer() override;
    void resetCoeffs() override;
    void calc() override { calcRelease(); }

    /** Stores only; calcRelease() applies it. */
    void setRelease (float value) noexcept { release = value; }
    void calcRelease() noexcept;

    /** x: the amplifier output in volts on entry, the FET resistance in ohms
        on return (channel 0). */
    void processRectifier (double& x) noexcept;
    /** Both channels, each from its own state. */
    void processRectifier (double& left, double& right) noexcept;

    /** FET resistance for a capacitor voltage: huge (no attenuation) at or
        below 0 V, 610 ohm at 1 V, 324 ohm at 1.372 V. */
    static double resistanceForVoltage (double capacitorVoltage) noexcept;

    // Read-only views; only the tests use them.
    double getCapVoltage (int channel) const noexcept { return capVoltage[channel & 1]; }
    double getDiodeVoltage (int channel) const noexcept { return diodeVoltage[channel & 1]; }
    double getReleaseConductance() const noexcept { return releaseConductance; }
    /** Newton steps taken by the last solve of the channel. */
    int getLastIterations (int channel) const noexcept { return lastIterations[channel & 1]; }

private:
    double capVoltage[2]{};
    double diodeVoltage[2]{};
    double stepOverC = 0.0;
    double releaseConductance = 0.0;
    float release = 0.0f;
    int lastIterations[2]{};
};
