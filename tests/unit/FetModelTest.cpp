/*
 * Tests for OS2Compressor and two of its parts, the gain stage and the full rectifier. The helpers
 * set a model up in one fixed order (rate, frame size, reset, the five parameters, then
 * forceCalcParams), build sines, and run buffers in 512-sample blocks. Each test checks one
 * behaviour against exact values, a chain rebuilt from the parts, or measured gains: the resting
 * state, stage design and glide, the release mapping, the resistance curve, Newton solve bounds,
 * linking, clamping, non-finite input, and a recorded render.
 */
#include "SignalMeasures.h"
#include "dsp/OS2Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using SignalMeasures::dB;
using SignalMeasures::rms;

// Parameter indices follow the argument names: 0 is held at 1, 1 is link, 2 comp, 3 release, 4
// level. forceCalcParams must come last, because setParameter only stores a value; the release
// test shows the rectifier unchanged until calcParameter runs.
void prepare (OS2Compressor& m, float rate, float comp = 0.2f, float release = 0.2f, float link = 0.0f, float level = 0.5f)
{
    m.setSampleRate (rate);
    m.setExpectedSampleFrame (512);
    m.reset();
    const float values[] = {1.0f, link, comp, release, level};
    for (int i = 0; i < 5; ++i)
        m.setParameter (i, values[i]);
    m.forceCalcParams();
}

std::vector<float> sine (int n, double freq, double rate, double amplitude, int start = 0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * freq * (i + start) / rate));
    return v;
}

// Blocks match the 512 passed to setExpectedSampleFrame; the last block holds the remainder, so
// 44100 samples run as 86 full blocks and one of 68.
void processInBlocks (OS2Compressor& m, std::vector<float>& left, std::vector<float>* right = nullptr)
{
    for (size_t start = 0; start < left.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, left.size() - start);
        if (right != nullptr)
            m.process (left.data() + start, right->data() + start, n);
        else
            m.process (left.data() + start, n);
    }
}

// Rejects NaN, infinities and subnormals. Zero must be allowed separately because fpclassify
// reports it as FP_ZERO, not FP_NORMAL.
bool isClean (float s)
{
    return std::isfinite (s) && (s == 0.0f || std::fpclassify (s) == FP_NORMAL);
}
} // namespace

TEST (FetModel, SilenceAfterResetGivesExactZerosAndTheFetOpensUp)
{
    OS2Compressor model;
    prepare (model, 44100.0f);

    // Both passes share one model, so resetBuffer must return it to its resting state before each.
    // In the mono pass, right is never processed and stays zero.
    for (bool stereo : {false, true})
    {
        model.resetBuffer();
        // 2500 is the resting resistance that the divider uses on the first sub-sample; see the
        // chain rebuilt below.
        EXPECT_EQ (model.getControl (0), 2500.0);

        std::vector<float> left (44100), right (44100);
        processInBlocks (model, left, stereo ? &right : nullptr);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], 0.0f) << i;
            ASSERT_EQ (right[i], 0.0f) << i;
        }

        // The capacitor drains through the release resistor: no attenuation left.
        EXPECT_LT (model.getRectifier().getCapVoltage (0), 2.4e-7);
        // As the capacitor voltage falls to zero, the resistance approaches the closed value of
        // about 6.1e16 ohm that the curve test computes.
        EXPECT_GT (model.getControl (0), 1e12);
    }
}

