#include "AllocationCounter.h"
#include "AudioTestKit.h"

#include <gtest/gtest.h>

#include <new>

#include <limits>
#include <string>

using namespace AudioTestKit;

namespace
{
Settings heavySettings (bool link = false)
{
    Settings s;
    s.compressor = 0.8f;
    s.release = 0.3f;
    s.level = 0.8f;
    s.link = link;
    return s;
}

std::unique_ptr<LumidorRM4812AudioProcessor> makeProcessor (int type, int numIn = 2, int numOut = 2, const Settings& s = heavySettings())
{
    auto p = std::make_unique<LumidorRM4812AudioProcessor>();
    setChannels (*p, numIn, numOut);
    setHostParameters (*p, type, s);
    return p;
}

/** Index of the first sample at which two renders differ, or -1. */
int firstDifference (const StereoSignal& a, const StereoSignal& b)
{
    for (int i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a.left[(size_t) i] != b.left[(size_t) i] || a.right[(size_t) i] != b.right[(size_t) i])
            return i;
    return a.size() == b.size() ? -1 : std::min (a.size(), b.size());
}

/** Largest absolute difference between two renders of equal length. */
float maxDifference (const StereoSignal& a, const StereoSignal& b)
{
    float d = 0.0f;
    for (int i = 0; i < std::min (a.size(), b.size()); ++i)
        d = std::max ({d, std::abs (a.left[(size_t) i] - b.left[(size_t) i]), std::abs (a.right[(size_t) i] - b.right[(size_t) i])});
    return d;
}

StereoSignal music (double rate, int n, uint32_t seed = 3)
{
    return tremoloPinkNoise (rate, n, -1.0f, seed);
}
} // namespace

//==============================================================================
// The models keep their state per sample, so how the host cuts the stream into
// blocks must not change a single bit of the output: not while the level ramp
// runs, not while the on/off ramp fades, in any channel layout.
TEST (ProcessorRender, RandomBlockSplitsEqualOneBlock)
{
    struct Layout
    {
        int in, out;
    };
    const Layout layouts[] = {{2, 2}, {1, 1}};

    struct Scenario
    {
        const char* name;
        std::function<void (LumidorRM4812AudioProcessor&)> afterPrepare;
    };
    const Scenario scenarios[] = {
        {"steady", [] (auto&) {}},
        {"level ramp", [] (auto& p)
         { p.setParameter (HostParameter::level, 0.95f); }},
        {"switching off", [] (auto& p)
         { p.setParameter (HostParameter::onBypass, 0.0f); }},
        {"link and release change", [] (auto& p)
         { p.setParameter (HostParameter::linkOn, 1.0f); p.setParameter (HostParameter::release, 0.9f); }},
    };

    constexpr double rate = 44100.0;
    constexpr int length = 22050;
    const auto input = music (rate, length);

    for (int type = 0; type < numTypes; ++type)
        for (const auto& layout : layouts)
            for (const auto& scenario : scenarios)
            {
                SCOPED_TRACE (std::string (typeName (type)) + ", " + std::to_string (layout.in) + " in "
                              + std::to_string (layout.out) + " out, " + scenario.name);

                auto whole = makeProcessor (type, layout.in, layout.out);
                whole->prepareToPlay (rate, length);
                scenario.afterPrepare (*whole);
                auto expected = input;
                renderProcessor (*whole, expected, length);

                auto split = makeProcessor (type, layout.in, layout.out);
                split->prepareToPlay (rate, length);
                scenario.afterPrepare (*split);
                auto actual = input;
                WhiteNoise sizes ((uint32_t) (type * 10 + layout.in));
                renderProcessor (*split, actual, [&sizes] (int)
                                 { return sizes.nextInt (1, 1500); });

                EXPECT_EQ (firstDifference (expected, actual), -1);
            }
}

