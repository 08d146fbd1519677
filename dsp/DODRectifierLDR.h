#pragma once

#include "DODTABBDTableReader.h"
#include "DspBase.h"
#include "OnePole.h"

#include <cmath>

/** The optical detector: the clamped amplifier output, freed of DC by a
    15 Hz highpass, drives the LED through a full-wave stage (the "TABBD"
    current surface read at (x, -x)); the LED current sets the light-dependent
    resistor, which follows quickly when it falls (3.5 ms) and slowly when it
    rises (the release, 100..1500 ms). The amplifier sees that resistance
    through a 100 Hz lowpass. */
class DODRectifierLDR : public DspBase
{
public:
    DODRectifierLDR();

    /** Also (re)loads the current table, so call it while preparing, not while
        audio runs. */
    void setSampleRate (float rate) override;
    void resetBuffer() override;
    void resetCoeffs() override;
    void calc() override;

    /** Stores a 0..1 release setting. */
    void setRelease (float v) noexcept;
    /** Derives the release coefficient from the stored setting. */
    void calcRelease() noexcept;

    /** Channel 0: x is the clamped amplifier output on entry and the new LDR
        resistance (ohm) on return. */
    void processRectifier (double& x) noexcept
    {
        highpass15.processHP (x);
        double negated = -x;
        table.getOutput (x, negated);
        smooth (ldrState[0], resistanceForDrive (x));
        x = ldrState[0];
        lowpass100.process (x);
    }

    /** Both channels, each with its own smoothing state and filter states. */
    void processRectifier (double& xl, double& xr) noexcept
    {
        highpass15.processHP (xl, xr);
        double negatedLeft = -xl;
        double negatedRight = -xr;
        table.getOutput (xl, xr, negatedLeft, negatedRight);
        smooth (ldrState[0], resistanceForDrive (xl));
        smooth (ldrState[1], resistanceForDrive (xr));
        xl = ldrState[0];
        xr = ldrState[1];
        lowpass100.process (xl, xr);
    }

    /** The LDR's resistance (ohm) for a drive current (A): a steep exponential
        law for small drives, a saturating one above the switch point, where
        the two meet to within a few ohms near 97.1 kohm. A drive that is not a
        number takes the second branch. */
    static double resistanceForDrive (double drive) noexcept
    {
        if (drive < 0.00019818)
            return std::exp (drive * -11766.7068506) * 999837.280601;

        return 0.111140925425 / (std::exp (drive * -0.025328226669) * -1.00000387486 + 1.0);
    }

    // Read-only views; only the tests use them.
    double getLdrState (int channel) const noexcept { return ldrState[channel & 1]; }
    double getAttackCoeff() const noexcept { return attackCoeff; }
    double getReleaseCoeff() const noexcept { return releaseCoeff; }

private:
    /** Falling resistance (more light) follows with the attack coefficient,
        rising resistance with the release coefficient. */
    void smooth (double& state, double target) const noexcept
    {
        const double c = target > state ? releaseCoeff : attackCoeff;
        state = target + (state - target) * c;
    }

    DODTABBDTableReader table;
    double ldrState[2] = {1.0e6, 1.0e6};
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    float release = 0.0f;
    OnePole highpass15;
    OnePole lowpass100;
};