TEST (FetModel, GainStageDesignFollowsComp)
{
    struct Case
    {
        float comp, gain, r1, hfGain;
    };
    const Case cases[] = {{0.0f, 0.0f, 110000.0f, 2.3636364f}, {1.0f, 1.0f, 10000.0f, 26.0f}};
    // Dividing a[2] by this constant yields the resistance listed in each case as r1.
    const double c2 = 4.7082523255813945e-8;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.comp);
        OS2GainStage stage;
        stage.setGain (c.comp);
        EXPECT_EQ (stage.getGain(), c.gain);

        double a[3], b[3];
        OS2GainStage::design (stage.getGain(), a, b);
        EXPECT_NEAR (a[2] / c2, c.r1, 1e-6);
        EXPECT_NEAR (b[2] / a[2], c.hfGain, 1e-6);
        EXPECT_EQ (b[0], 0.0); // blocks DC

        // Measured at 1 kHz, well above both corners, at a doubled 44100 Hz rate.
        stage.setSampleRate (88200.0f);
        stage.reset();
        stage.calc();
        // process overwrites x with the output, so peak records output amplitude. Only the second
        // half counts, after the start-up transient has died away.
        double peak = 0.0;
        for (int i = 0; i < 88200; ++i)
        {
            double x = 0.1 * std::sin (2.0 * M_PI * 1000.0 * i / 88200.0);
            stage.process (x);
            if (i > 44100)
                peak = std::max (peak, std::abs (x));
        }
        EXPECT_NEAR (peak / 0.1, c.hfGain, c.hfGain * 0.005);
    }

    // After the first design, a new one is reached by the glide, not at once.
    OS2GainStage stage;
    stage.setSampleRate (88200.0f); // glide of 4096 sub-samples
    stage.reset();
    stage.setGain (0.0f);
    stage.calc();
    stage.setGain (1.0f);
    stage.calc();
    // Calls are cumulative on the same stage: 80, then 4016 more, ending exactly at sub-sample
    // 4096 where the glide ends, then 44100 more. At 2205 Hz and 88200 Hz a period is 40
    // sub-samples, so the last 40 samples span exactly one period.
    auto gainAt = [&stage] (int samples)
    {
        double peak = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            double x = 0.1 * std::sin (2.0 * M_PI * 2205.0 * i / 88200.0);
            stage.process (x);
            if (i >= samples - 40)
                peak = std::max (peak, std::abs (x));
        }
        return peak / 0.1;
    };
    // 80 sub-samples into the glide, the gain is still close to the 2.36 of the first design.
    EXPECT_LT (gainAt (80), 4.0);
    EXPECT_GT (gainAt (4016), 20.0);         // the glide is over
    EXPECT_NEAR (gainAt (44100), 26.0, 0.2); // and the stage has settled
}

TEST (FetModel, ReleaseSetsTheDischargeResistor)
{
    OS2FullRectifier rectifier;
    EXPECT_EQ (rectifier.getReleaseConductance(), 1.0 / 150500.0);

    // The mapping is release * 280000 + 20000 ohm: 0 gives 20000, 1 gives 300000, 0.5 gives
    // 160000.
    const std::pair<float, double> cases[] = {{0.0f, 20000.0}, {1.0f, 300000.0}, {0.5f, 160000.0}};
    for (const auto& [release, ohms] : cases)
    {
        const double before = rectifier.getReleaseConductance();
        rectifier.setRelease (release);
        EXPECT_EQ (rectifier.getReleaseConductance(), before); // stored only
        rectifier.calcRelease();
        EXPECT_DOUBLE_EQ (1.0 / rectifier.getReleaseConductance(), ohms) << release;
    }

    // resetCoeffs returns the conductance to its construction default, not to the last calcRelease
    // result.
    rectifier.resetCoeffs();
    EXPECT_EQ (rectifier.getReleaseConductance(), 1.0 / 150500.0);

    // Through the model: "Release" 0 and 1 reach the rectifier by calcParameter(3).
    OS2Compressor model;
    prepare (model, 44100.0f);
    model.setParameter (3, 1.0f);
    // prepare left release at 0.2f, so the resistance is still about 76000 ohm after setParameter.
    EXPECT_DOUBLE_EQ (1.0 / model.getRectifier().getReleaseConductance(), (double) 0.2f * 280000.0 + 20000.0);
    model.calcParameter (3);
    EXPECT_DOUBLE_EQ (1.0 / model.getRectifier().getReleaseConductance(), 300000.0);
}

