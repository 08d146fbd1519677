#pragma once

#include "ModuleBase.h"

/** First-order highpass from a trapezoidal (prewarped bilinear) integrator.

    The states are stored exactly as computed (no denormal offset). The
    coefficients are computed only in setFrequency(), so call it after the
    sample rate is set. */
class OnePoleHighpass : public ModuleBase
{
public:
    OnePoleHighpass() noexcept = default;

    void setFrequency (float f) noexcept;

    void process (double& x) noexcept override
    {
        x = highpass (stateLeft, x);
    }

    void process (double& left, double& right) noexcept override
    {
        left = highpass (stateLeft, left);
        right = highpass (stateRight, right);
    }

    /** Neutral coefficients: the input passes unchanged and the state stays put. */
    void resetCoeffs() override;
    void resetBuffer() override;

protected:
    double highpass (double& state, double x) const noexcept
    {
        const double v = (g * x + state) * h; // the integrator's lowpass output
        state = (x - v) * g + v;
        return x - v;
    }

    float frequency = 0.0f;
    double g = 0.0; // prewarped integrator gain
    double h = 0.0; // 1 / (1 + g)
    double stateLeft = 0.0;
    double stateRight = 0.0;
};
