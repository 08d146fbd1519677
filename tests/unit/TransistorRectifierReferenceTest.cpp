#include "dsp/BossTransistorBTableReader.h"
#include "dsp/BossTransistorCTableReader.h"
#include "dsp/BossTransistorRectifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// The detector's node solve starts from a predicted point (a chord step with
// the previous Jacobian) instead of the previous solution, and runs two
// channels side by side. These tests hold it against the circuit solve
// written out plainly, scalar, one channel at a time, started from the
// previous solution: the two may differ only far below what the model can
// resolve, also where the plain solves stop at their iteration bound, and
// the prediction must save Newton steps, not add them.

namespace
{
constexpr double vt40 = 40.0;

/** (1 + 40 z / 4096)^4096 by twelve squarings. */
double fastExp (double z)
{
    double a = (z * vt40) * 0.000244140625 + 1.0;
    for (int k = 0; k < 12; ++k)
        a = a * a;
    return a;
}

/** One channel of the detector as written: Stage 1 (three node voltages)
    and Stage 2 (the control current), both from the previous solution. */
struct PlainDetector
{
    double bPrevious, cPrevious, vB, vC, vH, current;
    double kB = 0.0, kH = 0.0, gr = 0.0;
    int nodeIterations = 0;
    long nodeStopsAtBound = 0, controlStopsAtBound = 0; // solves that ended on the bound, not on the stop rule

    explicit PlainDetector (const BossTransistorRectifier::ChannelState& s, double control)
        : bPrevious (s.bPrevious)
        , cPrevious (s.cPrevious)
        , vB (s.nodeB)
        , vC (s.nodeC)
        , vH (s.holdVoltage)
        , current (control)
    {
    }

    void setRate (double rate, double releaseConductance)
    {
        kB = (1.0 / rate) / 1e-8;
        kH = (1.0 / rate) / 1e-5;
        gr = releaseConductance;
    }

    void process (double b, double c, double rs)
    {
        const double isF = 1.806666667e-16, isR = 4.554621849e-15, is = 5.42e-14;
        const double is40 = 2.168e-12, isF40 = 7.226666668e-15, isR40 = 1.82184874e-13;
        const double gb = 1e-6, id = 2.52e-9, vs = 9.0;
        const double b0 = vB, c0 = vC, h0 = vH;
        double x1 = vB, x2 = vC, x3 = vH;

        nodeIterations = 0;
        bool met = false;
        for (int iteration = 1; iteration <= 32; ++iteration)
        {
            nodeIterations = iteration;
            const double eB = fastExp (x1), eBn = fastExp (-x1), eC = fastExp (x2), eCn = fastExp (-x2);
            const double eBH = fastExp (x1 - x3), eCH = fastExp (x2 - x3);

            const double f1 = (x1 - b0) - (b - bPrevious) + kB * (isR * (eBH - 1) + isF * (eB - 1) + gb * x1 - id * (eBn - 1));
            const double f2 = (x2 - c0) - (c - cPrevious) + kB * (isR * (eCH - 1) + isF * (eC - 1) + gb * x2 - id * (eCn - 1));
            const double f3 = (h0 - x3) + kH * (gr * (vs - x3) - is * (eB - eBH) - is * (eC - eCH) + isR * (eBH - 1) + isR * (eCH - 1));

            const double j11 = 1 + kB * (gb + isR40 * eBH + isF40 * eB + 40 * id * eBn);
            const double j13 = -kB * isR40 * eBH;
            const double j22 = 1 + kB * (gb + isR40 * eCH + isF40 * eC + 40 * id * eCn);
            const double j23 = -kB * isR40 * eCH;
            const double j31 = kH * (-is40 * (eB - eBH) + isR40 * eBH);
            const double j32 = kH * (-is40 * (eC - eCH) + isR40 * eCH);
            const double j33 = -1 - kH * gr - kH * is40 * (eBH + eCH) - kH * isR40 * (eBH + eCH);

            // Cramer's rule on J = [j11 0 j13; 0 j22 j23; j31 j32 j33].
            const double inverseDet = 1.0 / (j11 * (j22 * j33 - j23 * j32) - j13 * j22 * j31);
            const double d1 = (f1 * (j22 * j33 - j23 * j32) - j13 * (j22 * f3 - f2 * j32)) * inverseDet;
            const double d2 = (j11 * (f2 * j33 - j23 * f3) - f1 * (-j23 * j31) - j13 * f2 * j31) * inverseDet;
            const double d3 = (j11 * (j22 * f3 - f2 * j32) - f1 * j22 * j31) * inverseDet;

            x1 -= d1;
            x2 -= d2;
            x3 -= d3;
            met = std::max ({std::abs (d1), std::abs (d2), std::abs (d3)}) <= 1e-8;
            if (met)
                break;
        }
        nodeStopsAtBound += met ? 0 : 1;

        bPrevious = b;
        cPrevious = c;
        vB = x1;
        vC = x2;
        vH = x3;

        double i = current;
        met = false;
        for (int iteration = 1; iteration <= 32; ++iteration)
        {
            const double g = std::pow (7.4028528e-36 * fastExp (vH - rs * i), 0.333333);
            const double d = (g - i) / ((0.333333 * rs) * g * -40.0 + -1.0);
            i -= d;
            met = ! (std::abs (d) > 1e-8);
            if (met)
                break;
        }
        controlStopsAtBound += met ? 0 : 1;
        current = i;
    }
};

/** The model's 1061 Hz lowpass after the VCA, as the detector sees it. */
struct VcaLowpass
{
    double output[2] = {0.0, 0.0};

