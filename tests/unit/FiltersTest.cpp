/*
 * Checks the filter elements numerically against closed-form references: the impulse-invariant
 * one-pole lowpass and highpass, the snapshotting OnePoleV2, the bilinear OnePoleHighpass, the
 * bilinear s-to-z expansion of SZBase, and the second-order SZBase2s and SZBase2x. Of these,
 * SZBase2x glides its coefficients linearly after each redesign. Probe structs widen protected
 * coefficients and state to public so tests can read them. Most tests set the sample rate, then
 * reset, then the frequency or coefficients, and feed samples through process in place. The last
 * test runs realistic designs at every element rate and checks bounds, finiteness and the absence
 * of subnormals.
 */
#include "dsp/OnePole.h"
#include "dsp/OnePoleHighpass.h"
#include "dsp/OnePoleV2.h"
#include "dsp/SZBase2s.h"
#include "dsp/SZBase2x.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Element rates inside the models: twice each host rate.
const std::vector<float> elementRates = {44100.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f};

// True for zero and for finite normal numbers, so subnormals, infinities and NaN all fail.
bool isClean (double v)
{
    return std::isfinite (v) && (v == 0.0 || std::fpclassify (v) == FP_NORMAL);
}

// Exposes the protected coefficients and glide state for inspection.
struct Probe2s : public SZBase2s
{
    using SZBase2s::a0;
    using SZBase2s::a1;
    using SZBase2s::a2;
    using SZBase2s::b0;
    using SZBase2s::b1;
    using SZBase2s::b2;
};

// Also exposes the current gliding values, counter and length; current and target list the five
// coefficients in the same order so they compare element by element.
struct Probe2x : public SZBase2x
{
    using SZBase2x::a0;
    using SZBase2x::a1;
    using SZBase2x::a2;
    using SZBase2x::b0;
    using SZBase2x::b1;
    using SZBase2x::b2;
    using SZBase2x::currentA1;
    using SZBase2x::currentA2;
    using SZBase2x::currentB0;
    using SZBase2x::currentB1;
    using SZBase2x::currentB2;
    using SZBase2x::glideCounter;
    using SZBase2x::glideLength;

    std::vector<double> current() const { return {currentA1, currentA2, currentB0, currentB1, currentB2}; }
    std::vector<double> target() const { return {a1, a2, b0, b1, b2}; }
};

struct OnePoleV2Probe : public OnePoleV2
{
    using OnePoleV2::stateLeft;
    using OnePoleV2::stateRight;
};

// Reference for the bilinear transform: expands sum c[i] K^i (1 - z^-1)^i (1 + z^-1)^(N - i)
// by polynomial multiplication.
std::vector<double> expandBilinear (const std::vector<double>& c, double rate)
{
    // n is the filter order; with K = 2 rate, substituting s = K (1 - z^-1) / (1 + z^-1) and
    // multiplying through by (1 + z^-1)^n gives the terms expanded below.
    const int n = static_cast<int> (c.size()) - 1;
    const double k = 2.0 * rate;
    std::vector<double> result (c.size(), 0.0);

    for (int i = 0; i <= n; ++i)
    {
        std::vector<double> poly{1.0};
        // Builds the product one binomial at a time, the first i factors (1 - z^-1) and the rest
        // (1 + z^-1); for n = 1, c = {c0, c1} expands to {c0 + c1 K, c0 - c1 K}.
        for (int m = 0; m < n; ++m)
        {
            const double sign = m < i ? -1.0 : 1.0;
            std::vector<double> next (poly.size() + 1, 0.0);
            for (size_t t = 0; t < poly.size(); ++t)
            {
                // Multiplying by (1 + sign z^-1) keeps each term and adds a signed copy one power
                // higher.
                next[t] += poly[t];
                next[t + 1] += sign * poly[t];
            }
            poly = next;
        }
        for (size_t t = 0; t < poly.size(); ++t)
            result[t] += c[(size_t) i] * std::pow (k, i) * poly[t];
    }
    return result;
}

