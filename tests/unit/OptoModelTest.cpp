/*
 * Unit tests for a two-channel optical compressor model and its parts: a gain stage whose
 * gain-setting resistance glides toward a target, an LDR rectifier that turns drive into
 * resistance with attack and release smoothing, and the full model that chains interpolation,
 * gain, clamping, highpass and decimation. The helpers in the anonymous namespace prepare each
 * part in a fixed order: sample rate, reset, parameters, then a forced or plain recalculation.
 * Part tests check exact values at the ends of each control's range and worked circuit numbers.
 * The model tests feed stepped sines and extreme signals and check gain, linking and finiteness.
 */
#include "SignalMeasures.h"
#include "dsp/DODCompressor.h"
#include "dsp/DODGainStageMK3.h"
#include "dsp/DODRectifierLDR.h"
#include "dsp/OnePoleHighpass.h"
#include "dsp/OversamplingState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using SignalMeasures::dB;
using SignalMeasures::rms;

constexpr float hostRate = 44100.0f;
// The circuit runs at twice the host rate (88200 Hz), so one host sample is two sub-samples.
constexpr float circuitRate = hostRate + hostRate;

// The order matters: rate and block size first, then reset, then the five parameters, then
// forceCalcParams so that the values take effect at once rather than through the glide. Parameter
// 2 is "Comp", 3 is "Release", and link and level sit at 1 and 4; index 0 is always set to 1.
void prepare (DODCompressor& m, float rate, float comp, float release, float link = 0.0f, float level = 0.5f, int block = 512)
{
    m.setSampleRate (rate);
    m.setExpectedSampleFrame (block);
    m.reset();
    const float values[] = {1.0f, link, comp, release, level};
    for (int i = 0; i < 5; ++i)
        m.setParameter (i, values[i]);
    m.forceCalcParams();
}

// calc after setRelease is what turns the stored release setting into coefficients; setRelease
// alone does not.
void prepareRectifier (DODRectifierLDR& r, float rate, float release)
{
    r.setSampleRate (rate);
    r.reset();
    r.setRelease (release);
    r.calc();
}

/** Amplitude of the alternating sequence +1, -1, ... (the top of the band,
    where the bilinear transform reaches the analog high-frequency gain) after
    the stage has settled. */
double highFrequencyGain (DODGainStageMK3& stage, double r)
{
    // processGain writes its result back into x, so y keeps the most recent output.
    double y = 0.0;
    // 200000 sub-samples, a little over two seconds at 88200 Hz, are enough for the lowest corner
    // (about 6 Hz) to settle.
    for (int i = 0; i < 200000; ++i)
    {
        double x = (i & 1) ? -1.0 : 1.0;
        stage.processGain (x, r);
        y = x;
    }
    return std::abs (y);
}

// forceCalcParams makes the current Rc equal to the target at once, so no glide is left in
// progress when a test starts.
DODGainStageMK3 makeStage (float comp)
{
    DODGainStageMK3 stage;
    stage.setSampleRate (circuitRate);
    stage.reset();
    stage.setComp (comp);
    stage.forceCalcParams();
    return stage;
}

/** A 1 kHz sine whose level steps between the given dBFS values at the given
    sample positions. */
std::vector<float> steppedSine (double rate, const std::vector<std::pair<int, double>>& segments)
{
    std::vector<float> out;
    for (const auto& [length, level] : segments)
    {
        const double amplitude = std::pow (10.0, level / 20.0);
        for (int i = 0; i < length; ++i)
        {
            // The phase uses the running index across all segments, so the sine stays continuous
            // where the level steps. For example, -6 dBFS gives an amplitude of about 0.501 and
            // -40 dBFS gives 0.01.
            const size_t n = out.size();
            out.push_back ((float) (amplitude * std::sin (2.0 * M_PI * 1000.0 * (double) n / rate)));
        }
    }
    return out;
}

void renderMono (DODCompressor& m, std::vector<float>& signal, int block = 512)
{
    // The last block is shorter when the length is not a multiple of the block size. For example,
    // 96000 samples in blocks of 512 end with a block of 256.
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
        m.process (signal.data() + start, (int) std::min ((size_t) block, signal.size() - start));
}