TEST (FetModel, ResistanceCurveOfTheCapacitorVoltage)
{
    const double closed = 324.0 / (7.288629744195418e-08 * 7.288629744195418e-08);
    EXPECT_NEAR (closed, 6.0989e16, 0.0001e16);

    // Zero and every negative voltage fall on the closed branch and return the same constant.
    for (double va : {-9.0, -1.0, -1e-12, 0.0})
        EXPECT_EQ (OS2FullRectifier::resistanceForVoltage (va), closed) << va;

    // Continuous where the two branches meet, then falling with the voltage.
    EXPECT_NEAR (OS2FullRectifier::resistanceForVoltage (1e-15) / closed, 1.0, 1e-6);
    EXPECT_NEAR (OS2FullRectifier::resistanceForVoltage (1.0), 609.9, 0.1);
    // At 1.372 V the curve reaches exactly 324 ohm; higher voltages drop below it.
    EXPECT_NEAR (OS2FullRectifier::resistanceForVoltage (1.372), 324.0, 1e-3);
    EXPECT_LT (OS2FullRectifier::resistanceForVoltage (2.0), 324.0);
}

TEST (FetModel, RectifierNewtonSolveStaysBoundedAndFinite)
{
    // The worst ordinary jump: rest to the clamp. It converges well inside
    // the bound, and the next sub-samples need only a few steps.
    for (float rate : {16000.0f, 88200.0f, 384000.0f})
        for (float release : {0.0f, 1.0f})
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, release " << release);
            OS2FullRectifier rectifier;
            rectifier.setSampleRate (rate);
            rectifier.reset();
            rectifier.setRelease (release);
            rectifier.calc();

            double x = 9.0;
            rectifier.processRectifier (x);
            // A jump from rest to 9 V takes more than 100 Newton steps but stays under half the
            // bound, so the bound does not decide the result.
            EXPECT_GT (rectifier.getLastIterations (0), 100);
            EXPECT_LT (rectifier.getLastIterations (0), OS2FullRectifier::maxIterations / 2);
            EXPECT_GT (rectifier.getCapVoltage (0), 0.0);

            for (double input : {9.0, -9.0, 0.0, 9.0})
            {
                // The channels get opposite signs, so the stereo solve is exercised with one
                // channel positive and the other negative.
                double l = input, r = -input;
                rectifier.processRectifier (l, r);
                EXPECT_LT (rectifier.getLastIterations (0), OS2FullRectifier::maxIterations / 2);
                EXPECT_LT (rectifier.getLastIterations (1), OS2FullRectifier::maxIterations / 2);
                EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
            }
        }

    // An input that is not a number ends the solve at once and keeps the
    // state it had; so does one large enough to overflow the exponential.
    OS2FullRectifier rectifier;
    rectifier.setSampleRate (88200.0f);
    rectifier.reset();
    rectifier.calc();
    double x = 1.0;
    rectifier.processRectifier (x);
    const double va = rectifier.getCapVoltage (0);
    for (double bad : {std::nan (""), 1e300, -HUGE_VAL})
    {
        double y = bad;
        rectifier.processRectifier (y);
        EXPECT_TRUE (std::isfinite (rectifier.getCapVoltage (0))) << bad;
        EXPECT_TRUE (std::isfinite (rectifier.getDiodeVoltage (0))) << bad;
        EXPECT_TRUE (std::isfinite (y)) << bad;
    }
    // The state after the last good input is kept bit for bit through all three bad inputs.
    EXPECT_EQ (rectifier.getCapVoltage (0), va);
}

TEST (FetModel, FirstSubSampleDividesWithTheRestingResistanceThenTheRectifiers)
{
    OS2Compressor model;
    prepare (model, 44100.0f);

    // The same chain built from the parts, with the 2500 ohm divider.
    OversamplingState interpolator, decimator;
    OS2GainStage stage;
    stage.setSampleRate (88200.0f);
    stage.reset();
    stage.setGain (0.2f);
    stage.calc();
    OnePoleHighpass highpass;
    highpass.setSampleRate (88200.0f);
    highpass.setFrequency (3.3862753f);

    const float s = 0.3f;
    // The rebuilt chain takes the interpolator output of s + s, divides it by 2500 / (2500 +
    // 82000), about 0.0296, then runs the gain stage at comp 0.2 and the 3.386 Hz highpass. The
    // last line scales by level 0.5 and by 1.5. EXPECT_EQ needs the exact same order of double and
    // float steps as the model.
    double d = interpolator.process ((double) (s + s)) * 2500.0 / (2500.0 + 82000.0);
    stage.process (d);
    highpass.process (d);
    const float expected = (float) decimator.process (d) * 0.5f * 1.5f;

    float block[2] = {s, s};
    model.process (block, 1);
    EXPECT_EQ (block[0], expected);
    EXPECT_GT (block[0], 0.0f); // not inverted

    // From the second sub-sample on, the divider uses what the rectifier found.
    const double fet = model.getControl (0);
    // From here on the control is recomputed from the rectifier's capacitor voltage.
    EXPECT_NE (fet, 2500.0);
    EXPECT_EQ (fet, OS2FullRectifier::resistanceForVoltage (model.getRectifier().getCapVoltage (0)));
}