// Steady-state gain of an element at frequency hz, measured on a sine.
template <typename Element>
double sineGain (Element& e, double hz, double rate)
{
    // The first second is discarded so the start-up transient has died away; the peak is taken
    // over the next tenth, e.g. samples 44100 to 48509 at 44100 Hz, and with unit input amplitude
    // it equals the gain.
    const int settle = static_cast<int> (rate); // one second
    const int measure = static_cast<int> (rate / 10.0);
    double peak = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        double x = std::sin (twoPi * hz * i / rate);
        e.process (x);
        if (i >= settle)
            peak = std::max (peak, std::abs (x));
    }
    return peak;
}
} // namespace

//==============================================================================
TEST (OnePole, StepResponseFollowsThePolePlacedByImpulseInvariance)
{
    const struct
    {
        float rate, hz;
    } cases[] = {{44100.0f, 10.0f}, {88200.0f, 1061.033f}, {384000.0f, 100.0f}, {96000.0f, 15000.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz rate, corner " + std::to_string (c.hz));
        OnePole lp;
        lp.setSampleRate (c.rate);
        lp.reset();
        lp.setFrequency (c.hz);

        OnePole hp;
        hp.setSampleRate (c.rate);
        hp.reset();
        hp.setFrequency (c.hz);

        // At 44100 Hz and a 10 Hz corner p is about 0.998576, so the first lowpass output is about
        // 0.001424 and the first highpass output about 0.998576.
        const double p = std::exp (-twoPi * c.hz / c.rate);
        for (int n = 1; n <= 2000; ++n)
        {
            // A fresh unit value each sample makes y after n samples the step response 1 - p^n,
            // and the highpass its complement p^n.
            double y = 1.0, h = 1.0;
            lp.process (y);
            hp.processHP (h);
            const double expected = 1.0 - std::pow (p, n);
            ASSERT_NEAR (y, expected, 1e-12) << "sample " << n;
            ASSERT_NEAR (h, 1.0 - expected, 1e-12) << "sample " << n;
        }
    }
}

TEST (OnePole, NeutralAndZeroFrequencyCoefficients)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        SCOPED_TRACE (variant == 0 ? "OnePole" : "OnePoleV2");
        OnePoleV2 v2;
        OnePole v1;
        // OnePoleV2 runs through a OnePole reference, so both variants get exactly the same calls.
        OnePole& f = variant == 0 ? v1 : static_cast<OnePole&> (v2);
        f.setSampleRate (96000.0f);
        f.setFrequency (500.0f);
        // One sample at 500 Hz runs first, so the checks below do not start from an untouched
        // object.
        double warm = 0.3;
        f.process (warm);

        // After resetCoeffs the lowpass is a wire and the highpass output is silent.
        f.reset();
        for (double x : {0.5, -2.0, 1e-3})
        {
            double y = x, h = x;
            f.process (y);
            EXPECT_EQ (y, x);
            f.processHP (h);
            EXPECT_EQ (h, 0.0);
        }

        // At 0 Hz the lowpass holds its state forever; the highpass is input minus that value.
        f.setFrequency (0.0f);
        for (double x : {7.0, -3.0, 0.25})
        {
            double y = x;
            f.process (y);
            // 1e-3 is the last value fed through in the loop above and is what the state holds; no
            // call at 0 Hz changes it.
            EXPECT_EQ (y, 1e-3);
            double h = x;
            f.processHP (h);
            EXPECT_EQ (h, x - 1e-3);
        }
    }
}

