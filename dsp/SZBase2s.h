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

    void resetBuffer() override;
    /** Neutral design: every output is 0 until the next setCoeffs(), while the
        input memories keep recording. */
    void resetCoeffs() override;

protected:
    double a0 = 1.0; // normaliser of the other five
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    History historyLeft;
    History historyRight;
};