TEST (FetModel, OutputIsScaledByOneAndAHalfAndFollowsTheLevel)
{
    // A quiet 1 kHz tone after the detector has settled: the FET is open, so
    // the gain is the amplifier's (2.3636 at "Comp" 0) times level times 1.5.
    for (float level : {0.5f, 1.0f})
    {
        OS2Compressor model;
        prepare (model, 44100.0f, 0.0f, 0.2f, 0.0f, level);
        auto signal = sine (44100, 1000.0, 44100.0, 0.001);
        processInBlocks (model, signal);
        const double gain = rms (signal, 22050, 44100) / (0.001 / std::sqrt (2.0));
        // At level 0.5 the expected gain is 2.3636 * 1.5 * 0.5, about 1.77. RMS over the second
        // half is divided by the input RMS of 0.001 / sqrt(2).
        EXPECT_NEAR (gain, 2.3636 * 1.5 * level, 0.01 * gain) << level;
    }

    // Level scales the output exactly.
    OS2Compressor half, full;
    prepare (half, 44100.0f, 0.5f, 0.2f, 0.0f, 0.5f);
    prepare (full, 44100.0f, 0.5f, 0.2f, 0.0f, 1.0f);
    auto a = sine (4000, 440.0, 44100.0, 0.5), b = a;
    processInBlocks (half, a);
    processInBlocks (full, b);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i] * 2.0f, b[i]) << i;
}

TEST (FetModel, ClampBoundsWhatReachesTheDetectorAndTheOutput)
{
    // Far beyond full scale and at the highest amplifier gain, the amplifier
    // output would reach hundreds of volts without the +/-9 V limit.
    OS2Compressor model;
    prepare (model, 44100.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    std::vector<float> loud (8820);
    // A square of +/-1000 that flips every 100 samples. It runs in 10-sample blocks so the
    // capacitor voltage can be sampled often.
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i / 100) % 2 == 0 ? 1000.0f : -1000.0f;

    double maxCap = 0.0, maxOut = 0.0;
    for (size_t start = 0; start < loud.size(); start += 10)
    {
        model.process (loud.data() + start, 10);
        maxCap = std::max (maxCap, model.getRectifier().getCapVoltage (0));
        for (size_t i = start; i < start + 10; ++i)
            maxOut = std::max (maxOut, (double) std::abs (loud[i]));
    }

    EXPECT_GT (maxCap, 5.0);             // it is driven hard...
    EXPECT_LE (maxCap, 9.0);             // ...but never beyond the limited amplifier output
    // 9 * 1.5 * 1.5 = 20.25.
    EXPECT_LT (maxOut, 9.0 * 1.5 * 1.5); // highpass and decimator overshoot included
}