    double next (int c, double raw, double rate)
    {
        output[c] += (1.0 - std::exp (-2.0 * M_PI * 1061.033 / rate)) * (raw - output[c]);
        return output[c];
    }
};

/** Lowpassed VCA output per sub-sample and channel (volts), in quarter-second
    sections: tones and noise under a tremolo, steps between rest and a
    loud level, silence, the music at the +/-12 V limit. */
struct Drive
{
    uint32_t seed = 99u;
    double lowpassed[2] = {0.0, 0.0};
    VcaLowpass lowpass;

    double next (int c, long i, double rate) { return lowpass.next (c, raw (c, i, rate), rate); }

    double raw (int c, long i, double rate)
    {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double) (seed >> 8) / 16777216.0 - 0.5;
        lowpassed[c] += 0.1 * (noise - lowpassed[c]);
        const double t = (double) i / rate;
        const double tremolo = 0.5 + 0.5 * std::sin (2.0 * M_PI * (1.7 + c) * t);
        const double music = tremolo * (2.0 * std::sin (2.0 * M_PI * (90.0 + 40.0 * c) * t) + 0.8 * std::sin (2.0 * M_PI * 2300.0 * t) + 6.0 * lowpassed[c]);

        switch ((int) (t / 0.25) % 4)
        {
            case 0:
                return music;
            case 1:
                return ((long) (t * 40.0) % 2 != 0 ? 5.0 : 0.0) * (c == 0 ? 1.0 : -1.0);
            case 2:
                return 0.0;
            default:
                return std::clamp (4.0 * music, -12.0, 12.0);
        }
    }
};

/** What the VCA hands the detector when loud material drives it at the
    strongest compression: its output swings between the +/-12 V limits.
    First loud noise under a slow tremolo (a new value every host sample),
    then a 100 Hz square wave, each half of the length. Here the node and
    control-current solves of the plain path run into their bound. */
struct LoudDrive
{
    uint32_t seed = 7u;
    double held[2] = {0.0, 0.0};
    long length;
    VcaLowpass lowpass;

    explicit LoudDrive (long numSubSamples)
        : length (numSubSamples)
    {
    }

    double next (int c, long i, double rate) { return lowpass.next (c, raw (c, i, rate), rate); }