TEST (OnePole, MonoUsesTheLeftStateAndChannelsStaySeparate)
{
    OnePole stereo, mono;
    for (OnePole* f : {&stereo, &mono})
    {
        f->setSampleRate (88200.0f);
        f->reset();
        f->setFrequency (2000.0f);
    }

    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    for (int i = 0; i < 500; ++i)
    {
        // The right input is scaled by 1000, so any leak of the right channel into the left would
        // show.
        double l = dist (rng), r = dist (rng) * 1000.0, m = l;
        // The branches rotate through stereo lowpass, stereo highpass and mono lowpass on one
        // object against the matching mono calls on the other; the left output must match every
        // time.
        if (i % 3 == 0)
        {
            stereo.process (l, r);
            mono.process (m);
        }
        else if (i % 3 == 1)
        {
            stereo.processHP (l, r);
            mono.processHP (m);
        }
        else
        {
            stereo.process (l); // a mono call continues the left channel
            mono.process (m);
        }
        ASSERT_EQ (l, m) << "sample " << i;
    }
}

//==============================================================================
TEST (OnePoleV2, ResetBufferRestoresTheSnapshot)
{
    OnePoleV2Probe f;
    f.setSampleRate (88200.0f);
    f.reset();
    f.setFrequency (10.0f);

    // Before any snapshot, resetBuffer clears.
    double l = 1.0, r = -1.0;
    f.process (l, r);
    f.resetBuffer();
    EXPECT_EQ (f.stateLeft, 0.0);
    EXPECT_EQ (f.stateRight, 0.0);

    for (int i = 0; i < 100; ++i)
    {
        l = 0.5;
        r = -0.25;
        f.process (l, r);
    }
    const double savedL = f.stateLeft, savedR = f.stateRight;
    // 100 samples at 10 Hz moved the state away from zero, so the restore checks below cannot pass
    // trivially.
    ASSERT_NE (savedL, 0.0);
    f.writeBufferValues();

    // Restores exactly, as often as asked, also through reset(); resetCoeffs leaves the snapshot alone.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 50; ++i)
        {
            l = -3.0;
            r = 2.0;
            f.processHP (l, r);
        }
        // Each round first disturbs the state with 50 highpass samples of another input; round 1
        // then restores through reset, the others through resetBuffer.
        if (round == 1)
            f.reset();
        else
            f.resetBuffer();
        EXPECT_EQ (f.stateLeft, savedL) << "round " << round;
        EXPECT_EQ (f.stateRight, savedR) << "round " << round;
    }

    // A restored filter continues exactly like the one that was snapshotted.
    f.setFrequency (10.0f);
    // The twin reaches the same state through the same 100 samples, with no snapshot.
    OnePoleV2Probe twin;
    twin.setSampleRate (88200.0f);
    twin.reset();
    twin.setFrequency (10.0f);
    for (int i = 0; i < 100; ++i)
    {
        l = 0.5;
        r = -0.25;
        twin.process (l, r);
    }
    f.resetBuffer();
    for (int i = 0; i < 20; ++i)
    {
        double a = 0.1 * i, b = a;
        // Outputs must match exactly, not just closely.
        f.process (a);
        twin.process (b);
        ASSERT_EQ (a, b);
    }
}

//==============================================================================
TEST (OnePoleHighpass, CornerIsPrewarpedAndDcIsBlocked)
{
    for (float rate : elementRates)
    {
        for (float hz : {10.0f, 53.052f, 1000.0f})
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz rate, corner " + std::to_string (hz));
            OnePoleHighpass hp;
            hp.setSampleRate (rate);
            hp.reset();
            hp.setFrequency (hz);

            // The bilinear design is exactly -3 dB at the corner.
            EXPECT_NEAR (sineGain (hp, hz, rate), std::sqrt (0.5), 2e-3);

            // DC decays towards 0, monotonically and without overshoot.
            hp.resetBuffer();
            double last = 1.0;
            // A full second of constant input; each output must lie in [0, last], so it never goes
            // negative or rises.
            const int n = static_cast<int> (rate); // one second
            for (int i = 0; i < n; ++i)
            {
                double x = 1.0;
                hp.process (x);
                ASSERT_TRUE (x >= 0.0 && x <= last) << "sample " << i;
                last = x;
            }
            // After one second even the 10 Hz corner has decayed below 1e-6.
            EXPECT_LT (last, 1e-6);
        }
    }
}