TEST (FetModel, LinkGivesBothChannelsTheSmallerResistance)
{
    double rightGain[2]{};
    for (bool link : {false, true})
    {
        SCOPED_TRACE (link ? "linked" : "unlinked");
        OS2Compressor model;
        prepare (model, 44100.0f, 0.8f, 0.2f, link ? 1.0f : 0.0f);

        // 22016 is 86 blocks of 256. Left is 40 dB louder than right, so unlinked its resistance
        // must be the lower one.
        auto left = sine (22016, 1000.0, 44100.0, 0.5);
        auto right = sine (22016, 1000.0, 44100.0, 0.005);
        const auto rightIn = right;
        for (size_t start = 0; start + 256 <= left.size(); start += 256)
        {
            model.process (left.data() + start, right.data() + start, 256);
            if (link)
                ASSERT_EQ (model.getControl (0), model.getControl (1));
            else
                ASSERT_LT (model.getControl (0), model.getControl (1));
        }

        // Each rectifier still follows its own channel.
        EXPECT_GT (model.getRectifier().getCapVoltage (0), 10.0 * model.getRectifier().getCapVoltage (1));
        // rightGain is indexed by the bool link, so index 0 is unlinked and index 1 is linked. The
        // measurement covers the second half, 11008 to 22016.
        rightGain[link] = dB (rms (right, 11008, 22016) / rms (rightIn, 11008, 22016));
    }

    // Linked, the loud channel's FET turns the quiet one down too.
    EXPECT_LT (rightGain[1], rightGain[0] - 6.0);

    // Unlinked, the left output of a stereo run equals the mono run.
    OS2Compressor mono, stereo;
    prepare (mono, 44100.0f, 0.7f);
    prepare (stereo, 44100.0f, 0.7f);
    auto m = sine (5000, 300.0, 44100.0, 0.7), l = m, r = sine (5000, 50.0, 44100.0, 0.9);
    processInBlocks (mono, m);
    processInBlocks (stereo, l, &r);
    // Vector equality is bitwise: the unlinked left channel must not depend on the right at all.
    EXPECT_EQ (m, l);
}

TEST (FetModel, LoudSineIsCompressedMoreWithMoreCompAndRecoversFasterWithShortRelease)
{
    // 1 kHz: 0.5 s at -40 dBFS, 1 s at -6 dBFS, 1 s back at -40 dBFS.
    const double rate = 44100.0;
    // 110250 samples in all. Each gain below is taken over the last 4410 samples (0.1 s) of a
    // section, after the detector has settled.
    const int quiet = 22050, loud = 44100, after = 44100;
    std::vector<float> input;
    for (auto [n, amp] : {std::pair{quiet, 0.01}, {loud, 0.5}, {after, 0.01}})
    {
        const auto part = sine (n, 1000.0, rate, amp, (int) input.size());
        input.insert (input.end(), part.begin(), part.end());
    }

    auto run = [&] (float comp, float release)
    {
        OS2Compressor model;
        prepare (model, (float) rate, comp, release);
        auto out = input;
        processInBlocks (model, out);
        return out;
    };
    auto gainDb = [&] (const std::vector<float>& out, size_t from, size_t to)
    {
        return dB (rms (out, from, to) / rms (input, from, to));
    };

    double previousReduction = 0.0;
    for (float comp : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE (comp);
        const auto out = run (comp, 0.2f);
        const double quietGain = gainDb (out, quiet - 4410, quiet);
        const double loudGain = gainDb (out, quiet + loud - 4410, quiet + loud);
        const double reduction = quietGain - loudGain;
        EXPECT_GT (reduction, 3.0);
        // previousReduction starts at 0, so comp 0 needs only more than 3 dB. Each later comp step
        // must add at least 1 dB more.
        EXPECT_GT (reduction, previousReduction + 1.0);
        previousReduction = reduction;
        for (float s : out)
            ASSERT_TRUE (isClean (s));
    }

    // Time after the loud part until the gain is back within 1 dB of the quiet gain.
    auto recovery = [&] (float release)
    {
        const auto out = run (0.7f, release);
        const double quietGain = gainDb (out, quiet - 4410, quiet);
        const size_t start = (size_t) (quiet + loud);
        for (size_t t = start; t + 441 <= out.size(); t += 441)
            if (gainDb (out, t, t + 441) > quietGain - 1.0)
                return (double) (t - start) / rate;
        return 1e9;
    };
    const double fast = recovery (0.0f), slow = recovery (1.0f);
    EXPECT_LT (fast, 0.5);
    EXPECT_GT (slow, 1.5 * fast);
}

