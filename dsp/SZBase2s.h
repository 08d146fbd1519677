#pragma once

#include "SZBase.h"

/** Second-order direct-form-I filter whose coefficients jump to each new design. */
class SZBase2s : public SZBase
{
public:
    SZBase2s() noexcept;

    void setCoeffs (const double* a, const double* b) override;
    void preCalc() override {}

    void process (double& x) noexcept override
    {
        x = biquad (historyLeft, x, b0, b1, b2, a1, a2);
    }

    void process (double& left, double& right) noexcept override
    {
        left = biquad (historyLeft, left, b0, b1, b2, a1, a2);
        right = biquad (historyRight, right, b0, b1, b2, a1, a2);
    }

    /** Neutral design: every output is 0 until the next setCoeffs(), while the
        input memories keep recording. */
    void resetCoeffs() override;
};