TEST (OnePoleHighpass, NeutralAndZeroFrequencyPassTheInput)
{
    OnePoleHighpass hp;
    hp.setSampleRate (96000.0f);
    hp.setFrequency (30.0f);
    double warm = 1.0;
    hp.process (warm);

    // reset makes the highpass neutral, passing the input unchanged despite the earlier warm-up
    // sample.
    hp.reset();
    for (double x : {0.5, -2.0, 1e-3})
    {
        double y = x;
        hp.process (y);
        EXPECT_EQ (y, x);
    }

    hp.setFrequency (0.0f); // g = 0, h = 1: the integrator holds its (zero) state
    for (double x : {0.5, -2.0, 1e-3})
    {
        double l = x, r = -x;
        // Both stereo channels pass unchanged, each with its own sign.
        hp.process (l, r);
        EXPECT_EQ (l, x);
        EXPECT_EQ (r, -x);
    }
}

TEST (OnePoleHighpass, StereoMatchesTwoMonoRuns)
{
    OnePoleHighpass stereo, left, right;
    for (OnePoleHighpass* f : {&stereo, &left, &right})
    {
        f->setSampleRate (48000.0f);
        f->reset();
        f->setFrequency (120.0f);
    }
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    for (int i = 0; i < 1000; ++i)
    {
        // Each stereo channel must equal a separate mono filter run on that channel alone, bit for
        // bit.
        double l = dist (rng), r = dist (rng), ml = l, mr = r;
        stereo.process (l, r);
        left.process (ml);
        right.process (mr);
        ASSERT_EQ (l, ml);
        ASSERT_EQ (r, mr);
    }
}

//==============================================================================
TEST (SZBase, BilinearTransformMatchesThePolynomialExpansion)
{
    // Orders 0 to 4 with widely different magnitudes, including zero and tiny high-order terms.
    const std::vector<std::vector<double>> polys = {
        {1.0},
        {1.0, 0.001},
        {1.002e6, 17180.3, 0.3},
        {2.0, -1e-4, 3e-9, 5e-14},
        {0.5, 0.0, 0.0, 0.0, 1e-20},
    };

    for (double rate : {44100.0, 88200.0, 384000.0})
    {
        for (const auto& c : polys)
        {
            const int order = static_cast<int> (c.size()) - 1;
            SCOPED_TRACE ("order " + std::to_string (order) + " at " + std::to_string (rate));
            const auto expected = expandBilinear (c, rate);
            for (int k = 0; k <= order; ++k)
            {
                // s_to_z gives the z^-k coefficient; the tolerance is relative, plus a small
                // absolute term for coefficients near zero.
                const double got = SZBase::s_to_z (c.data(), order, k, rate);
                EXPECT_NEAR (got, expected[(size_t) k], 1e-12 * std::abs (expected[(size_t) k]) + 1e-12) << "k " << k;
            }
            // Powers of z^-1 beyond the order, or negative, do not exist.
            EXPECT_EQ (SZBase::s_to_z (c.data(), order, order + 1, rate), 0.0);
            EXPECT_EQ (SZBase::s_to_z (c.data(), order, -1, rate), 0.0);
        }
    }

    const double one = 1.0;
    // A negative order yields 0.
    EXPECT_EQ (SZBase::s_to_z (&one, -1, 0, 44100.0), 0.0);

    // f(n) is n factorial, checked up to 6! = 720.
    const double factorials[] = {1, 1, 2, 6, 24, 120, 720};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ (SZBase::f (n), factorials[n]) << n;
}

