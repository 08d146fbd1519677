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

    /** Last eight inputs and outputs, each kept twice (at i and i + 8) in a
        ring, so that from `newest` on the eight are always contiguous, the
        most recent first: a step writes four values instead of shifting
        sixteen. */
    double x[16]{};
    double y[16]{};
    int newest = 0;

    void clear() noexcept
    {
        for (int k = 0; k < 16; ++k)
        {
            x[k] = 0.0;
            y[k] = 0.0;
        }
        newest = 0;
    }

    /** The last output (that of the last step). */
    double lastOutput() const noexcept { return y[newest]; }

    /** The filter's output for input u, given the history: xp (k) and yp (k)
        are the input and output k + 1 steps back. T is a sample or a pair of
        them; every history layout computes through this one expression, so
        all give the same result bit for bit. Adding and removing 1e-20 turns
        results below about 1e-36 into exact zeros, so the recursion never
        carries denormals. */
    template <typename T, typename X, typename Y>
    __attribute__ ((always_inline)) static T step (T u, X xp, Y yp) noexcept
    {
        constexpr const double* b = oversamplingB;
        constexpr const double* a = oversamplingA;

        T acc = b[0] * (u + xp (7)) + b[1] * (xp (0) + xp (6)) + b[2] * (xp (1) + xp (5)) + b[3] * (xp (2) + xp (4))
                + b[4] * xp (3) - a[1] * yp (0) - a[2] * yp (1) - a[3] * yp (2) - a[4] * yp (3) - a[5] * yp (4)
                - a[6] * yp (5) - a[7] * yp (6) - a[8] * yp (7);
        acc = acc + 1e-20;
        return acc - 1e-20;
    }

    /** One filter step. */
    double process (double u) noexcept
    {
        const double* xp = x + newest;
        const double* yp = y + newest;
        const double out = step (
            u,
            [xp] (int k)
            { return xp[k]; },
            [yp] (int k)
            { return yp[k]; });

        newest = (newest + 7) & 7;
        x[newest] = u;
        x[newest + 8] = u;
        y[newest] = out;
        y[newest + 8] = out;
        return out;
    }
};

/** The same filter for the two channels of a stereo pair, their histories
    side by side so that one vector step filters both. Each lane computes
    exactly what OversamplingState computes: the same products and sums in
    the same order, only two at a time.

    A mono step advances the left lane alone and leaves the right history as
    it was; the rings then point at different slots, and alignLanes() (once
    per stereo block, before the first paired step) turns the right ring so
    that both point at the same slot again, without changing its contents. */
struct OversamplingPair
{
    typedef double Double2 __attribute__ ((vector_size (16)));

    Double2 x[16]{};
    Double2 y[16]{};
    int newest[2] = {0, 0};

    void clear() noexcept
    {
        for (int k = 0; k < 16; ++k)
        {
            x[k] = Double2{0.0, 0.0};
            y[k] = Double2{0.0, 0.0};
        }
        newest[0] = newest[1] = 0;
    }

    /** The last output of one lane (0 left, 1 right). */
    double lastOutput (int lane) const noexcept { return y[newest[lane]][lane]; }

    /** One filter step of one lane, the other lane untouched. */
    double process (int lane, double u) noexcept
    {
        const int n = newest[lane];
        const double out = OversamplingState::step (
            u,
            [this, n, lane] (int k)
            { return x[n + k][lane]; },
            [this, n, lane] (int k)
            { return y[n + k][lane]; });

        const int m = (n + 7) & 7;
        newest[lane] = m;
        x[m][lane] = u;
        x[m + 8][lane] = u;
        y[m][lane] = out;
        y[m + 8][lane] = out;
        return out;
    }

    /** One filter step of both lanes; the lanes must be aligned. */
    Double2 process (Double2 u) noexcept
    {
        const int n = newest[0];
        const Double2* xp = x + n;
        const Double2* yp = y + n;
        const Double2 out = OversamplingState::step (
            u,
            [xp] (int k)
            { return xp[k]; },
            [yp] (int k)
            { return yp[k]; });

        const int m = (n + 7) & 7;
        newest[0] = m;
        newest[1] = m;
        x[m] = u;
        x[m + 8] = u;
        y[m] = out;
        y[m + 8] = out;
        return out;
    }

    /** Turns the right lane's ring to the left lane's position. */
    void alignLanes() noexcept
    {
        if (newest[1] == newest[0])
            return;

        double rx[8], ry[8];
        for (int k = 0; k < 8; ++k)
        {
            rx[k] = x[newest[1] + k][1];
            ry[k] = y[newest[1] + k][1];
        }
        for (int k = 0; k < 8; ++k)
        {
            const int slot = (newest[0] + k) & 7;
            x[slot][1] = x[slot + 8][1] = rx[k];
            y[slot][1] = y[slot + 8][1] = ry[k];
        }
        newest[1] = newest[0];
    }
};
