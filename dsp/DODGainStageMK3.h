#pragma once

#include "DspBase.h"

/** The amplifier of one channel of the optical compressor: a non-inverting
    stage whose feedback resistance is the light-dependent resistor (in
    parallel with 3 Mohm) and whose gain-setting leg is Rc in series with
    50 nF. Rc follows the "Comp" setting and glides when it changes during
    play. Gain is 1 at DC and 1 + (r || 3e6) / Rc at high frequencies. */
class DODGainStageMK3 : public DspBase
{
public:
    DODGainStageMK3() noexcept;

    void setSampleRate (float rate) override;
    void resetBuffer() override;
    void resetCoeffs() override;
    /** Starts the glide of Rc towards the value setComp stored. */
    void calc() override;

    /** Maps a 0..1 setting to Rc (522 kohm at 0 down to 22 kohm at 1); stores only. */
    void setComp (float v) noexcept;
    /** Same as calc(). */
    void calcSensitivity() noexcept;
    /** Puts Rc at its target at once. */
    void forceCalcParams() noexcept;

    /** One sub-sample in place with the feedback resistance r (ohm). */
    void processGain (double& x, double r) noexcept
    {
        if (glideCounter < glideLength)
        {
            ++glideCounter;
            compCurrent += compStep;

            // Lands exactly on the target whatever the rounding of the steps.
            if (glideCounter >= glideLength)
                compCurrent = compTarget;
        }

        // Bilinear transform of (A + s (0.15 r + B)) / (A + s B).
        const double rc = (double) compCurrent;
        const double k = bilinearK;
        const double a = 3.0e6 + r;
        const double b = rc * 0.15 + 5.0e-08 * r * rc;
        const double d = b * k;
        const double n = (r * 0.15 + b) * k;
        const double y = ((n + a) * x + (a - n) * prevInput - (a - d) * prevOutput) / (d + a) + (-1.0e-20);

        prevInput = x;
        prevOutput = 1.0e-20 + y;
        x = y;
    }

    float getCompTarget() const noexcept { return compTarget; }
    float getCompCurrent() const noexcept { return compCurrent; }
    int getGlideLength() const noexcept { return glideLength; }

private:
    float compTarget = 0.0f;  // Rc (ohm) that setComp computed
    float compCurrent = 0.0f; // Rc in use, gliding towards compTarget
    float compStep = 0.0f;
    int glideCounter = 0;
    int glideLength = 0;
    double bilinearK = 2.0 * 44100.0;
    double prevInput = 0.0;
    double prevOutput = 0.0; // stored with the denormal offset removed
};