TEST (SZBase, DesignsOfUnityAndFirstOrderLowpass)
{
    const double unity[3] = {1.0, 0.0, 0.0};

    for (float rate : elementRates)
    {
        SCOPED_TRACE (std::to_string (rate));
        Probe2s s;
        Probe2x x;
        s.setSampleRate (rate);
        x.setSampleRate (rate);
        x.reset();

        // H(s) = 1 gives (1 + z^-1)^2 / (1 + z^-1)^2 at any rate.
        s.setCoeffs (unity, unity);
        x.setCoeffs (unity, unity);
        for (const auto& d : {std::vector<double>{s.a0, s.a1, s.a2, s.b0, s.b1, s.b2},
                              std::vector<double>{x.a0, x.a1, x.a2, x.b0, x.b1, x.b2}})
        {
            // Both keep a0 as designed and divide the other five by it, so the unity design reads
            // 1, 2, 1, 1, 2, 1.
            EXPECT_EQ (d, (std::vector<double>{1.0, 2.0, 1.0, 1.0, 2.0, 1.0}));
        }

        // H(s) = 1 / (1 + s tau).
        const double tau = 1.0 / (twoPi * 1000.0);
        const double lowpass[3] = {1.0, tau, 0.0};
        // K = 2 rate. With n = 2, 1 + tau s maps to (1 + tau K) + 2 z^-1 + (1 - tau K) z^-2 and
        // the numerator to 1 + 2 z^-1 + z^-2; at 44100 Hz tau K is about 14.04, so a0 is about
        // 15.04.
        const double k = 2.0 * rate;
        const double a0 = 1.0 + tau * k;
        s.setCoeffs (lowpass, unity);
        EXPECT_DOUBLE_EQ (s.a0, a0);
        EXPECT_DOUBLE_EQ (s.a1, 2.0 / a0);
        EXPECT_DOUBLE_EQ (s.a2, (1.0 - tau * k) / a0);
        EXPECT_DOUBLE_EQ (s.b0, 1.0 / a0);
        EXPECT_DOUBLE_EQ (s.b1, 2.0 / a0);
        EXPECT_DOUBLE_EQ (s.b2, 1.0 / a0);
        // At z = 1 this ratio is the DC gain, which must be 1 for this lowpass.
        EXPECT_NEAR ((s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2), 1.0, 1e-12);

        // Running it: a unit step settles at 1, the 1 kHz corner is near -3 dB.
        s.resetBuffer();
        double y = 0.0;
        // A tenth of a second of unit input settles the output at 1.
        for (int i = 0; i < static_cast<int> (rate) / 10; ++i)
        {
            y = 1.0;
            s.process (y);
        }
        EXPECT_NEAR (y, 1.0, 1e-9);
        s.resetBuffer();
        // The design is not prewarped, so the gain at 1 kHz is only near -3 dB, checked within
        // 0.02.
        EXPECT_NEAR (sineGain (s, 1000.0, rate), std::sqrt (0.5), 0.02);
    }
}

TEST (SZBase, NeutralDesignOutputsZeroWhileMemoriesRecord)
{
    const double unity[3] = {1.0, 0.0, 0.0};
    Probe2s s;
    Probe2x x;
    s.setSampleRate (88200.0f);
    x.setSampleRate (88200.0f);
    x.reset();
    s.reset();

    // After reset both hold a0 = 1 and output 0, while their input memories still record 0.25 and
    // 0.5.
    EXPECT_EQ (s.a0, 1.0);
    EXPECT_EQ (x.a0, 1.0);
    for (double in : {0.25, 0.5})
    {
        double a = in, b = in;
        s.process (a);
        x.process (b);
        EXPECT_EQ (a, 0.0);
        EXPECT_EQ (b, 0.0);
    }

    // With H(s) = 1 the next output is x + 2 x1 + x2 - 2 y1 - y2 = 1 + 1 + 0.25 - 0 - 0.
    s.setCoeffs (unity, unity);
    x.setCoeffs (unity, unity);
    double a = 1.0, b = 1.0;
    s.process (a);
    x.process (b);
    // x1 = 0.5 and x2 = 0.25 are the inputs from the neutral run; y1 and y2 are its zero outputs.
    EXPECT_EQ (a, 2.25);
    EXPECT_EQ (b, 2.25);
}