// Counts NaN, infinite and subnormal samples. Any of these fails the stability tests that use this
// count.
int countBad (const std::vector<float>& v)
{
    int bad = 0;
    for (float s : v)
        if (! std::isfinite (s) || std::fpclassify (s) == FP_SUBNORMAL)
            ++bad;
    return bad;
}
} // namespace

//==============================================================================
TEST (DODGainStageMK3, CompMapsToTheGainSettingResistance)
{
    struct Case
    {
        float comp;
        float rc;
    };
    // The ends are exact; in between the taper holds Rc high for most of the travel.
    const Case cases[] = {{0.0f, 522000.0f}, {1.0f, 22000.0f}};
    for (const auto& c : cases)
    {
        DODGainStageMK3 stage;
        stage.setComp (c.comp);
        EXPECT_EQ (stage.getCompTarget(), c.rc) << "comp " << c.comp;
    }

    // previous starts far above any Rc, so the first of the 21 steps always passes and each later
    // step must fall strictly below the one before.
    float previous = 1.0e9f;
    for (int i = 0; i <= 20; ++i)
    {
        DODGainStageMK3 stage;
        stage.setComp ((float) i / 20.0f);
        EXPECT_LT (stage.getCompTarget(), previous) << "comp " << i / 20.0;
        previous = stage.getCompTarget();
    }
}

TEST (DODGainStageMK3, UnityAtDcAndOnePlusFeedbackOverRcAtHighFrequencies)
{
    struct Case
    {
        float comp;
        double r;
    };
    const Case cases[] = {{0.0f, 3.0e6}, {1.0f, 3.0e6}, {0.5f, 3.0e6}, {0.0f, 3.0e3}, {1.0f, 3.0e4}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "comp " << c.comp << ", r " << c.r);
        auto stage = makeStage (c.comp);
        const double rc = stage.getCompTarget();
        // The LDR resistance r and a fixed 3 MOhm resistor are in parallel. With r = 3 MOhm,
        // parallel = 1.5 MOhm, so comp 0 gives 1 + 1.5e6 / 522000 = 3.8736.
        const double parallel = 3.0e6 * c.r / (3.0e6 + c.r);
        // The tolerance is relative, one part per million of the expected gain.
        EXPECT_NEAR (highFrequencyGain (stage, c.r), 1.0 + parallel / rc, 1.0e-6 * (1.0 + parallel / rc));

        // DC: the 50 nF leg blocks, so the stage follows its input.
        stage.reset();
        // The stage is reset and recalculated before the DC run, so nothing left over from the
        // alternating input remains in its state.
        stage.forceCalcParams();
        double x = 0.0;
        for (int i = 0; i < 400000; ++i)
        {
            x = 0.75;
            stage.processGain (x, c.r);
        }
        // 400000 sub-samples of a constant 0.75 input. The output must equal the input to 1e-9,
        // which shows that unity gain at DC holds at every comp setting and every r.
        EXPECT_NEAR (x, 0.75, 1.0e-9);
    }

    // The dark LDR (3 Mohm feedback) spans 3.87 to 69.2 over the "Comp" range.
    auto soft = makeStage (0.0f);
    auto hard = makeStage (1.0f);
    // Comp 1 gives 1 + 1.5e6 / 22000 = 69.1818.
    EXPECT_NEAR (highFrequencyGain (soft, 3.0e6), 3.8736, 1.0e-4);
    EXPECT_NEAR (highFrequencyGain (hard, 3.0e6), 69.1818, 1.0e-4);
}

