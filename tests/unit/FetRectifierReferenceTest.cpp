#include "dsp/OS2FullRectifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// The rectifier's solve is written for speed (one shared exponential
// factor updated by a short polynomial, the Jacobian's fixed parts hoisted,
// two channels stepped side by side). These tests hold it against the
// plainest formulation of the same circuit equations, run side by side in
// closed loop over a few seconds of varied drive: the two may differ only in
// the last bits, and take the same Newton steps.

namespace
{
/** The circuit equations as written down: two exponentials per step,
    Cramer's rule, the 1e-12 stop rule, and no bound but a guard against a
    hang far beyond the rectifier's. */
struct TextbookRectifier
{
    double va[2] = {2.4e-7, 2.4e-7};
    double vb[2] = {1e-7, 1e-7};
    int iterations[2] = {0, 0};
    int mostIterations = 0;
    long beyondBound = 0; // solves that needed more steps than the rectifier allows
    double k, gr;

    TextbookRectifier (float rate, float release)
        : k ((1.0 / (double) rate) / 5e-6)
        , gr (1.0 / ((double) release * 280000.0 + 20000.0))
    {
    }

    double process (int c, double x)
    {
        const double gs = 0.0006666666666666666;
        double a = va[c], b = vb[c];
        const double aPrev = a;
        int n = 0;

        while (n < 100 * OS2FullRectifier::maxIterations)
        {
            ++n;
            const double e1 = std::exp ((x - b) * 25.0);
            const double e2 = std::exp ((-x - b) * 25.0);
            const double f1 = (e1 + e2 - 2.0) * (-2.6e-6) + (b - a) * gs;
            const double f2 = ((b - a) * gs - gr * a) * k + (aPrev - a);
            const double j11 = -gs;
            const double j12 = (e1 + e2) * 6.500000000000001e-5 + gs;
            const double j21 = -1.0 - (gr + gs) * k;
            const double j22 = k * gs;
            const double det = j11 * j22 - j12 * j21;
            const double dva = (j22 * f1 - j12 * f2) / det;
            const double dvb = (j11 * f2 - j21 * f1) / det;
            if (! (std::isfinite (a - dva) && std::isfinite (b - dvb)))
                break;

            a -= dva;
            b -= dvb;
            if (! (std::max (std::abs (dva), std::abs (dvb)) > 1e-12))
                break;
        }

        va[c] = a;
        vb[c] = b;
        iterations[c] = n;
        mostIterations = std::max (mostIterations, n);
        beyondBound += n > OS2FullRectifier::maxIterations ? 1 : 0;

        const double t = a + (-1.3719999);
        const double kk = t < -1.3719999 ? 7.288629744195418e-08 : t / 1.372 + 1.0;
        return 324.0 / (kk * kk);
    }
};

/** Amplifier input per sub-sample and channel, in half-second sections:
    music-like (tones and lowpassed noise under a tremolo), steps between
    rest and the clamp, silence, and the music three times louder. */
struct Drive
{
    std::mt19937 rng{7};
    std::normal_distribution<double> noise{0.0, 1.0};
    double lowpassed[2] = {0.0, 0.0};

    double next (int c, long i, double rate)
    {
        const double t = (double) i / rate;
        lowpassed[c] += 0.2 * (noise (rng) - lowpassed[c]);
        const double tremolo = 0.5 + 0.5 * std::sin (2.0 * M_PI * (1.3 + c) * t);
        const double music = tremolo * (0.6 * std::sin (2.0 * M_PI * (110.0 + 50.0 * c) * t) + 0.3 * std::sin (2.0 * M_PI * 1320.0 * t) + 0.5 * lowpassed[c]);

        switch ((int) (t / 0.5) % 4)
        {
            case 0:
                return music;
            case 1:
                return (c == 0 ? 1.0 : -1.0) * ((long) (t * 24.0) % 2 != 0 ? 2.0 : 0.0);
            case 2:
                return 0.0;
            default:
                return 3.0 * music;
        }
    }
};

/** Loud material at the strongest compression, in quarter-second bursts so
    that the detector is hit from rest again and again: full-scale noise under
    a slow tremolo, then a full-scale 100 Hz square wave. */
struct LoudDrive
{
    std::mt19937 rng{11};
    std::uniform_real_distribution<double> noise{-1.0, 1.0};
    long length;
    double held[2] = {0.0, 0.0};

    explicit LoudDrive (long numSubSamples)
        : length (numSubSamples)
    {
    }