TEST (SZBase, DegenerateDesignKeepsThePreviousCoefficients)
{
    const double unity[3] = {1.0, 0.0, 0.0};
    const double zero[3] = {0.0, 0.0, 0.0};
    Probe2s s;
    Probe2x x;
    x.reset();
    s.setCoeffs (unity, unity);
    x.setCoeffs (unity, unity);
    // An all-zero denominator is not applied: the unity design stays, b1 is still 2, and SZBase2x
    // starts no glide.
    s.setCoeffs (zero, unity);
    x.setCoeffs (zero, unity);
    EXPECT_EQ (s.b1, 2.0);
    EXPECT_EQ (x.b1, 2.0);
    EXPECT_EQ (x.current(), x.target());
    double a = 1.0, b = 1.0;
    s.process (a);
    x.process (b);
    // The kept design still gives finite output.
    EXPECT_TRUE (std::isfinite (a) && std::isfinite (b));
}

//==============================================================================
TEST (SZBase, FlushQuantisesValuesNearZero)
{
    const double q = std::ldexp (1.0, -119); // spacing of doubles next to 1e-20, about 1.5e-36
    // q is about 1.5046e-36 and values round to its nearest multiple: anything under q / 2, about
    // 7.52e-37, becomes 0; 8e-37 is about 0.53 q and becomes q; 2.9e-36 is about 1.93 q and
    // becomes 2 q; 0.1 and larger pass unchanged.
    const struct
    {
        double in, out;
    } cases[] = {
        {0.0, 0.0},
        {1e-310, 0.0}, // subnormal
        {7.0e-37, 0.0},
        {-7.0e-37, 0.0},
        {8.0e-37, q},
        {-8.0e-37, -q},
        {1e-36, q},
        {2.9e-36, 2.0 * q},
        {1e-30, std::nearbyint (1e-30 / q) * q},
        {0.1, 0.1},
        {-1.0, -1.0},
        {1e10, 1e10},
    };

    // The H(s) = 1 design from silence outputs its first input, flushed.
    const double unity[3] = {1.0, 0.0, 0.0};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        EXPECT_EQ (SZBase::flushDenormal (c.in), c.out);

        // Fresh objects per case, so memories are zero and the output is exactly the flushed
        // input.
        SZBase2s s;
        s.setCoeffs (unity, unity);
        double y = c.in;
        s.process (y);
        EXPECT_EQ (y, c.out);

        SZBase2x x;
        x.setCoeffs (unity, unity);
        // The right channel gets the negated input and must give the negated result, so the flush
        // is symmetric about zero.
        double l = c.in, r = -c.in;
        x.process (l, r);
        EXPECT_EQ (l, c.out);
        EXPECT_EQ (r, -c.out);
    }
}

//==============================================================================
TEST (SZBase2x, GlideLengthFollowsTheElementRate)
{
    // Below 34050 the glide takes 1024 steps, below 68000 2048, below 136000 4096, and from 136000
    // up 8192; 44100 lands in 2048.
    const struct
    {
        float rate;
        int length;
    } cases[] = {
        {22050.0f, 1024},
        {34049.0f, 1024},
        {34050.0f, 2048},
        {44100.0f, 2048},
        {67999.0f, 2048},
        {68000.0f, 4096},
        {96000.0f, 4096},
        {135999.0f, 4096},
        {136000.0f, 8192},
        {192000.0f, 8192},
        {384000.0f, 8192},
    };
    Probe2x fresh;
    // Before any rate is set the length is 2048.
    EXPECT_EQ (fresh.glideLength, 2048);
    for (const auto& c : cases)
    {
        Probe2x x;
        x.setSampleRate (c.rate);
        EXPECT_EQ (x.glideLength, c.length) << c.rate;
        EXPECT_EQ (x.getSampleRate(), c.rate);
    }
}