TEST (DODGainStageMK3, CornerOfTheGainSettingLegFollowsRc)
{
    // The pole at 1 / (2 pi 50 nF Rc) sets where the gain rises from 1 to its
    // high-frequency value: 6.1 Hz at Rc = 522 k, 144.7 Hz at 22 k. At the
    // pole the gain is sqrt ((1 + high^2) / 2).
    struct Case
    {
        float comp;
        double corner;
    };
    const Case cases[] = {{0.0f, 6.097}, {1.0f, 144.686}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "comp " << c.comp);
        auto stage = makeStage (c.comp);
        const double rc = stage.getCompTarget();
        // 1 / (2 pi x 50 nF x 522000) = 6.097 Hz and 1 / (2 pi x 50 nF x 22000) = 144.686 Hz.
        EXPECT_NEAR (1.0 / (2.0 * M_PI * 5.0e-08 * rc), c.corner, 1.0e-3);

        const double r = 3.0e6;
        // 1.5e6 is the 3 MOhm feedback in parallel with the fixed 3 MOhm, matching r below.
        const double high = 1.0 + 1.5e6 / rc;
        const double expected = std::sqrt ((1.0 + high * high) / 2.0);

        const double w = 2.0 * M_PI * c.corner / circuitRate;
        // Eight seconds of the sine. Only the second half counts toward the peak, so the start-up
        // transient of the 6 Hz corner is skipped.
        const int n = (int) (circuitRate * 8.0);
        double peak = 0.0;
        for (int i = 0; i < n; ++i)
        {
            double x = std::sin (w * i);
            stage.processGain (x, r);
            if (i > n / 2)
                peak = std::max (peak, std::abs (x));
        }
        EXPECT_NEAR (peak, expected, 0.01 * expected);
    }
}

TEST (DODGainStageMK3, RcGlidesLinearlyOverTheRampLengthAndEndsExactly)
{
    const struct
    {
        float rate;
        int length;
    } rates[] = {{88200.0f, 4096}, {96000.0f, 4096}, {44100.0f, 2048}, {192000.0f, 8192}, {384000.0f, 8192}};

    for (const auto& rc : rates)
    {
        SCOPED_TRACE (rc.rate);
        DODGainStageMK3 stage;
        stage.setSampleRate (rc.rate);
        stage.reset();
        stage.setComp (0.0f);
        stage.forceCalcParams();
        // The glide length doubles with each doubling of the rate but is capped, so 192 kHz and
        // 384 kHz both use 8192 sub-samples.
        ASSERT_EQ (stage.getGlideLength(), rc.length);

        // Storing alone changes nothing.
        stage.setComp (1.0f);
        double x = 0.0;
        stage.processGain (x, 3.0e6);
        // The first sample after setComp still shows the old 522 kOhm, because the new target is
        // stored but not yet applied.
        EXPECT_EQ (stage.getCompCurrent(), 522000.0f);

        // calcSensitivity starts the glide. Halfway through, Rc is the midpoint of 522000 and
        // 22000, which is 272000.
        stage.calcSensitivity();
        for (int i = 1; i < rc.length; ++i)
        {
            stage.processGain (x, 3.0e6);
            if (i == rc.length / 2)
            {
                EXPECT_NEAR (stage.getCompCurrent(), 272000.0f, 50.0f);
            }
        }
        // After length - 1 steps Rc is one step short of the target. The next step lands exactly
        // on 22000 and the step after that stays there.
        EXPECT_GT (stage.getCompCurrent(), 22000.0f);
        stage.processGain (x, 3.0e6);
        EXPECT_EQ (stage.getCompCurrent(), 22000.0f);
        stage.processGain (x, 3.0e6);
        EXPECT_EQ (stage.getCompCurrent(), 22000.0f);
    }

    // After resetCoeffs a glide starts from 0 ohm; forceCalcParams jumps.
    auto stage = makeStage (0.3f);
    stage.resetCoeffs();
    EXPECT_EQ (stage.getCompCurrent(), 0.0f);
    stage.calc();
    double x = 0.0;
    stage.processGain (x, 3.0e6);
    // A glide from 0 toward the target moves one 4096th of the target per sub-sample at 88200 Hz.
    EXPECT_NEAR (stage.getCompCurrent(), stage.getCompTarget() / 4096.0f, 1.0f);
    stage.forceCalcParams();
    EXPECT_EQ (stage.getCompCurrent(), stage.getCompTarget());
}

