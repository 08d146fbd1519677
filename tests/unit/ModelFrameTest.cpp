/*
 * Exercises the CompressorFrame template through TestModel, a derived class that supplies the hook
 * methods the frame calls and exposes the frame's engage state, wet and dry gains and current
 * level. Each test prepares a model with prepare (rate, expected block, reset, all five
 * parameters, then forceCalcParams), drives it with deterministic noise or sines through render,
 * and checks outputs and state against values traced by hand. The engage states these tests expect
 * are 0 disengaged, 1 fading in, 2 engaged and 3 fading out, with fades and level ramps whose
 * length depends on the rate, as listed in rateCases. The circuit kind decides what the hooks do,
 * so a test can isolate the crossfade, the oversampling pair or the stereo link rule.
 */
#include "dsp/CompressorFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

namespace
{
/** A model on the frame whose circuit is chosen per test, with windows on the
    frame's state. */
class TestModel : public CompressorFrame<TestModel>
{
public:
    // Selects what processCircuit and processCircuitDetect do to samples; processCircuitOutput
    // records only in the detector kind.
    enum class Kind
    {
        passThrough, // the oversampling pair alone
        silence,     // the circuit outputs 0, so a mix shows the dry gain alone
        detector     // control := 1 + |x|, recorded around the link rule
    };

    // Five names in parameter index order; the tests use index 0 for engage (1 engaged, 0
    // bypassed), 1 for the stereo link and 4 for the output level.
    static constexpr const char* parameterNames[numParameters] = {"Bypass", "LinkOn", "Comp", "Release", "Level"};
    static constexpr float outputGain = 1.0f;

    // Defaults to passThrough, so a plain TestModel shows only what the frame and its oversampling
    // pair do to the signal.
    explicit TestModel (Kind k = Kind::passThrough)
        : kind (k)
    {
        name = "TestModel";
        initialiseModel();
    }

    // Read-only windows onto frame members, so tests can check the crossfade and the level ramp
    // without inferring them from the output.
    int state() const { return engageState; }
    float wet() const { return wetGain; }
    float dry() const { return dryGain; }
    float level() const { return levelCurrent; }

    // One detector sub-sample: rawLeft and rawRight as processCircuitDetect computed them, left
    // and right as processCircuitOutput saw them later, so any difference between the two is the
    // frame's link rule at work.
    struct Controls
    {
        double rawLeft, rawRight, left, right;
    };
    // One entry per processCircuitDetect call in the detector kind; a 64-sample block at 44.1 kHz
    // produces 128 entries, two per input sample.
    std::vector<Controls> trace;
    // Counts every processCircuit and processCircuitDetect call in every kind, so a test can prove
    // that the circuit never ran.
    int circuitCalls = 0;
    int subSamples = 0;
    // Sub-sample at which processCircuitOutput switches the link on; -1 never matches because
    // subSamples starts at 0 and only counts up.
    int linkOnAtSubSample = -1;

    // Hooks the frame calls.
    void setCircuitSampleRate (float) noexcept {}
    // Puts both controls at 1.0, the same value the detector gives for a zero input (1 + |0|).
    void resetCircuitBuffer() noexcept
    {
        controlLeft = 1.0;
        controlRight = 1.0;
    }
    void resetCircuitCoeffs() noexcept {}
    // Index 2 writes comp, and any other index writes release.
    void setCircuitParameter (int index, float value) noexcept { (index == 2 ? comp : release) = value; }
    void calcCircuitParameter (int) noexcept {}
    void forceCalcCircuit() noexcept {}

    // Mono circuit: silence zeroes the sample, while the detector updates only controlLeft and
    // records no trace.
    void processCircuit (double& x) noexcept
    {
        ++circuitCalls;
        if (kind == Kind::silence)
            x = 0.0;
        else if (kind == Kind::detector)
            controlLeft = 1.0 + std::abs (x);
    }