//==============================================================================
// Whatever a host feeds in, nothing but clean audio may come out, and one block
// of silence later the circuits must be clean again (not stuck on a NaN).
TEST (ProcessorRender, HostileInputGivesCleanOutputAndRecovers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Hostile
    {
        const char* name;
        std::function<float (int i, int ch)> sample;
        bool link;
    };
    const Hostile cases[] = {
        {"NaN", [=] (int, int)
         { return nan; },
         false},
        {"+Inf", [=] (int, int)
         { return inf; },
         false},
        {"-Inf", [=] (int, int)
         { return -inf; },
         true},
        {"NaN in the left channel only, linked", [=] (int i, int ch)
         { return ch == 0 && i % 97 == 3 ? nan : 0.3f; },
         true},
        {"Inf among music", [=] (int i, int)
         { return i == 700 ? inf : 0.5f * std::sin (0.01f * (float) i); },
         false},
        {"subnormal 1e-39", [] (int, int)
         { return 1.0e-39f; },
         false},
        {"full-scale DC", [] (int, int)
         { return 1.0f; },
         true},
        {"+12 dBFS square", [] (int i, int)
         { return (i / 40) % 2 == 0 ? 3.98f : -3.98f; },
         false},
    };

    constexpr double rate = 48000.0;
    constexpr int block = 512;

    for (int type = 0; type < numTypes; ++type)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (typeName (type)) + ", " + c.name);
            auto p = makeProcessor (type, 2, 2, heavySettings (c.link));
            p->prepareToPlay (rate, block);

            // Music first, so that the circuits hold state when the junk arrives.
            auto before = music (rate, 8 * block);
            renderProcessor (*p, before, block);

            StereoSignal junk = silence (8 * block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < junk.size(); ++i)
                    junk.channel (ch)[i] = c.sample (i, ch);
            renderProcessor (*p, junk, block);

            SampleCensus duringJunk;
            duringJunk.add (junk);
            EXPECT_TRUE (duringJunk.clean()) << "while the input is hostile: " << duringJunk;

            // The first silent block may still carry the circuits' decay; from
            // the second one on everything must be clean, and after half a
            // second of silence the output must have died away.
            auto firstSilentBlock = silence (block);
            renderProcessor (*p, firstSilentBlock, block);
            SampleCensus afterOneBlock;
            afterOneBlock.add (firstSilentBlock);
            EXPECT_EQ (afterOneBlock.nans + afterOneBlock.infs, 0) << afterOneBlock;

            auto rest = silence ((int) rate / 2);
            renderProcessor (*p, rest, block);
            SampleCensus afterSilence;
            afterSilence.add (rest);
            EXPECT_TRUE (afterSilence.clean()) << "after one block of silence: " << afterSilence;

            auto last = silence (block);
            renderProcessor (*p, last, block);
            SampleCensus tail;
            tail.add (last);
            EXPECT_LT (tail.peak, 1.0e-3f) << "still sounding after half a second of silence";

            // And it compresses music again.
            auto after = music (rate, 8 * block, 9);
            renderProcessor (*p, after, block);
            SampleCensus musicAgain;
            musicAgain.add (after);
            EXPECT_TRUE (musicAgain.clean()) << musicAgain;
            EXPECT_GT (musicAgain.peak, 1.0e-3f);
        }
}

// The slowest decays: loud input into a quiet output level, then silence for
// a long time. Tails must reach zero without passing through subnormals.
TEST (ProcessorRender, QuietTailsNeverTurnSubnormal)
{
    for (int type = 0; type < numTypes; ++type)
        for (float level : {0.001f, 0.05f})
            for (double rate : {44100.0, 192000.0})
            {
                SCOPED_TRACE (std::string (typeName (type)) + ", level " + std::to_string (level) + ", "
                              + std::to_string ((int) rate) + " Hz");
                Settings s = heavySettings (true);
                s.release = 1.0f;
                s.level = level;
                auto p = makeProcessor (type, 2, 2, s);
                p->prepareToPlay (rate, 256);

                auto io = music (rate, (int) (rate / 2));
                auto tail = silence ((int) (rate * 3));
                io.left.insert (io.left.end(), tail.left.begin(), tail.left.end());
                io.right.insert (io.right.end(), tail.right.begin(), tail.right.end());
                renderProcessor (*p, io, 256);

                SampleCensus census;
                census.add (io);
                EXPECT_TRUE (census.clean()) << census;
            }
}