    double raw (int c, long i, double rate)
    {
        const double t = (double) i / rate;
        if (i < length / 2)
        {
            if (i % 2 == 0)
            {
                seed = seed * 1664525u + 1013904223u;
                const double noise = (double) (seed >> 8) / 8388608.0 - 1.0;
                const double tremolo = 0.55 + 0.45 * std::sin (2.0 * M_PI * (0.5 + 0.2 * c) * t);
                held[c] = std::clamp (30.0 * tremolo * noise, -12.0, 12.0);
            }
            return held[c];
        }
        const bool high = std::fmod (t * 100.0 + 0.25 * c, 1.0) < 0.5;
        return high ? 12.0 : -12.0;
    }
};

void prepareTable (NL1TableReader& t, const char* name, float rate)
{
    t.setSampleRate (rate);
    t.setTable (name, false);
    t.setOversampling (0);
    t.calc();
    t.fillTableData();
}

struct DetectorCase
{
    float rate; // the detector's own rate, twice the host rate
    float release;
    float sustain;
};

struct Comparison
{
    double worstNode = 0.0, worstCurrent = 0.0;
    long predictedSteps = 0, plainSteps = 0, monoSteps = 0, monoPlainSteps = 0;
    long nodeStopsAtBound = 0, controlStopsAtBound = 0; // of the plain solves, both channels
};

/** Runs a stereo and a mono detector side by side with the plain solve of
    each channel over `length` sub-samples of the drive. The mono detector
    must always give exactly the stereo left channel. */
template <typename DriveType>
Comparison compareWithPlainSolve (const DetectorCase& k, DriveType& drive, long length)
{
    BossTransistorRectifier stereo, mono;
    for (auto* r : {&stereo, &mono})
    {
        r->setSampleRate (k.rate);
        r->setRelease (k.release);
        r->setComp (k.sustain);
        r->forceCalcParams();
        r->resetBuffer();
    }
    BossTransistorBTableReader tableB;
    BossTransistorCTableReader tableC;
    prepareTable (tableB, "TransistorB", k.rate);
    prepareTable (tableC, "TransistorC", k.rate);

    const auto start = stereo.getState();
    PlainDetector plain[2] = {PlainDetector (start.left, start.controlCurrentLeft), PlainDetector (start.right, start.controlCurrentRight)};
    for (auto& p : plain)
        p.setRate (k.rate, stereo.getReleaseConductance());

    Comparison result;
    for (long i = 0; i < length; ++i)
    {
        const double v[2] = {drive.next (0, i, k.rate), drive.next (1, i, k.rate)};
        double l = v[0], r = v[1], outL = 0.0, outR = 0.0, m = v[0], outM = 0.0;
        stereo.processRectifier (l, r, outL, outR);
        result.predictedSteps += stereo.getLastNodeIterations();
        mono.processRectifier (m, outM);
        result.monoSteps += mono.getLastNodeIterations();

        const auto& s = stereo.getState();
        const BossTransistorRectifier::ChannelState* channel[2] = {&s.left, &s.right};
        const double current[2] = {l, r};
        for (int c = 0; c < 2; ++c)
        {
            double b = v[c] + 2.75, cc = v[c] + 2.75;
            tableB.process (b);
            tableC.process (cc);
            plain[c].process (b, cc, (double) stereo.getSustainResistance());

            result.worstNode = std::max ({result.worstNode, std::abs (channel[c]->nodeB - plain[c].vB), std::abs (channel[c]->nodeC - plain[c].vC), std::abs (channel[c]->holdVoltage - plain[c].vH)});
            result.worstCurrent = std::max (result.worstCurrent, std::abs (current[c] - plain[c].current) / plain[c].current);
        }
        result.plainSteps += plain[1].nodeIterations;
        result.monoPlainSteps += plain[0].nodeIterations;

        // The mono solve is the left channel's.
        if (m != l || mono.getState().left.holdVoltage != s.left.holdVoltage)
        {
            ADD_FAILURE() << "mono and stereo left part at sub-sample " << i;
            break;
        }
    }
    for (const auto& p : plain)
    {
        result.nodeStopsAtBound += p.nodeStopsAtBound;
        result.controlStopsAtBound += p.controlStopsAtBound;
    }
    return result;
}
} // namespace