    // Stereo detector stage: pushes a trace entry holding the raw controls; processCircuitOutput
    // fills in its left and right fields afterwards.
    void processCircuitDetect (double& l, double& r) noexcept
    {
        ++circuitCalls;
        if (kind == Kind::silence)
        {
            l = 0.0;
            r = 0.0;
        }
        else if (kind == Kind::detector)
        {
            controlLeft = 1.0 + std::abs (l);
            controlRight = 1.0 + std::abs (r);
            trace.push_back ({controlLeft, controlRight, 0.0, 0.0});
        }
    }

    // Completes the entry pushed by the matching processCircuitDetect call, using the controls as
    // they stand after the frame has had its turn between the two hooks.
    void processCircuitOutput (double&, double&) noexcept
    {
        if (kind != Kind::detector)
            return;

        trace.back().left = controlLeft;
        trace.back().right = controlRight;

        // The postfix increment compares the count from before this call, so linkOnAtSubSample 10
        // switches the link on during the eleventh output call, in the middle of the first
        // 64-sample block.
        if (subSamples++ == linkOnAtSubSample)
            setParameter (1, 1.0f);
    }

private:
    Kind kind;
};

// Mirrors a host preparing the model: rate and expected block first, then reset, then every
// parameter set and calculated at once with forceCalcParams. Bypass 1 starts the model engaged;
// comp, release and level match the defaults checked in the out-of-range test.
void prepare (ModuleModel& m, float rate, int block, float bypass = 1.0f, float link = 0.0f, float level = 0.5f)
{
    m.setSampleRate (rate);
    m.setExpectedSampleFrame (block);
    m.reset();
    const float values[] = {bypass, link, 0.2f, 0.2f, level};
    for (int i = 0; i < 5; ++i)
        m.setParameter (i, values[i]);
    m.forceCalcParams();
}

// Deterministic for a given seed and uniform in -1..1, so two renders of the same call see
// identical input.
std::vector<float> noise (int n, unsigned seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

std::vector<float> sine (int n, double freq, double rate, double amplitude)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * freq * i / rate));
    return v;
}

/** Runs a signal through the model in blocks, mono or stereo (right = -left). */
std::vector<float> render (ModuleModel& m, std::vector<float> signal, int block, bool stereo = false)
{
    // The right channel is the negated left; it is processed in stereo mode and then discarded.
    std::vector<float> right (signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        right[i] = -signal[i];

    // Blocks are cut from the start and the last one may be shorter: 3000 samples at block 256
    // give eleven full blocks and one of 184.
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, signal.size() - start);
        if (stereo)
            m.process (signal.data() + start, right.data() + start, n);
        else
            m.process (signal.data() + start, n);
    }
    // The signal was taken by value and processed in place, so this is the processed left channel
    // while the caller's vector stays untouched.
    return signal;
}

// A rate, and the length in samples that the tests expect for both the engage fade and the level
// ramp at that rate.
struct RateCase
{
    float rate;
    int rampLength;
};
const RateCase rateCases[] = {{22050.0f, 1024}, {44100.0f, 2048}, {96000.0f, 4096}, {192000.0f, 8192}};
} // namespace

// Checks the engage state that preparation sets from bypass, and that a disengaged model passes
// both channels through bit exact without running the circuit.
TEST (ModelFrame, PreparationSetsTheEngageStateAndDisengagedBlocksStayBitExact)
{
    TestModel engaged;
    prepare (engaged, 44100.0f, 256, 1.0f);
    EXPECT_EQ (engaged.state(), 2);
    EXPECT_EQ (engaged.wet(), 1.0f);
    EXPECT_EQ (engaged.dry(), 0.0f);

    TestModel bypassed;
    prepare (bypassed, 44100.0f, 256, 0.0f);
    EXPECT_EQ (bypassed.state(), 0);

    // A level change while disengaged must not advance: the loop never runs.
    bypassed.setParameter (4, 1.0f);
    bypassed.calcParameter (4);

    const auto in = noise (3000);
    for (bool stereo : {false, true})
    {
        // The right buffer is checked in mono too, where process receives only the left pointer
        // and so must leave it alone.
        std::vector<float> left = in, right = noise (3000, 2);
        const auto rightIn = right;
        if (stereo)
            bypassed.process (left.data(), right.data(), (int) left.size());
        else
            bypassed.process (left.data(), (int) left.size());

        EXPECT_EQ (left, in);
        EXPECT_EQ (right, rightIn);
    }
    EXPECT_EQ (bypassed.circuitCalls, 0);
    // The level target changed to 1, but the level did not move, because with the model disengaged
    // no per-sample work ran.
    EXPECT_EQ (bypassed.level(), 0.5f);
}

