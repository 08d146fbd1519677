#pragma once

/** History of one 8th-order recursive filter used both to interpolate a
    signal to twice its rate and to decimate it back. At the doubled rate the
    filter is a lowpass with unity gain at DC, flat to about 0.2 of that rate
    and about 60 dB down from the original Nyquist frequency upward. */
struct OversamplingState
{
    /** Numerator (symmetric, so it is folded into five multiplications). */
    static constexpr double oversamplingB[9] = {0.0179811925752567, 0.0520184648868891, 0.111076083331042, 0.162692441967315, 0.186182187149753, 0.162692441967315, 0.111076083331042, 0.0520184648868891, 0.0179811925752567};
    /** Denominator; entry 0 is 1 and never read. */
    static constexpr double oversamplingA[9] = {1.0, -1.87829739333524, 3.28029009339528, -3.20117252326803, 2.63489105252041, -1.42724211876421, 0.593608301928373, -0.147910651653134, 0.0195517918473075};

    /** Last inputs and outputs, index 1 the most recent (index 0 mirrors the
        newest value and is never read). */
    double x[9]{};
    double y[9]{};

    void clear() noexcept
    {
        for (int k = 0; k < 9; ++k)
        {
            x[k] = 0.0;
            y[k] = 0.0;
        }
    }

    /** One filter step. Adding and removing 1e-20 turns results below about
        1e-36 into exact zeros, so the recursion never carries denormals. */
    double process (double u) noexcept
    {
        constexpr const double* b = oversamplingB;
        constexpr const double* a = oversamplingA;

        double acc = b[0] * (u + x[8]) + b[1] * (x[1] + x[7]) + b[2] * (x[2] + x[6]) + b[3] * (x[3] + x[5])
                     + b[4] * x[4] - a[1] * y[1] - a[2] * y[2] - a[3] * y[3] - a[4] * y[4] - a[5] * y[5]
                     - a[6] * y[6] - a[7] * y[7] - a[8] * y[8];
        acc = acc + 1e-20;

        // Written out: as a loop the compiler turns each shift into a call to
        // memmove, which costs more than the filter step itself.
        x[8] = x[7];
        x[7] = x[6];
        x[6] = x[5];
        x[5] = x[4];
        x[4] = x[3];
        x[3] = x[2];
        x[2] = x[1];
        y[8] = y[7];
        y[7] = y[6];
        y[6] = y[5];
        y[5] = y[4];
        y[4] = y[3];
        y[3] = y[2];
        y[2] = y[1];

        x[1] = u;
        x[0] = u;
        y[0] = acc;
        y[1] = acc - 1e-20;
        return y[1];
    }
};
