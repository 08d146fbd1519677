/*
 * Maps an analog second-order prototype to biquad coefficients: s_to_z expands each polynomial's
 * bilinear substitution by factorial sums, and bilinearDesign normalises five results by the
 * denominator's constant term.
 */
#include "SZBase.h"

#include <algorithm>
#include <cmath>

double SZBase::f (int n) noexcept
{
    return n <= 0 ? 1.0 : f (n - 1) * n;
}

double SZBase::s_to_z (const double* coeffs, int order, int k, double rate) noexcept
{
    if (order < 0 || coeffs == nullptr)
        return 0.0;

    static constexpr double sign[2] = {1.0, -1.0};
    const int n = order;
    // The bilinear constant 2·rate, for example 96000 at 48 kHz.
    const double bigK = 2.0 * rate;
    double result = 0.0;

    for (int i = 0; i <= n; ++i)
    {
        // Coefficient of z^-k in (1 - z^-1)^i (1 + z^-1)^(n - i).
        double s = 0.0;
        const int jEnd = std::min (k, i);

        // The bounds keep every factorial argument non-negative; for order 2 and k 0 each sum is
        // 1, so the result is c0 + 2rate c1 + 4rate² c2.
        for (int j = std::max (0, k - n + i); j <= jEnd; ++j)
            s += sign[j % 2] * f (i) * f (n - i) / (f (j) * f (i - j) * f (k - j) * f (n - i - k + j));

        result += coeffs[i] * std::pow (bigK, i) * s;
    }

    return result;
}

bool SZBase::bilinearDesign (const double* a, const double* b, double& a0, double& a1, double& a2, double& b0, double& b1, double& b2) const noexcept
{
    if (a == nullptr || b == nullptr)
        return false;

    const double rate = static_cast<double> (sampleRate);
    // A zero n0 makes the ratios Inf or NaN, which the check below refuses.
    const double n0 = s_to_z (a, 2, 0, rate);
    const double n1 = s_to_z (a, 2, 1, rate) / n0;
    const double n2 = s_to_z (a, 2, 2, rate) / n0;
    const double m0 = s_to_z (b, 2, 0, rate) / n0;
    const double m1 = s_to_z (b, 2, 1, rate) / n0;
    const double m2 = s_to_z (b, 2, 2, rate) / n0;

    if (! (std::isfinite (n1) && std::isfinite (n2) && std::isfinite (m0) && std::isfinite (m1) && std::isfinite (m2)))
        return false;

    a0 = n0;
    a1 = n1;
    a2 = n2;
    b0 = m0;
    b1 = m1;
    b2 = m2;
    return true;
}