//==============================================================================
TEST (DODRectifierLDR, ResistanceCurveBranchesMeetNear97Kilohm)
{
    // 0.00019818 is where the curve switches branches. nextafter gives the largest double just
    // below it, so the two calls test the two branches right at their meeting point.
    const double below = std::nextafter (0.00019818, 0.0);
    const double lower = DODRectifierLDR::resistanceForDrive (below);
    const double upper = DODRectifierLDR::resistanceForDrive (0.00019818);
    EXPECT_NEAR (lower, 97100.0, 100.0);
    EXPECT_NEAR (upper, 97100.0, 100.0);
    EXPECT_NEAR (upper, lower, 1.0);

    // Each branch on its own side, and more light is always less resistance.
    double previous = 1.0e9;
    // The drive grows by 1 % per step from 1e-14 up to 0.0017, about 2600 steps over both
    // branches. previous + 1 allows a rise of under one ohm at the join.
    for (double drive = 1.0e-14; drive < 0.0017; drive *= 1.01)
    {
        const double r = DODRectifierLDR::resistanceForDrive (drive);
        EXPECT_LT (r, previous + 1.0) << drive;
        EXPECT_GT (r, 0.0);
        previous = r;
    }

    // Not a number takes the saturating branch (and so stays not a number).
    EXPECT_TRUE (std::isnan (DODRectifierLDR::resistanceForDrive (std::nan (""))));
}

TEST (DODRectifierLDR, DriveAndResistanceAlongTheDetectorLine)
{
    DODRectifierLDR rect;
    prepareRectifier (rect, circuitRate, 0.2f);
    DODTABBDTableReader table;
    table.setSampleRate (circuitRate);
    // The oversampling setting is 0 and calc and fillTableData run before any lookup, so an active
    // table must exist before the rows are checked.
    table.setTable ("TABBD", false);
    table.setOversampling (0);
    table.calc();
    table.fillTableData();
    ASSERT_NE (table.getActiveTable(), nullptr);

    struct Row
    {
        double x, drive, resistance;
    };
    const Row rows[] = {
        {0.0, 1.18e-13, 999837.0},
        {0.2, 1.91e-10, 999835.0},
        {0.3, 1.10e-8, 999708.0},
        {0.4, 6.13e-7, 992656.0},
        {0.5, 3.24e-5, 682832.0},
        {0.6, 0.00132866, 3732.0},
    };

    for (const auto& row : rows)
        for (double sign : {1.0, -1.0})
        {
            SCOPED_TRACE (testing::Message() << "x " << sign * row.x);
            // getOutput writes the drive into a. Each row is checked with both signs of x, so the
            // drive must be the same for +x and -x.
            double a = sign * row.x, b = -a;
            table.getOutput (a, b);
            EXPECT_NEAR (a, row.drive, 0.005 * row.drive);
            EXPECT_NEAR (DODRectifierLDR::resistanceForDrive (a), row.resistance, 0.002 * row.resistance);
        }

    // 0.7 and above: the LED saturates and the resistance bottoms out.
    for (double x : {0.7, 0.75, 1.0, 2.0, 4.5, 9.0, 20.0})
        for (double sign : {1.0, -1.0})
        {
            SCOPED_TRACE (testing::Message() << "x " << sign * x);
            double a = sign * x, b = -a;
            table.getOutput (a, b);
            // From 0.7 upward the drive is held in a narrow band near 0.001634, which maps to
            // about 2963 ohm.
            EXPECT_GE (a, 0.00163363 * (1.0 - 1.0e-6));
            EXPECT_LE (a, 0.001633785);
            EXPECT_NEAR (DODRectifierLDR::resistanceForDrive (a), 2963.0, 2.0);
        }
}

TEST (DODRectifierLDR, SilenceSettlesAtTheDarkResistance)
{
    DODRectifierLDR rect;
    prepareRectifier (rect, circuitRate, 0.2f);
    double l = 0.0, r = 0.0;
    // One second of zero input at the circuit rate. The release must carry both channels and the
    // stored LDR state from reset all the way to the dark value.
    for (int i = 0; i < (int) circuitRate; ++i)
    {
        l = 0.0;
        r = 0.0;
        rect.processRectifier (l, r);
    }
    EXPECT_NEAR (l, 999837.28, 0.01);
    EXPECT_NEAR (r, 999837.28, 0.01);
    EXPECT_NEAR (rect.getLdrState (0), 999837.28, 0.01);
}