// Disengages an engaged model and then re-engages it, for every rate, for a block size that
// divides the ramp and one that does not, and for both channel modes.
TEST (ModelFrame, EngageCrossfadeIsLinearAndEndsOnExactDryOrWet)
{
    const auto in = noise (20000);

    for (const auto& rc : rateCases)
        for (int block : {64, 1000})
            for (bool stereo : {false, true})
            {
                SCOPED_TRACE (testing::Message() << rc.rate << " Hz, block " << block << (stereo ? " stereo" : " mono"));
                const int length = rc.rampLength;

                // The circuit outputs silence, so each sample shows its dry gain.
                TestModel model (TestModel::Kind::silence);
                prepare (model, rc.rate, 512);

                model.setParameter (0, 0.0f);
                model.calcParameter (0);
                // Bypass 0 on an engaged model starts a fade out, state 3.
                EXPECT_EQ (model.state(), 3);

                auto out = render (model, in, block, stereo);
                for (int i = 0; i < (int) in.size(); ++i)
                {
                    // With the silence circuit the output is the dry gain times the input; at 44.1
                    // kHz (length 2048) sample 1024 gets 0.5, and from sample 2048 on the gain
                    // stays at 1. The comparison is exact, so the frame's gain must equal min(i,
                    // length) / length to the bit.
                    const float gain = (float) std::min (i, length) / (float) length;
                    ASSERT_EQ (out[(size_t) i], gain * in[(size_t) i]) << "fade out, sample " << i;
                }
                EXPECT_EQ (model.state(), 0);
                EXPECT_EQ (model.dry(), 1.0f);
                EXPECT_EQ (model.wet(), 0.0f);

                model.setParameter (0, 1.0f);
                model.calcParameter (0);
                // Bypass 1 on a disengaged model starts a fade in, state 1.
                EXPECT_EQ (model.state(), 1);

                out = render (model, in, block, stereo);
                for (int i = 0; i < (int) in.size(); ++i)
                {
                    // The dry gain now falls from 1 to 0 over the same length, so past that point
                    // the output is the circuit's silent wet signal.
                    const float gain = 1.0f - (float) std::min (i, length) / (float) length;
                    ASSERT_EQ (out[(size_t) i], gain * in[(size_t) i]) << "fade in, sample " << i;
                }
                EXPECT_EQ (model.state(), 2);
                EXPECT_EQ (model.wet(), 1.0f);
                EXPECT_EQ (model.dry(), 0.0f);
            }
}

// A fade reversed halfway resumes from the gains it has reached instead of jumping.
TEST (ModelFrame, ReversedFadeContinuesFromTheGainsReached)
{
    TestModel model (TestModel::Kind::silence);
    prepare (model, 44100.0f, 512);
    const auto in = noise (4000);

    model.setParameter (0, 0.0f);
    model.calcParameter (0);
    render (model, std::vector<float> (in.begin(), in.begin() + 1000), 512);
    // 1000 of the 2048 fade-out samples have run, so the dry gain is 1000/2048.
    EXPECT_EQ (model.dry(), 1000.0f / 2048.0f);

    model.setParameter (0, 1.0f);
    model.calcParameter (0);
    EXPECT_EQ (model.state(), 1);

    // Wet starts at 1048/2048 and reaches 1 after 1000 samples.
    const auto out = render (model, in, 512);
    for (int j = 0; j < (int) in.size(); ++j)
    {
        // The dry gain at sample j is (1000 - j)/2048, for example 750/2048 at j = 250, and 0 from
        // j = 1000 on.
        const float gain = (float) std::max (1000 - j, 0) / 2048.0f;
        ASSERT_EQ (out[(size_t) j], gain * in[(size_t) j]) << j;
    }
    EXPECT_EQ (model.state(), 2);
}