    double next (int c, long i, double rate)
    {
        const double t = (double) i / rate;
        if (std::fmod (t, 0.5) >= 0.25)
            return 0.0;
        if (i >= length / 2)
            return std::fmod (t * 100.0 + 0.25 * c, 1.0) < 0.5 ? 1.0 : -1.0;
        if (i % 2 == 0) // a new value every host sample
            held[c] = (0.55 + 0.45 * std::sin (2.0 * M_PI * (0.5 + 0.2 * c) * t)) * noise (rng);
        return held[c];
    }
};

/** The FET model's feedback around the detector, without its filters: the
    divider with the last resistance, the amplifier's gain, the +/-9 V clamp. */
double amplify (double u, double resistance, double gain)
{
    return std::clamp (gain * u * resistance / (resistance + 82000.0), -9.0, 9.0);
}

struct Comparison
{
    double worstResistance = 0.0, worstCap = 0.0, worstDiode = 0.0;
    long fastSteps = 0, plainSteps = 0, stepsDiffering = 0;
    int mostPlainSteps = 0;
    long plainBeyondBound = 0;
};

/** Runs the rectifier (stereo and mono) and the textbook formulation, each
    in its own closed loop, over `length` sub-samples of the drive. */
template <typename DriveType>
Comparison compareWithTextbook (float rate, float release, double gain, DriveType& drive, long length)
{
    OS2FullRectifier stereo, mono;
    for (auto* r : {&stereo, &mono})
    {
        r->setSampleRate (rate);
        r->reset();
        r->setRelease (release);
        r->calc();
    }
    TextbookRectifier reference (rate, release);

    double fast[2] = {2500.0, 2500.0}, plain[2] = {2500.0, 2500.0};
    Comparison result;
    for (long i = 0; i < length; ++i)
    {
        const double u[2] = {drive.next (0, i, rate), drive.next (1, i, rate)};

        double l = amplify (u[0], fast[0], gain), r = amplify (u[1], fast[1], gain);
        double m = l;
        stereo.processRectifier (l, r);
        mono.processRectifier (m);
        fast[0] = l;
        fast[1] = r;
        // The stereo form steps the two channels together; each must
        // still come out exactly as if solved alone.
        if (m != l || mono.getLastIterations (0) != stereo.getLastIterations (0))
        {
            ADD_FAILURE() << "mono and stereo left part at sub-sample " << i;
            break;
        }

        for (int c = 0; c < 2; ++c)
        {
            plain[c] = reference.process (c, amplify (u[c], plain[c], gain));

            result.worstResistance = std::max (result.worstResistance, std::abs (fast[c] - plain[c]) / plain[c]);
            result.worstCap = std::max (result.worstCap, std::abs (stereo.getCapVoltage (c) - reference.va[c]));
            result.worstDiode = std::max (result.worstDiode, std::abs (stereo.getDiodeVoltage (c) - reference.vb[c]));

            const int d = std::abs (stereo.getLastIterations (c) - reference.iterations[c]);
            if (d > 1)
            {
                ADD_FAILURE() << "step counts " << stereo.getLastIterations (c) << " and " << reference.iterations[c] << " at sub-sample " << i << ", channel " << c;
                return result;
            }
            result.stepsDiffering += d != 0 ? 1 : 0;
            result.fastSteps += stereo.getLastIterations (c);
            result.plainSteps += reference.iterations[c];
        }
    }
    result.mostPlainSteps = reference.mostIterations;
    result.plainBeyondBound = reference.beyondBound;
    return result;
}
} // namespace

TEST (FetRectifierReference, ClosedLoopSolvesAgreeWithTheTextbookFormulation)
{
    for (float rate : {88200.0f, 192000.0f})
        for (float release : {0.0f, 1.0f})
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, release " << release);
            Drive drive;
            const long length = (long) (rate * 4.0f);
            const auto c = compareWithTextbook (rate, release, 20.0, drive, length);

            // Measured: resistance 4e-10 relative (where the FET is nearly
            // open, R ~ 6e16 ohm, and most sensitive to va), capacitor 2e-16 V,
            // diode node 3e-14 V; a step count differing in a handful of
            // the ~1e6 solves.
            EXPECT_LT (c.worstResistance, 1e-9);
            EXPECT_LT (c.worstCap, 1e-15);
            EXPECT_LT (c.worstDiode, 1e-12);
            EXPECT_LT (c.stepsDiffering, length / 10000);
            EXPECT_NEAR ((double) c.fastSteps, (double) c.plainSteps, (double) c.plainSteps * 1e-4);
        }
}

// The rectifier bounds a solve that the circuit leaves unbounded. Loud
// material at the strongest compression (gain 26) asks for the longest
// solves; they must stay well inside the bound, so that it never decides a
// result, and agree with the textbook solve as above.
TEST (FetRectifierReference, LoudSolvesStayInsideTheBound)
{
    for (float rate : {88200.0f, 96000.0f})
        for (float release : {0.0f, 1.0f})
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, release " << release);
            const long length = (long) (rate * 2.0f);
            LoudDrive drive (length);
            const auto c = compareWithTextbook (rate, release, 26.0, drive, length);

            // Measured: at most 223 steps (the onsets from rest to the clamp),
            // resistance within 6e-12 relative.
            EXPECT_EQ (c.plainBeyondBound, 0);
            EXPECT_GT (c.mostPlainSteps, 100);
            EXPECT_LT (c.mostPlainSteps, OS2FullRectifier::maxIterations / 2);
            EXPECT_LT (c.worstResistance, 1e-9);
            EXPECT_LT (c.worstCap, 1e-15);
            EXPECT_LT (c.worstDiode, 1e-12);
            EXPECT_LT (c.stepsDiffering, length / 10000);
        }
}

TEST (FetRectifierReference, ABadChannelDoesNotDisturbTheOtherInStereo)
{
    for (double bad : {std::nan (""), 1e300, -HUGE_VAL})
    {
        SCOPED_TRACE (bad);
        OS2FullRectifier stereo, mono;
        for (auto* r : {&stereo, &mono})
        {
            r->setSampleRate (96000.0f);
            r->reset();
            r->calc();
        }

        // Settle both on a loud input first, then feed the bad value right.
        for (int i = 0; i < 200; ++i)
        {
            double l = 5.0 * std::sin (0.05 * i), r = 4.0, m = l;
            stereo.processRectifier (l, r);
            mono.processRectifier (m);
        }
        const double capRight = stereo.getCapVoltage (1), diodeRight = stereo.getDiodeVoltage (1);

        for (int i = 0; i < 50; ++i)
        {
            double l = 7.0 * std::sin (0.3 * i), r = bad, m = l;
            stereo.processRectifier (l, r);
            mono.processRectifier (m);
            ASSERT_EQ (l, m) << i;
            ASSERT_TRUE (std::isfinite (r)) << i;
        }
        EXPECT_EQ (stereo.getCapVoltage (1), capRight);
        EXPECT_EQ (stereo.getDiodeVoltage (1), diodeRight);
    }
}