TEST (DODRectifierLDR, AttackAndReleaseTimes)
{
    // exp (ln 0.368 / n): after n samples 0.368 of the distance is left.
    const double rate = circuitRate;
    struct Case
    {
        float release;
        double releaseMs;
    };
    const Case cases[] = {{0.0f, 100.0}, {0.5f, 800.0}, {1.0f, 1500.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.release);
        DODRectifierLDR rect;
        prepareRectifier (rect, (float) rate, c.release);
        // Attack has a fixed 3.5 ms time constant. Release maps 0..1 linearly onto 100..1500 ms,
        // for example 0.5 gives 800 ms.
        EXPECT_NEAR (std::pow (rect.getAttackCoeff(), 3.5e-3 * rate), 0.368, 1.0e-9);
        EXPECT_NEAR (std::pow (rect.getReleaseCoeff(), c.releaseMs * 1.0e-3 * rate), 0.368, 1.0e-9);

        // calcRelease alone follows a new setting; resetCoeffs leaves 800 ms.
        rect.setRelease (1.0f - c.release);
        rect.calcRelease();
        EXPECT_NEAR (std::pow (rect.getReleaseCoeff(), (1600.0 - c.releaseMs) * 1.0e-3 * rate), 0.368, 1.0e-9);
        rect.resetCoeffs();
        EXPECT_NEAR (std::pow (rect.getReleaseCoeff(), 0.8 * rate), 0.368, 1.0e-9);
    }

    // Behaviour: a loud burst pulls the resistance down within a few ms
    // (attack), and it climbs back with the release time.
    auto recovery = [rate] (float release)
    {
        DODRectifierLDR rect;
        prepareRectifier (rect, (float) rate, release);
        // The burst is 50 ms of a sine with amplitude 3, which is in the saturating range of the
        // detector line. By 20 ms the resistance must already be below 20 kOhm.
        const int burst = (int) (0.05 * rate);
        double lowest = 1.0e9;
        for (int i = 0; i < burst; ++i)
        {
            double x = 3.0 * std::sin (2.0 * M_PI * 1000.0 * i / rate);
            rect.processRectifier (x);
            if (i == (int) (0.02 * rate))
            {
                EXPECT_LT (rect.getLdrState (0), 20000.0);
            }
            lowest = std::min (lowest, rect.getLdrState (0));
        }
        EXPECT_LT (lowest, 10000.0);
        // 100 ms of silence follows, so the returned state shows how far the resistance has
        // climbed back.
        for (int i = 0; i < (int) (0.1 * rate); ++i)
        {
            double x = 0.0;
            rect.processRectifier (x);
        }
        return rect.getLdrState (0);
    };

    const double fast = recovery (0.0f);
    const double slow = recovery (1.0f);
    // 100 ms after the burst: one time constant of the fast release, a
    // fifteenth of the slow one.
    EXPECT_NEAR (fast, 999837.0 * (1.0 - 0.368), 40000.0);
    EXPECT_LT (slow, 150000.0);
}

//==============================================================================
TEST (DODCompressor, FirstSubSampleAfterResetUsesTheDarkLdrAndOutputIsScaledNotNegated)
{
    for (float comp : {0.0f, 0.2f, 1.0f})
        for (float level : {0.5f, 1.0f})
        {
            SCOPED_TRACE (testing::Message() << "comp " << comp << ", level " << level);
            DODCompressor model;
            prepare (model, hostRate, comp, 0.2f, 0.0f, level);
            // Right after reset both control values are 1 MOhm, before the first sub-sample moves
            // the detector.
            EXPECT_EQ (model.getControl (0), 1.0e6);
            EXPECT_EQ (model.getControl (1), 1.0e6);

            // The same chain built from its parts, with the amplifier's
            // feedback at three times the dark LDR.
            OversamplingState interpolator, decimator;
            auto stage = makeStage (comp);
            OnePoleHighpass highpass;
            highpass.setSampleRate (circuitRate);
            highpass.reset();
            highpass.setFrequency (31.830988f);

            const float in = 0.25f;
            // The input is doubled before interpolation, so 0.25 enters the chain as 0.5. The
            // feedback 3e6 is three times the 1e6 control value.
            double v = interpolator.process ((double) (in + in));
            stage.processGain (v, 3.0e6);
            v = std::clamp (v, -5.0, 5.0);
            highpass.process (v);
            // The output is the decimated highpass result times level times 0.8. The result must
            // match exactly, bit for bit.
            const float expected = (float) decimator.process (v) * level * 0.8f;

            float mono = in;
            model.process (&mono, 1);
            EXPECT_EQ (mono, expected);
            EXPECT_GT (mono, 0.0f);

            DODCompressor stereoModel;
            prepare (stereoModel, hostRate, comp, 0.2f, 0.0f, level);
            // A mirrored right input must give a mirrored right output, so the stereo path handles
            // both channels alike.
            float l = in, r = -in;
            stereoModel.process (&l, &r, 1);
            EXPECT_EQ (l, expected);
            EXPECT_EQ (r, -expected);
        }
}