TEST (ModelFrame, EngageChangesStartAtMostOneFade)
{
    const auto in = noise (3000);

    // Off and on again before the calculation: nothing to fade.
    {
        TestModel model (TestModel::Kind::silence);
        prepare (model, 44100.0f, 512);
        model.setParameter (0, 0.0f);
        model.setParameter (0, 1.0f);
        model.calcParameter (0);
        // Only the value present at calculation counts; engaged to engaged is no change, so the
        // state stays 2 and the silence circuit gives zeros throughout.
        EXPECT_EQ (model.state(), 2);
        for (float s : render (model, in, 512))
            ASSERT_EQ (s, 0.0f);
    }

    // One change calculated twice mid-fade: the fade goes on, it does not restart.
    {
        TestModel model (TestModel::Kind::passThrough);
        prepare (model, 44100.0f, 512);
        model.setParameter (0, 0.0f);
        model.calcParameter (0);
        render (model, std::vector<float> (in.begin(), in.begin() + 100), 512);
        // Recalculating the same change must not restart the fade from gain 0.
        model.calcParameter (0);
        EXPECT_EQ (model.state(), 3);
        EXPECT_EQ (model.dry(), 100.0f / 2048.0f);

        // Past the end of the fade the output is the input, exactly, although
        // the circuit's wet signal is not silent.
        auto out = render (model, in, 512);
        EXPECT_EQ (model.state(), 0);
        // The fade had 100 of its 2048 samples behind it, so it ends at sample 1948 of this
        // render; checking from 2000 on leaves a margin past that end.
        for (size_t i = 2000; i < in.size(); ++i)
            ASSERT_EQ (out[i], in[i]) << i;
        // At sample 500 the fade is still partway, so the oversampled wet path shows in the
        // output.
        EXPECT_NE (out[500], in[500]);

        // Once finished, a further calculation of the same change does nothing.
        const int calls = model.circuitCalls;
        model.calcParameter (0);
        EXPECT_EQ (model.state(), 0);
        EXPECT_EQ (render (model, in, 512), in);
        // An unchanged circuitCalls shows that the circuit did not run at all in the finished,
        // disengaged state.
        EXPECT_EQ (model.circuitCalls, calls);
    }
}

TEST (ModelFrame, LevelRampIsLinearAndEndsExactlyOnTarget)
{
    for (const auto& rc : rateCases)
    {
        SCOPED_TRACE (rc.rate);
        const int length = rc.rampLength;
        TestModel model;
        prepare (model, rc.rate, 512);
        EXPECT_EQ (model.level(), 0.5f);

        model.setParameter (4, 1.0f);
        model.calcParameter (4);
        // The level moves from 0.5 to 1 over the rate's ramp length, so after half of it the level
        // is halfway, at 0.75. Blocks of 100 make the ramp's ends fall inside blocks.
        render (model, std::vector<float> ((size_t) length / 2), 100);
        // Thousands of single-precision steps drift a little; the end does not.
        EXPECT_NEAR (model.level(), 0.75f, 1e-4f);
        // One sample short of the full length, now through the stereo path, the level has not yet
        // reached the target.
        render (model, std::vector<float> ((size_t) length / 2 - 1), 100, true);
        EXPECT_LT (model.level(), 1.0f);
        render (model, std::vector<float> (1), 100);
        EXPECT_EQ (model.level(), 1.0f);

        // A new target mid-ramp restarts from the level reached.
        model.setParameter (4, 0.1f);
        model.calcParameter (4);
        render (model, std::vector<float> ((size_t) length / 4), 100);
        const float reached = model.level();
        // A quarter of the full length, heading from 1 towards 0.1, covers a quarter of the 0.9
        // distance: 1 - 0.225 = 0.775. Each new target therefore gets a full-length ramp that
        // starts from the level reached.
        EXPECT_NEAR (reached, 1.0f - 0.9f / 4.0f, 1e-4f);

        model.setParameter (4, 0.9f);
        model.calcParameter (4);
        render (model, std::vector<float> ((size_t) length / 2), 100);
        // Half the length again covers half the remaining distance: from 0.775 towards 0.9 that
        // gives 0.8375.
        EXPECT_NEAR (model.level(), reached + (0.9f - reached) / 2.0f, 1e-4f);
        render (model, std::vector<float> ((size_t) length / 2), 100);
        EXPECT_EQ (model.level(), 0.9f);
        render (model, std::vector<float> (1000), 100);
        // Once on target the level holds it exactly, with no overshoot from accumulated steps.
        EXPECT_EQ (model.level(), 0.9f);
    }
}

