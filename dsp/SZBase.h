#pragma once

#include "ModuleBase.h"

/** Base of the second-order filters designed from an analog prototype H(s):
    the bilinear transform (without prewarping) and the shared per-sample
    biquad step. */
class SZBase : public ModuleBase
{
public:
    SZBase() noexcept = default;

    virtual void preCalc() = 0;

    /** Designs the filter from H(s) = (b[0] + b[1] s + b[2] s^2) / (a[0] + a[1] s + a[2] s^2):
        the denominator comes first. Call it after the sample rate is set. */
    virtual void setCoeffs (const double* a, const double* b) = 0;

    /** Coefficient of z^-k of the polynomial coeffs[0] + ... + coeffs[order] s^order
        after s := 2 rate (1 - z^-1) / (1 + z^-1) and multiplication by (1 + z^-1)^order. */
    static double s_to_z (const double* coeffs, int order, int k, double rate) noexcept;

    /** n factorial as a double (1.0 for n <= 0). */
    static double f (int n) noexcept;

    /** Rounds values near zero to multiples of about 1.5e-36, so that no
        subnormal (or almost subnormal) value stays in a feedback path. The
        order of the two additions matters. */
    static double flushDenormal (double y) noexcept
    {
        return (y + (-1e-20)) + 1e-20;
    }

protected:
    /** Writes the normalised bilinear design of H(s) at the element's rate
        (a0 is the normaliser of the other five). A degenerate prototype (zero
        normaliser, non-finite values) would put NaN or Inf into the signal
        path for good, so it is refused: false, nothing written. */
    bool bilinearDesign (const double* a, const double* b, double& a0, double& a1, double& a2, double& b0, double& b1, double& b2) const noexcept;

    /** Past inputs and outputs of one channel; 1 is the most recent. */
    struct History
    {
        double x1 = 0.0;
        double x2 = 0.0;
        double y1 = 0.0;
        double y2 = 0.0;
    };

    static double biquad (History& m, double x, double b0, double b1, double b2, double a1, double a2) noexcept
    {
        double y = b0 * x + b1 * m.x1 + b2 * m.x2 - a2 * m.y2 - a1 * m.y1;
        y = flushDenormal (y);
        m.x2 = m.x1;
        m.x1 = x;
        m.y2 = m.y1;
        m.y1 = y;
        return y;
    }
};