TEST (DODCompressor, CompGlidesInBothChannelsAndReleaseAppliesAtOnce)
{
    DODCompressor model;
    prepare (model, hostRate, 0.0f, 0.0f);
    EXPECT_EQ (model.getGainStage (0).getCompCurrent(), 522000.0f);
    EXPECT_EQ (model.getGainStage (1).getCompCurrent(), 522000.0f);

    // "Comp" is parameter 2, "Release" parameter 3; storing alone changes nothing.
    model.setParameter (2, 1.0f);
    model.setParameter (3, 1.0f);
    EXPECT_EQ (model.getGainStage (0).getCompTarget(), 22000.0f);
    const double fastRelease = model.getRectifier().getReleaseCoeff();
    // The stored release of 1 does not yet change the coefficient, which still matches 100 ms.
    EXPECT_NEAR (std::pow (fastRelease, 0.1 * circuitRate), 0.368, 1.0e-9);

    model.calcParameter (3);
    EXPECT_NEAR (std::pow (model.getRectifier().getReleaseCoeff(), 1.5 * circuitRate), 0.368, 1.0e-9);

    model.calcParameter (2);
    // The glide runs over 4096 sub-samples, i.e. 2048 host samples here.
    std::vector<float> l (2047, 0.0f), r (2047, 0.0f);
    model.process (l.data(), r.data(), (int) l.size());
    const float nearlyThere = model.getGainStage (0).getCompCurrent();
    EXPECT_GT (nearlyThere, 22000.0f);
    EXPECT_LT (nearlyThere, 22000.0f + 500.0f);
    // Both gain stages follow the same glide, so their values are equal.
    EXPECT_EQ (model.getGainStage (1).getCompCurrent(), nearlyThere);

    // The last host sample supplies the final two sub-samples, and both channels then sit exactly
    // at 22 kOhm.
    float one = 0.0f, two = 0.0f;
    model.process (&one, &two, 1);
    EXPECT_EQ (model.getGainStage (0).getCompCurrent(), 22000.0f);
    EXPECT_EQ (model.getGainStage (1).getCompCurrent(), 22000.0f);

    // Out-of-range indices change nothing.
    model.setParameter (5, 0.0f);
    model.setParameter (-1, 0.0f);
    model.calcParameter (7);
    EXPECT_EQ (model.getGainStage (0).getCompTarget(), 22000.0f);
    EXPECT_STREQ (model.getParameterName (2), "Comp");
    EXPECT_STREQ (model.getParameterName (3), "Release");
    EXPECT_STREQ (model.getName(), "DODCompressor");
}

TEST (DODCompressor, SilenceRestsAtTheDarkResistance)
{
    DODCompressor model;
    // One second of silence at 48 kHz.
    prepare (model, 48000.0f, 0.2f, 0.2f);
    std::vector<float> l (48000, 0.0f), r (48000, 0.0f);
    model.process (l.data(), r.data(), (int) l.size());
    EXPECT_NEAR (model.getControl (0), 999837.28, 0.01);
    EXPECT_NEAR (model.getControl (1), 999837.28, 0.01);
    // Only the amplifier's denormal guard is left, far below any audible level.
    for (float s : l)
        ASSERT_LT (std::abs (s), 1.0e-18f);
}