TEST (SZBase2x, FirstDesignJumpsLaterDesignsGlideLinearly)
{
    const double denA[3] = {1.002e6, 17180.3, 0.3};
    const double numA[3] = {1e6, 15150.0, 0.0};
    const double denB[3] = {1.0, 1.0 / (twoPi * 3000.0), 1e-9};
    const double numB[3] = {1.0, 0.0, 0.0};

    for (float rate : {44100.0f, 88200.0f, 192000.0f})
    {
        for (bool stereo : {false, true})
        {
            SCOPED_TRACE (std::to_string (rate) + (stereo ? " stereo" : " mono"));
            Probe2x x;
            x.setSampleRate (rate);
            x.reset();
            auto step = [&]
            {
                double l = 0.1, r = -0.1;
                if (stereo)
                    x.process (l, r); // one glide step per pair
                else
                    x.process (l);
            };

            // The first design after reset is applied in full.
            x.setCoeffs (denA, numA);
            const auto start = x.current();
            EXPECT_EQ (start, x.target());
            step();
            EXPECT_EQ (x.current(), start); // already in full, nothing left to glide

            // The second design starts a linear glide: after n steps each coefficient is start +
            // (target - start) n / length, with a tolerance relative to both endpoints.
            x.setCoeffs (denB, numB);
            const auto target = x.target();
            const int length = x.glideLength;
            for (int n = 1; n <= length; ++n)
            {
                step();
                const auto cur = x.current();
                for (size_t c = 0; c < cur.size(); ++c)
                {
                    const double expected = start[c] + (target[c] - start[c]) * n / length;
                    ASSERT_NEAR (cur[c], expected, 1e-11 * (std::abs (start[c]) + std::abs (target[c]))) << "coefficient " << c << " sample " << n;
                }
            }
            // The counter stops at the glide length.
            EXPECT_EQ (x.glideCounter, length);
            const auto reached = x.current();
            for (int n = 0; n < 100; ++n)
                step();
            EXPECT_EQ (x.current(), reached); // stays put, no snapping afterwards

            // A redesign mid-glide starts a fresh full-length glide from where it is.
            x.setCoeffs (denA, numA);
            for (int n = 0; n < length / 2; ++n)
                step();
            // Halfway between designs; the new glide starts from here, not from the previous
            // target.
            const auto middle = x.current();
            x.setCoeffs (denB, numB);
            for (int n = 0; n < length; ++n)
                step();
            for (size_t c = 0; c < middle.size(); ++c)
                EXPECT_NEAR (x.current()[c], target[c], 1e-11 * (std::abs (middle[c]) + std::abs (target[c])));

            // resetCoeffs re-arms the jump.
            x.resetCoeffs();
            x.setCoeffs (denA, numA);
            EXPECT_EQ (x.current(), x.target());
        }
    }
}

TEST (SZBase2x, RateChangeKeepsARunningGlide)
{
    const double unity[3] = {1.0, 0.0, 0.0};
    const double lowpass[3] = {1.0, 1e-4, 0.0};
    Probe2x x;
    x.setSampleRate (44100.0f); // 2048 steps
    x.reset();
    x.setCoeffs (unity, unity);
    // The second design starts a 2048-step glide, of which 1000 steps run before the rate changes.
    x.setCoeffs (lowpass, unity);
    for (int n = 0; n < 1000; ++n)
    {
        double v = 0.0;
        x.process (v);
    }
    x.setSampleRate (192000.0f); // 8192 steps, same increments
    EXPECT_EQ (x.glideCounter, 1000);
    // 1048 more steps complete the original 2048, where the unchanged increments land on the
    // target.
    for (int n = 0; n < 1048; ++n)
    {
        double v = 0.0;
        x.process (v);
    }
    const auto atOldEnd = x.current();
    for (size_t c = 0; c < atOldEnd.size(); ++c)
        EXPECT_NEAR (atOldEnd[c], x.target()[c], 1e-12);
    // It now runs on to 8192 steps with the old increments.
    for (int n = 0; n < 8192 - 2048; ++n)
    {
        double v = 0.0;
        x.process (v);
    }
    // The glide ends only at the new length, 8192, by which time coefficient 0 has moved well past
    // its target.
    EXPECT_EQ (x.glideCounter, 8192);
    EXPECT_GT (std::abs (x.current()[0] - x.target()[0]), 1e-3);
}