// Detector-kind model with the left channel a 1 kHz sine of amplitude 0.5 and the right channel
// silent, so the raw right control stays at 1 and the raw left one is larger wherever the sine is
// non-zero.
TEST (ModelFrame, StereoLinkGivesBothChannelsTheSmallerControlFromTheNextBlock)
{
    const auto left = sine (64, 1000.0, 44100.0, 0.5);
    const std::vector<float> silence (64);

    auto run = [&] (TestModel& model, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            auto l = left, r = silence;
            model.process (l.data(), r.data(), 64);
        }
    };

    {
        TestModel model (TestModel::Kind::detector);
        prepare (model, 44100.0f, 64, 1.0f, 1.0f);
        run (model, 4);
        // Four blocks of 64 samples, at two sub-samples per sample.
        ASSERT_EQ (model.trace.size(), 4u * 128u);
        int differing = 0;
        for (const auto& c : model.trace)
        {
            differing += c.rawLeft > c.rawRight;
            // Linked from preparation on, both controls become the smaller raw one at every
            // sub-sample.
            ASSERT_EQ (c.left, std::min (c.rawLeft, c.rawRight));
            ASSERT_EQ (c.right, c.left);
        }
        EXPECT_GT (differing, 200); // the rule had something to do
    }

    {
        // Unlinked at first; the link is switched on at sub-sample 10 of the
        // first block, from inside the block, and must wait for the next one.
        TestModel model (TestModel::Kind::detector);
        prepare (model, 44100.0f, 64, 1.0f, 0.0f);
        model.linkOnAtSubSample = 10;
        run (model, 2);
        // Two blocks of 128 entries each.
        ASSERT_EQ (model.trace.size(), 256u);
        int differing = 0;
        // Entries 0 to 127 are the first block; every one must keep its raw controls, including
        // the 117 recorded after the switch.
        for (size_t k = 0; k < 128; ++k)
        {
            const auto& c = model.trace[k];
            differing += c.left != c.right;
            ASSERT_EQ (c.left, c.rawLeft) << k;
            ASSERT_EQ (c.right, c.rawRight) << k;
        }
        // More than 100 unequal pairs show that the check above had differing controls to compare.
        EXPECT_GT (differing, 100);
        for (size_t k = 128; k < 256; ++k)
        {
            const auto& c = model.trace[k];
            ASSERT_EQ (c.left, std::min (c.rawLeft, c.rawRight)) << k;
            ASSERT_EQ (c.right, c.left) << k;
        }
    }
}