TEST (DODCompressor, AmplifierOutputIsClampedBeforeDetectorAndOutput)
{
    // "Comp" 1 with the dark LDR is a gain of 69: a full-scale step would
    // reach far beyond the +/-5 rails without the clamp.
    for (float in : {1.0f, -1.0f, 40.0f})
    {
        SCOPED_TRACE (in);
        DODCompressor model;
        // The expected block size is 64 to match the block processed below.
        prepare (model, hostRate, 1.0f, 0.2f, 0.0f, 1.0f, 64);
        std::vector<float> block (64, in);
        std::vector<float> first = block;
        model.process (first.data(), (int) first.size());

        float peak = 0.0f;
        for (float s : first)
            peak = std::max (peak, std::abs (s));
        // Rail x 0.8, plus the ringing of the decimator.
        EXPECT_LE (peak, 5.0f * 0.8f * 1.2f);
        EXPECT_GT (peak, 5.0f * 0.8f * 0.7f);
    }
}

TEST (DODCompressor, LinkGivesBothChannelsTheSmallerResistance)
{
    // About 0.54 s at 44.1 kHz. From halfway on, the loud channel at -6 dBFS must hold a lower
    // control value than the quiet one at -40 dBFS while unlinked.
    const int n = 24000;
    const auto loud = steppedSine (hostRate, {{n, -6.0}});
    const auto quiet = steppedSine (hostRate, {{n, -40.0}});

    for (bool linkOn : {false, true})
    {
        SCOPED_TRACE (linkOn ? "linked" : "unlinked");
        DODCompressor model;
        prepare (model, hostRate, 0.5f, 0.2f, linkOn ? 1.0f : 0.0f);

        std::vector<float> l = loud, r = quiet;
        double quietGainLate = 0.0;
        for (int i = 0; i < n; ++i)
        {
            model.process (&l[(size_t) i], &r[(size_t) i], 1);
            const double cl = model.getControl (0), cr = model.getControl (1);
            if (linkOn)
            {
                // When linked, the two control values must be equal at every sample.
                ASSERT_EQ (cl, cr) << "sample " << i;
            }
            else if (i > n / 2)
            {
                ASSERT_LT (cl, cr) << "sample " << i;
            }
        }

        // The detector states stay per channel; only the control is shared.
        const auto& rect = model.getRectifier();
        EXPECT_LT (rect.getLdrState (0), 50000.0);
        EXPECT_GT (rect.getLdrState (1), 900000.0);
        if (linkOn)
        {
            EXPECT_LT (model.getControl (1), 50000.0);
        }

        // The ratio of output RMS to input RMS over the second half of the quiet channel.
        // Unlinked, the quiet channel gets the high gain of the dark LDR. Linked, it takes the
        // loud channel's low resistance.
        quietGainLate = rms (r, (size_t) n / 2, (size_t) n) / rms (quiet, (size_t) n / 2, (size_t) n);
        // The quiet channel is turned down only when it follows the loud one.
        if (linkOn)
            EXPECT_LT (quietGainLate, 0.75);
        else
            EXPECT_GT (quietGainLate, 3.0);
    }

    // Mono has no link.
    DODCompressor mono;
    prepare (mono, hostRate, 0.5f, 0.2f, 1.0f);
    std::vector<float> m = loud;
    renderMono (mono, m);
    // The second control value keeps its reset value of 1 MOhm, even with link at 1.
    EXPECT_EQ (mono.getControl (1), 1.0e6);
}