//==============================================================================
// Hosts call prepareToPlay and releaseResources in every order; none of them
// may crash, and whenever the processor has been prepared last it must sound
// like a fresh instance prepared once.
TEST (ProcessorLifecycle, OrderingsOfPrepareReleaseAndProcess)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto input = music (96000.0, 9600);

    for (int type = 0; type < numTypes; ++type)
    {
        SCOPED_TRACE (typeName (type));

        // Every preparation warms the VCA model up from the rest state its
        // previous preparation saved (a fresh model starts from fixed initial
        // values), so a VCA prepared more than once starts from a slightly
        // different rest state, up to -40 dB off after a rate change. The
        // difference must die away within a few milliseconds. The other
        // models must be bit-exact.
        auto expectSoundsFresh = [type] (const StereoSignal& out, const StereoSignal& fresh)
        {
            if (type == 0)
            {
                const int half = out.size() / 2;
                StereoSignal outTail, freshTail;
                outTail.left.assign (out.left.begin() + half, out.left.end());
                outTail.right.assign (out.right.begin() + half, out.right.end());
                freshTail.left.assign (fresh.left.begin() + half, fresh.left.end());
                freshTail.right.assign (fresh.right.begin() + half, fresh.right.end());
                EXPECT_LT (maxDifference (out, fresh), 0.05f);
                EXPECT_LT (maxDifference (outTail, freshTail), 1.0e-5f) << "the difference must die away";
            }
            else
                EXPECT_EQ (firstDifference (out, fresh), -1);
        };

        auto reference = [&] (double r, int preparedBlock)
        {
            auto p = makeProcessor (type);
            p->prepareToPlay (r, preparedBlock);
            auto out = input;
            renderProcessor (*p, out, block);
            return out;
        };

        {
            SCOPED_TRACE ("process before prepare");
            auto p = makeProcessor (type);
            auto out = input;
            renderProcessor (*p, out, block);
            EXPECT_EQ (firstDifference (out, input), -1) << "an unprepared processor must leave the audio untouched";
        }
        {
            SCOPED_TRACE ("release before prepare, twice");
            auto p = makeProcessor (type);
            p->releaseResources();
            p->releaseResources();
            p->prepareToPlay (rate, block);
            auto out = input;
            renderProcessor (*p, out, block);
            EXPECT_EQ (firstDifference (out, reference (rate, block)), -1);
        }
        {
            SCOPED_TRACE ("process after release");
            auto p = makeProcessor (type);
            p->prepareToPlay (rate, block);
            auto warm = music (rate, 4 * block, 11);
            renderProcessor (*p, warm, block);
            p->releaseResources();
            auto out = input;
            renderProcessor (*p, out, block);
            EXPECT_EQ (firstDifference (out, input), -1) << "a released processor must leave the audio untouched";

            p->prepareToPlay (rate, block);
            out = input;
            renderProcessor (*p, out, block);
            SCOPED_TRACE ("prepared again after release");
            expectSoundsFresh (out, reference (rate, block));
        }
        {
            SCOPED_TRACE ("rate and block size change without release");
            auto p = makeProcessor (type);
            p->prepareToPlay (44100.0, 64);
            auto warm = music (44100.0, 4000, 11);
            renderProcessor (*p, warm, 64);
            p->prepareToPlay (96000.0, block);
            auto out = input;
            renderProcessor (*p, out, block);
            expectSoundsFresh (out, reference (96000.0, block));
        }
        {
            SCOPED_TRACE ("double prepare");
            auto p = makeProcessor (type);
            p->prepareToPlay (rate, block);
            p->prepareToPlay (rate, block);
            auto out = input;
            renderProcessor (*p, out, block);
            expectSoundsFresh (out, reference (rate, block));
        }
        {
            SCOPED_TRACE ("zero-length blocks between blocks");
            auto p = makeProcessor (type);
            p->prepareToPlay (rate, block);
            auto out = input;
            juce::MidiBuffer midi;
            renderProcessor (*p, out, [&] (int)
                             {
                                 // An empty buffer before every block.
                                 juce::AudioBuffer<float> empty (2, 0);
                                 p->processBlock (empty, midi);
                                 return block; });
            EXPECT_EQ (firstDifference (out, reference (rate, block)), -1);
        }
        {
            SCOPED_TRACE ("prepared for zero samples per block");
            auto p = makeProcessor (type);
            p->prepareToPlay (rate, 0);
            auto out = input;
            renderProcessor (*p, out, block);
            SampleCensus census;
            census.add (out);
            EXPECT_TRUE (census.clean()) << census;
            EXPECT_EQ (firstDifference (out, reference (rate, block)), -1);
        }
        {
            SCOPED_TRACE ("one block longer than prepared and than the work buffers");
            auto p = makeProcessor (type);
            p->prepareToPlay (rate, 64);
            auto out = music (rate, 20000, 13);
            auto expected = out;
            renderProcessor (*p, out, 20000);

            auto q = makeProcessor (type);
            q->prepareToPlay (rate, 20000);
            renderProcessor (*q, expected, 20000);
            EXPECT_EQ (firstDifference (out, expected), -1);
        }
    }
}

// A host may ask for more than memory holds. A preparation whose allocation
// throws (the wrappers turn that into the host's failure value) must leave the
// processor safe to call, the audio passing untouched, until a later one
// succeeds and sounds like a fresh instance.
TEST (ProcessorLifecycle, AFailedPreparationLeavesTheAudioUntouchedUntilOneSucceeds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto input = music (rate, 9600);

    // The FET and Opto models start bit-exact from a fresh preparation.
    for (int type : {1, 2})
    {
        SCOPED_TRACE (typeName (type));
        auto p = makeProcessor (type);
        p->prepareToPlay (rate, block);
        auto warm = music (rate, 4 * block, 11);
        renderProcessor (*p, warm, block);

        bool threw = false;
        {
            AllocationFailure failure;
            try
            {
                p->prepareToPlay (rate, 4 * block);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
        }
        ASSERT_TRUE (threw) << "the preparation did not allocate";

        auto out = input;
        renderProcessor (*p, out, block);
        EXPECT_EQ (firstDifference (out, input), -1) << "after a failed preparation the audio must pass untouched";

        p->prepareToPlay (rate, block);
        out = input;
        renderProcessor (*p, out, block);
        auto fresh = makeProcessor (type);
        fresh->prepareToPlay (rate, block);
        auto expected = input;
        renderProcessor (*fresh, expected, block);
        EXPECT_EQ (firstDifference (out, expected), -1) << "prepared again, it must sound like a fresh instance";
    }
}
