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

    static constexpr double sign[2] = { 1.0, -1.0 };
    const int n = order;
    const double bigK = 2.0 * rate;
    double result = 0.0;

    for (int i = 0; i <= n; ++i)
    {
        // Coefficient of z^-k in (1 - z^-1)^i (1 + z^-1)^(n - i).
        double s = 0.0;
        const int jEnd = std::min (k, i);

        for (int j = std::max (0, k - n + i); j <= jEnd; ++j)
            s += sign[j % 2] * f (i) * f (n - i) / (f (j) * f (i - j) * f (k - j) * f (n - i - k + j));

        result += coeffs[i] * std::pow (bigK, i) * s;
    }

    return result;
}