TEST (FetModel, FullScaleSquaresAndDcStayFinite)
{
    for (float comp : {0.0f, 1.0f})
        for (double freq : {0.0, 40.0, 1000.0, 11025.0})
            for (bool stereo : {false, true})
            {
                SCOPED_TRACE (testing::Message() << "comp " << comp << ", " << freq << " Hz" << (stereo ? " stereo" : " mono"));
                OS2Compressor model;
                prepare (model, 44100.0f, comp, 0.0f, 1.0f, 1.0f);

                std::vector<float> left (44100), right (44100);
                for (size_t i = 0; i < left.size(); ++i)
                {
                    // freq 0 gives DC, left +1 and right -1. At 11025 Hz a period is 4 samples, so
                    // samples 0 and 1 of each period are high.
                    const bool high = freq == 0.0 || std::fmod ((double) i * freq / 44100.0, 1.0) < 0.5;
                    left[i] = high ? 1.0f : -1.0f;
                    right[i] = freq == 0.0 ? -1.0f : -left[i];
                }
                processInBlocks (model, left, stereo ? &right : nullptr);

                for (size_t i = 0; i < left.size(); ++i)
                {
                    ASSERT_TRUE (isClean (left[i])) << i;
                    ASSERT_TRUE (isClean (right[i])) << i;
                    ASSERT_LT (std::abs (left[i]), 20.0f) << i;
                }
                // A result under maxIterations shows the last solve converged instead of being cut
                // off by the bound.
                EXPECT_LT (model.getRectifier().getLastIterations (0), OS2FullRectifier::maxIterations);
            }
}

TEST (FetModel, NonFiniteInputDoesNotStickInTheCircuit)
{
    OS2Compressor model;
    prepare (model, 44100.0f, 1.0f, 0.5f, 1.0f);
    auto left = sine (512, 1000.0, 44100.0, 0.5), right = left;
    // Both bad values sit in the same block, one per channel, at different positions. The next
    // block is clean and must come out clean.
    left[7] = NAN;
    right[300] = INFINITY;
    model.process (left.data(), right.data(), 512);

    left = sine (512, 1000.0, 44100.0, 0.5);
    right = left;
    model.process (left.data(), right.data(), 512);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (isClean (left[i]) && isClean (right[i])) << i;
    EXPECT_TRUE (std::isfinite (model.getRectifier().getCapVoltage (0)));
    EXPECT_TRUE (std::isfinite (model.getRectifier().getCapVoltage (1)));
}

TEST (FetModel, LinkedStereoRenderMatchesItsRecordedSummary)
{
    // Guards the circuit against unintended changes (optimisations included):
    // per 1/8 s, the RMS of both outputs for a chirp in bursts on the left
    // and a steady tone on the right, linked, at 48000 Hz.
    const double expected[8][2] = {{0.0439180495, 0.279161849}, {0.362943906, 0.136096373}, {0.0368641749, 0.220106393}, {0.353112882, 0.132391882}, {0.0370823269, 0.220110418}, {0.353100806, 0.132385607}, {0.0373741573, 0.22010708}, {0.353085471, 0.132380849}};

    OS2Compressor model;
    model.setSampleRate (48000.0f);
    model.setExpectedSampleFrame (256);
    model.reset();
    // Link 1, comp 0.6, release 0.3, level 0.7, at 48000 Hz in 256-sample blocks; any change to
    // these alters the summary.
    const float values[] = {1.0f, 1.0f, 0.6f, 0.3f, 0.7f};
    for (int i = 0; i < 5; ++i)
        model.setParameter (i, values[i]);
    model.forceCalcParams();

    std::vector<float> left (48000), right (48000);
    for (int i = 0; i < 48000; ++i)
    {
        const double t = i / 48000.0;
        // The envelope toggles every 6000 samples (1/8 s), so even chunks are quiet and odd ones
        // loud, matching the recorded pattern.
        const double envelope = (i / 6000) % 2 != 0 ? 0.8 : 0.05;
        left[(size_t) i] = (float) (envelope * std::sin (2.0 * M_PI * (100.0 + 2000.0 * t) * t));
        right[(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 330.0 * t));
    }
    for (int start = 0; start < 48000; start += 256)
        model.process (left.data() + start, right.data() + start, std::min (256, 48000 - start));

    for (size_t chunk = 0; chunk < 8; ++chunk)
    {
        // The tolerance is 1e-5 relative, which is tight enough to catch changes in evaluation
        // order.
        EXPECT_NEAR (rms (left, chunk * 6000, chunk * 6000 + 6000), expected[chunk][0], expected[chunk][0] * 1e-5) << chunk;
        EXPECT_NEAR (rms (right, chunk * 6000, chunk * 6000 + 6000), expected[chunk][1], expected[chunk][1] * 1e-5) << chunk;
    }
}
