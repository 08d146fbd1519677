#pragma once

#include "ModuleBase.h"

/** One-pole lowpass placed by impulse invariance, with a highpass output
    formed as the input minus the lowpass.

    The states are stored exactly as computed (no denormal offset): the owner
    decides how it keeps subnormals away. The coefficients are computed only in
    setFrequency(), so call it after the sample rate is set. */
class OnePole : public ModuleBase
{
public:
    OnePole() noexcept = default;

    void setFrequency (float f) noexcept;

    void process (double& x) noexcept override
    {
        x = lowpass (stateLeft, x);
    }

    void process (double& left, double& right) noexcept override
    {
        left = lowpass (stateLeft, left);
        right = lowpass (stateRight, right);
    }

    /** Input minus the lowpass output; the lowpass state advances as in process(). */
    void processHP (double& x) noexcept
    {
        x = x - lowpass (stateLeft, x);
    }

    void processHP (double& left, double& right) noexcept
    {
        left = left - lowpass (stateLeft, left);
        right = right - lowpass (stateRight, right);
    }

    /** Neutral coefficients: the lowpass passes its input unchanged. */
    void resetCoeffs() override;
    void resetBuffer() override;

protected:
    double lowpass (double& state, double x) const noexcept
    {
        const double y = b0 * x - a1 * state;
        state = y;
        return y;
    }

    float frequency = 0.0f;
    double b0 = 0.0;
    double a1 = 0.0; // negative sign convention: y = b0 * x - a1 * state
    double stateLeft = 0.0;
    double stateRight = 0.0;
};