TEST (DODCompressor, HigherCompressionSettingCompressesALevelStepMore)
{
    // -40 dBFS for 1 s, then -6 dBFS for 1 s: how many of the 34 dB reach the
    // output once it has settled.
    const double rate = 48000.0;
    const int second = (int) rate;
    const auto in = steppedSine (rate, {{second, -40.0}, {second, -6.0}});

    double previousRise = 1.0e9;
    for (float comp : {0.0f, 0.3f, 0.6f, 1.0f})
    {
        SCOPED_TRACE (comp);
        DODCompressor model;
        prepare (model, (float) rate, comp, 0.2f);
        auto out = in;
        renderMono (model, out);
        ASSERT_EQ (countBad (out), 0);

        // Levels are measured over the second half of each one-second segment, so the attack and
        // release transients are left out.
        const double quiet = dB (rms (out, (size_t) second / 2, (size_t) second));
        const double loud = dB (rms (out, (size_t) second + second / 2, (size_t) 2 * second));
        const double rise = loud - quiet;
        EXPECT_LT (rise, 34.0);
        // Each higher comp setting must let through strictly fewer of the 34 dB, and comp 1 must
        // let through fewer than 15.
        EXPECT_LT (rise, previousRise);
        previousRise = rise;
    }
    EXPECT_LT (previousRise, 15.0);
}

TEST (DODCompressor, HigherReleaseSettingRecoversSlower)
{
    // -6 dBFS for 1 s, then -40 dBFS: the gain 150..250 ms after the drop.
    const double rate = 48000.0;
    const int second = (int) rate;
    const auto in = steppedSine (rate, {{second, -6.0}, {second, -40.0}});

    double previous = 1.0e9;
    double settled = 0.0;
    for (float release : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE (release);
        DODCompressor model;
        prepare (model, (float) rate, 0.6f, release);
        auto out = in;
        renderMono (model, out);
        ASSERT_EQ (countBad (out), 0);

        // The window from 150 to 250 ms after the drop, while the release is still under way.
        const double early = rms (out, (size_t) second + (size_t) (0.15 * rate), (size_t) second + (size_t) (0.25 * rate));
        EXPECT_LT (early, previous);
        previous = early;

        // Only the fastest release's late level, from 1.9 to 2.0 s, is kept as the settled
        // reference.
        const double late = rms (out, (size_t) (1.9 * rate), (size_t) 2 * second);
        if (release == 0.0f)
            settled = late;
    }
    // The slowest release is still well below where the fastest has settled.
    EXPECT_LT (dB (previous), dB (settled) - 3.0);
}

TEST (DODCompressor, FullScaleSquaresAndDcStayFinite)
{
    const double rate = 48000.0;
    const int n = (int) rate * 2;
    std::vector<std::vector<float>> signals;
    for (double freq : {50.0, 1000.0, 12000.0})
    {
        std::vector<float> s ((size_t) n);
        for (int i = 0; i < n; ++i)
            s[(size_t) i] = std::sin (2.0 * M_PI * freq * i / rate) >= 0.0 ? 1.0f : -1.0f;
        signals.push_back (s);
    }
    // Five signals in all: squares at three frequencies, then DC at +1 and at -1. The right
    // channel takes the next signal in the list, wrapping around, so DC -1 is paired with the 50
    // Hz square.
    signals.emplace_back ((size_t) n, 1.0f);
    signals.emplace_back ((size_t) n, -1.0f);

    for (float comp : {0.0f, 0.5f, 1.0f})
        for (float release : {0.0f, 1.0f})
            for (size_t k = 0; k < signals.size(); ++k)
            {
                SCOPED_TRACE (testing::Message() << "comp " << comp << ", release " << release << ", signal " << k);
                DODCompressor model;
                prepare (model, (float) rate, comp, release, 1.0f, 1.0f);
                auto l = signals[k];
                auto r = signals[(k + 1) % signals.size()];
                // 96000 samples in blocks of 480 come out to exactly 200 blocks.
                for (int start = 0; start < n; start += 480)
                    model.process (l.data() + start, r.data() + start, 480);

                EXPECT_EQ (countBad (l), 0);
                EXPECT_EQ (countBad (r), 0);
                // The rails are +/-5; the output highpass can move a clipped,
                // lopsided wave by up to the rail-to-rail swing, times 0.8,
                // plus the decimator's ringing.
                for (const auto* v : {&l, &r})
                    for (float s : *v)
                        ASSERT_LE (std::abs (s), 10.0f * 0.8f * 1.2f);
                EXPECT_TRUE (std::isfinite (model.getControl (0)));
                // Link is on here, so a positive, finite control value shows the shared detector
                // path never reached zero or an invalid value under full-scale input.
                EXPECT_GT (model.getControl (0), 0.0);
            }
}