//==============================================================================
// Realistic designs at every element rate: bounded, finite output with no subnormal
// from the second-order filters, also while gliding, and near-silence after silence.
TEST (Filters, StableAndFiniteAtAllRates)
{
    const double preDen[3] = {1.002e6, 17180.3, 0.3};
    const double preNum[3] = {1e6, 15150.0, 0.0};
    // A second-order lowpass at 8 kHz: s^2 / w^2 + 0.7 s / w + 1 with w = 2 pi 8000.
    const double lpDen[3] = {1.0, 1.0 / (twoPi * 8000.0) * 0.7, 1.0 / ((twoPi * 8000.0) * (twoPi * 8000.0))};
    const double lpNum[3] = {1.0, 0.0, 0.0};

    for (float rate : elementRates)
    {
        SCOPED_TRACE (rate);
        SZBase2s s;
        SZBase2x x;
        OnePole op;
        OnePoleV2 op2;
        OnePoleHighpass hp;
        // All five share DspBase, so rate and reset go through one loop.
        for (DspBase* e : std::initializer_list<DspBase*>{&s, &x, &op, &op2, &hp})
        {
            e->setSampleRate (rate);
            e->reset();
        }
        s.setCoeffs (preDen, preNum);
        x.setCoeffs (preDen, preNum);
        x.setCoeffs (lpDen, lpNum); // glides during the noise
        op.setFrequency (15.0f);
        op2.setFrequency (1061.033f);
        hp.setFrequency (53.052f);

        // Seeded by the rate so each rate's noise is reproducible.
        std::mt19937 rng (static_cast<unsigned> (rate));
        std::uniform_real_distribution<double> dist (-4.0, 4.0);
        // A quarter second of noise in [-4, 4], then two seconds of silence; at 44100 Hz that is
        // 11025 noisy and 88200 silent samples.
        const int noise = static_cast<int> (rate) / 4;
        const int silence = 2 * static_cast<int> (rate);
        double maxOut = 0.0;
        for (int i = 0; i < noise + silence; ++i)
        {
            const double in = i < noise ? dist (rng) : 0.0;
            // Slot 1 carries the negated input for the stereo right channel; the others are
            // copies, one per element.
            double v[6] = {in, -in, in, in, in, in};
            s.process (v[0], v[1]);
            x.process (v[2]);
            op.processHP (v[3]);
            op2.process (v[4]);
            hp.process (v[5]);
            for (int c = 0; c < 6; ++c)
            {
                ASSERT_TRUE (std::isfinite (v[c])) << "output " << c << " sample " << i;
                // Only the three second-order outputs must avoid subnormals; the one-pole outputs
                // need only be finite.
                if (c < 3)
                {
                    ASSERT_TRUE (isClean (v[c])) << "output " << c << " sample " << i << " " << v[c];
                }
                maxOut = std::max (maxOut, std::abs (v[c]));
            }
            // The flush keeps the decay on a grid of about 1.5e-36, so silence may end in a
            // tiny dead-band cycle instead of exact zero, but never in subnormals.
            if (i == noise + silence - 1)
            {
                EXPECT_LT (std::abs (v[0]), 1e-30);
                EXPECT_LT (std::abs (v[1]), 1e-30);
                EXPECT_LT (std::abs (v[2]), 1e-30);
            }
        }
        // Input peaks at 4, so staying under 20 bounds every element's gain through the noise, the
        // glide and the decay.
        EXPECT_LT (maxOut, 20.0);
    }
}