TEST (ModelFrame, OversamplingPairReproducesSinesBelowPointFourOfTheRate)
{
    // 4410-sample windows hold whole periods of every test frequency.
    const double rate = 44100.0;
    // 17600 Hz is just under 0.4 × 44100 = 17640 Hz, the top of the range the test name claims.
    for (double freq : {20.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 17600.0})
        for (bool stereo : {false, true})
        {
            SCOPED_TRACE (testing::Message() << freq << " Hz" << (stereo ? " stereo" : " mono"));
            TestModel model;
            // The level is 1 here, and the test expects unity gain end to end.
            prepare (model, (float) rate, 512, 1.0f, 0.0f, 1.0f);

            const auto out = render (model, sine (44100, freq, rate, 0.5), 512, stereo);
            double sum = 0.0;
            // The last 4410 samples (0.1 s) leave out the start of the render.
            for (size_t i = out.size() - 4410; i < out.size(); ++i)
                sum += (double) out[i] * out[i];

            // A sine of amplitude A has a mean square of A²/2, so A = sqrt(2 × sum / 4410); its
            // error against 0.5 must stay within 0.1 dB.
            const double amplitude = std::sqrt (2.0 * sum / 4410.0);
            EXPECT_NEAR (20.0 * std::log10 (amplitude / 0.5), 0.0, 0.1);
        }

    // Silence in, exact zeros out, and DC passes at unity.
    TestModel model;
    prepare (model, (float) rate, 512, 1.0f, 0.0f, 1.0f);
    for (float s : render (model, std::vector<float> (2000), 512))
        ASSERT_EQ (s, 0.0f);
    // 20000 samples of a constant 0.25; the last one must come out within 1e-6 of it.
    const auto dc = render (model, std::vector<float> (20000, 0.25f), 512);
    EXPECT_NEAR (dc.back(), 0.25f, 1e-6f);
}

TEST (ModelFrame, LongerBlockThanExpectedGrowsTheBuffersAndIsProcessedWhole)
{
    const auto in = noise (3000);

    for (bool stereo : {false, true})
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        TestModel big, reference;
        for (TestModel* m : {&big, &reference})
        {
            prepare (*m, 44100.0f, 64);
            m->setParameter (0, 0.0f); // fade out, so the dry buffers are used
            m->calcParameter (0);
        }

        // One 3000-sample call against an expected frame of 64, compared bit for bit with the same
        // input rendered in 64-sample blocks.
        const auto bigOut = render (big, in, 3000, stereo);
        const auto referenceOut = render (reference, in, 64, stereo);
        // The expected frame grows to the largest block seen, while the reference that only saw
        // 64-sample blocks keeps 64.
        EXPECT_EQ (big.getExpectedSampleFrame(), 3000);
        EXPECT_EQ (reference.getExpectedSampleFrame(), 64);
        EXPECT_EQ (bigOut, referenceOut);
    }
}

TEST (ModelFrame, OutOfRangeParameterIndicesAreIgnored)
{
    TestModel model, reference;
    prepare (model, 44100.0f, 256);
    prepare (reference, 44100.0f, 256);

    // Both sides of the valid range 0..4, including the extremes of int.
    for (int bad : {-1, 5, 7, INT_MIN, INT_MAX})
    {
        EXPECT_STREQ (model.getParameterName (bad), "");
        EXPECT_EQ (model.getDefaultParameter (bad), 0.0f);
        model.setParameter (bad, 0.0f);
        model.calcParameter (bad);
    }

    const float defaults[] = {1.0f, 0.0f, 0.2f, 0.2f, 0.5f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (model.getParameter (i), defaults[i]) << i;

    const auto in = noise (1000);
    // The bad indices must leave both behaviour and state untouched, so the output matches a model
    // that never saw them.
    EXPECT_EQ (render (model, in, 256, true), render (reference, in, 256, true));
    EXPECT_EQ (model.state(), 2);
}

TEST (ModelFrame, NonFiniteInputPoisonsOneBlockOnly)
{
    const auto clean = noise (512, 3);

    for (float bad : {NAN, INFINITY, -INFINITY})
        for (bool stereo : {false, true})
        {
            SCOPED_TRACE (testing::Message() << bad << (stereo ? " stereo" : " mono"));
            TestModel model, fresh;
            prepare (model, 44100.0f, 512);
            prepare (fresh, 44100.0f, 512);

            auto poisoned = noise (512, 4);
            // One non-finite sample in the middle of a 512-sample block; the test expects no trace
            // of it in any later block.
            poisoned[100] = bad;
            render (model, poisoned, 512, stereo);

            // The next block is clean, and exactly what a restarted model gives.
            EXPECT_EQ (render (model, clean, 512, stereo), render (fresh, clean, 512, stereo));
        }
}