TEST (TransistorRectifierReference, PredictedSolvesAgreeWithThePlainSolve)
{
    const DetectorCase cases[] = {{88200.0f, 0.5f, 0.2f}, {96000.0f, 0.0f, 0.9f}, {192000.0f, 1.0f, 0.6f}};

    for (const auto& k : cases)
    {
        SCOPED_TRACE (testing::Message() << k.rate << " Hz, release " << k.release << ", sustain " << k.sustain);
        Drive drive;
        const auto c = compareWithPlainSolve (k, drive, (long) (k.rate * 2.0f));

        // Measured: node voltages within 4e-14 V, control currents within
        // 6e-13 relative; 0.61 to 0.63 of the plain solve's Newton steps.
        EXPECT_LT (c.worstNode, 1e-12);
        EXPECT_LT (c.worstCurrent, 1e-11);
        EXPECT_LT ((double) c.predictedSteps, 0.75 * (double) c.plainSteps);
        EXPECT_LT ((double) c.monoSteps, 0.75 * (double) c.monoPlainSteps);
    }
}

// Where a plain solve stops at its bound rather than on its stop rule, its
// value depends on where it started: the predicted start must not change it.
TEST (TransistorRectifierReference, SolvesThatReachTheirBoundGiveThePlainResult)
{
    for (float rate : {88200.0f, 96000.0f})
        for (float release : {0.0f, 1.0f})
        {
            const DetectorCase k{rate, release, 1.0f};
            SCOPED_TRACE (testing::Message() << k.rate << " Hz, release " << k.release);
            const long length = (long) (k.rate * 2.0f);
            LoudDrive drive (length);
            const auto c = compareWithPlainSolve (k, drive, length);

            // Measured: over a thousand node solves and a few control-current
            // solves of the plain path stop at the bound; node voltages within
            // 3e-13 V, control currents within 1e-12 relative.
            EXPECT_GT (c.nodeStopsAtBound, 100);
            EXPECT_GT (c.controlStopsAtBound, 0);
            EXPECT_LT (c.worstNode, 1e-12);
            EXPECT_LT (c.worstCurrent, 1e-11);
        }
}

TEST (TransistorRectifierReference, ResetStartsFromThePreviousSolutionAgain)
{
    // After resetBuffer() nothing of the last solve may steer the next start:
    // two detectors with different pasts solve alike from the same snapshot.
    BossTransistorRectifier used, fresh;
    for (auto* r : {&used, &fresh})
    {
        r->setSampleRate (96000.0f);
        r->setRelease (0.3f);
        r->setComp (0.7f);
        r->forceCalcParams();
        r->resetBuffer();
    }
    for (int i = 0; i < 5000; ++i)
    {
        double l = 6.0 * std::sin (0.02 * i), r = -l, ol = 0.0, orr = 0.0;
        used.processRectifier (l, r, ol, orr);
    }
    used.resetBuffer();

    for (int i = 0; i < 500; ++i)
    {
        double v[2][2] = {{3.0 * std::sin (0.05 * i), 0.5}, {3.0 * std::sin (0.05 * i), 0.5}};
        double out[2][2] = {};
        used.processRectifier (v[0][0], v[0][1], out[0][0], out[0][1]);
        fresh.processRectifier (v[1][0], v[1][1], out[1][0], out[1][1]);
        ASSERT_EQ (v[0][0], v[1][0]) << i;
        ASSERT_EQ (v[0][1], v[1][1]) << i;
        ASSERT_EQ (used.getLastNodeIterations(), fresh.getLastNodeIterations()) << i;
    }
}
