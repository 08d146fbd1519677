/*
 * Runs the built VST3 and LV2 bundles through the framework's hosting classes once for each
 * compressor type, six cases in all. Each test loads an instance, enables all buses and prepares
 * it, sets parameters, and renders one silent block and runs the message loop so the changes reach
 * both the processor and the controller before anything is measured. renderBlocks fills a stereo
 * buffer from a sample function block by block, processes it and tallies the output in a Census.
 * The checks are no NaN, Inf or subnormal output, a bounded and non-zero peak, and audibly
 * different types.
 */
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The built bundles under the framework's hosting classes, as a host drives
// them: rates and block sizes, each compressor type, hostile input. The wrappers
// sit between the host and the processor here, so this catches what they add
// (parameter delivery, buffer handling) on top of the processor's own tests.

namespace
{
// `type` is both the index into typeNames and the source of the compressorType value, 0.5 * type:
// 0 gives 0.0, 1 gives 0.5, 2 gives 1.0.
struct SweepCase
{
    const char* format;
    HostFixture::Loader load;
    int type;
};

// Ordered by type index; PrintTo and the instantiated test names read it.
const char* const typeNames[] = {"VCA", "FET", "Opto"};

void PrintTo (const SweepCase& c, std::ostream* os)
{
    *os << c.format << " " << typeNames[c.type];
}

// The type is the outer loop, so the order is VST3 VCA, LV2 VCA, VST3 FET, and so on.
std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    for (int type = 0; type < 3; ++type)
    {
        cases.push_back ({"VST3", HostFixture::loadVst3, type});
        cases.push_back ({"LV2", HostFixture::loadLv2, type});
    }
    return cases;
}

// Each output sample lands in exactly one bucket: non-finite, subnormal, or the peak. Zeros go to
// the peak branch, where they add nothing.
struct Census
{
    long nonFinite = 0, subnormal = 0;
    float peak = 0.0f;

    void add (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const float x = b.getSample (ch, i);
                if (! std::isfinite (x))
                    ++nonFinite;
                else if (std::fpclassify (x) == FP_SUBNORMAL)
                    ++subnormal;
                else
                    peak = std::max (peak, std::abs (x));
            }
    }
};

/** Renders `numSamples` of input made by `sample` in blocks of `blockSize`. */
template <typename Sample>
Census renderBlocks (juce::AudioPluginInstance& plugin, int numSamples, int blockSize, Sample&& sample)
{
    // Every block is a full `blockSize`, so the rendered length rounds up to a whole number of
    // blocks. For example, 0.3 s at 44100 Hz is 13230 samples, which in blocks of 4096 becomes
    // four blocks, 16384 samples, and `sample` is called beyond `numSamples`.
    Census census;
    // One buffer is reused; each block overwrites every sample, so the previous output never leaks
    // into the next input.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, sample (pos + i, ch));
        plugin.processBlock (block, midi);
        census.add (block);
    }
    return census;
}

class FormatAndType : public ::testing::TestWithParam<SweepCase>
{
};
} // namespace

TEST_P (FormatAndType, RatesAndBlockSizesStayClean)
{
    const auto& c = GetParam();
    juce::Random noise (3);

    // Twelve rate and block size pairs, each with a fresh instance, so no state carries between
    // them.
    for (double rate : {44100.0, 96000.0, 192000.0})
        for (int blockSize : {1, 7, 512, 4096})
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (blockSize));
            juce::String error;
            // Loads directly rather than through loadPrepared so that the load error text goes
            // into the assertion message.
            auto plugin = c.load (rate, blockSize, error);
            ASSERT_NE (plugin, nullptr) << error;

            auto* type = HostFixture::findParameter (*plugin, "compressorType");
            auto* compressor = HostFixture::findParameter (*plugin, "compressor");
            auto* level = HostFixture::findParameter (*plugin, "level");
            ASSERT_TRUE (type != nullptr && compressor != nullptr && level != nullptr);

            plugin->enableAllBuses();
            plugin->prepareToPlay (rate, blockSize);

            // Parameters reach the processor with the next block, the first
            // after the preparation, which plays the type they set.
            type->setValueNotifyingHost (0.5f * (float) c.type);
            compressor->setValueNotifyingHost (0.8f);
            level->setValueNotifyingHost (1.0f);
            renderBlocks (*plugin, blockSize, blockSize, [] (int, int)
                          { return 0.0f; });
            // Lets the controller side take the changes on the message thread.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (250);

            // The first 0.15 s is enveloped noise and the rest is silence, so the compressor's
            // release tail is rendered too. At 44100 Hz, `loud` is 6615 of 13230 samples, and the
            // envelope abs(sin(0.0002 * i)) has risen to about 0.97 by then.
            const int loud = (int) (0.15 * rate);
            auto census = renderBlocks (*plugin, (int) (0.3 * rate), blockSize, [&] (int i, int)
                                        {
                                            if (i >= loud)
                                                return 0.0f;
                                            // `noise` is seeded and shared by both channels, so
                                            // the input repeats from run to run but differs
                                            // between channels.
                                            return 0.9f * (noise.nextFloat() * 2.0f - 1.0f) * (float) std::abs (std::sin (0.0002 * i)); });
            EXPECT_EQ (census.nonFinite, 0);
            // Also covers the silent tail, which must not decay into subnormals.
            EXPECT_EQ (census.subnormal, 0);
            // The upper bound catches runaway gain; the lower one shows signal got through at all.
            EXPECT_LE (census.peak, 16.0f);
            EXPECT_GT (census.peak, 0.0f);

            plugin->releaseResources();
        }
}

TEST_P (FormatAndType, HostileInputThroughTheWrapperComesOutClean)
{
    const auto& c = GetParam();
    juce::String error;
    auto plugin = c.load (48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    auto* type = HostFixture::findParameter (*plugin, "compressorType");
    ASSERT_NE (type, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 256);
    type->setValueNotifyingHost (0.5f * (float) c.type);
    renderBlocks (*plugin, 256, 256, [] (int, int)
                  { return 0.0f; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Every third sample is NaN on both channels. Otherwise the left channel is +Inf and the right
    // is 1e-39, which lies below the smallest normal float.
    const auto hostile = renderBlocks (*plugin, 2048, 256, [&] (int i, int ch)
                                       { return i % 3 == 0 ? nan : (ch == 0 ? inf : 1.0e-39f); });
    EXPECT_EQ (hostile.nonFinite, 0);
    EXPECT_EQ (hostile.subnormal, 0);

    renderBlocks (*plugin, 256, 256, [] (int, int)
                  { return 0.0f; });
    // A non-zero peak here shows the plug-in recovered from the hostile input instead of staying
    // muted.
    const auto after = renderBlocks (*plugin, 4096, 256, [] (int i, int)
                                     { return 0.5f * (float) std::sin (0.03 * i); });
    EXPECT_EQ (after.nonFinite, 0);
    EXPECT_EQ (after.subnormal, 0);
    EXPECT_GT (after.peak, 1.0e-3f) << "silent after the hostile input";
    plugin->releaseResources();
}

// Names the instances, for example VST3_VCA.
INSTANTIATE_TEST_SUITE_P (Hosted, FormatAndType, ::testing::ValuesIn (sweepCases()), [] (const auto& info)
                          { return std::string (info.param.format) + "_" + typeNames[info.param.type]; });

// The sweep above is only as good as the type really reaching the processor
// through each wrapper: the three types must sound different.
TEST (HostedTypes, EachTypeSoundsDifferentThroughEachFormat)
{
    for (const auto& [format, load] : HostFixture::formats)
    {
        SCOPED_TRACE (format);
        std::vector<juce::AudioBuffer<float>> outputs;

        for (int type = 0; type < 3; ++type)
        {
            juce::String error;
            auto plugin = load (48000.0, 512, error);
            ASSERT_NE (plugin, nullptr) << error;
            plugin->enableAllBuses();
            plugin->prepareToPlay (48000.0, 512);
            // The LV2 host re-creates and restores the plug-in in prepareToPlay,
            // and the first block after a restore runs with the restored state.
            renderBlocks (*plugin, 512, 512, [] (int, int)
                          { return 0.0f; });
            // Set only after the first block, per the comment above, so the restore cannot
            // overwrite it.
            HostFixture::findParameter (*plugin, "compressorType")->setValueNotifyingHost (0.5f * (float) type);
            HostFixture::findParameter (*plugin, "compressor")->setValueNotifyingHost (0.8f);
            renderBlocks (*plugin, 512, 512, [] (int, int)
                          { return 0.0f; });
            juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
            // Past the model crossfade (2048 samples at 48 kHz).
            renderBlocks (*plugin, 4096, 512, [] (int, int)
                          { return 0.0f; });

            // Every type gets the same 0.7 sine on both channels, so any difference in the output
            // comes from the type.
            juce::AudioBuffer<float> out (2, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    out.setSample (ch, i, 0.7f * (float) std::sin (0.05 * i));
            juce::MidiBuffer midi;
            plugin->processBlock (out, midi);
            outputs.push_back (out);
            plugin->releaseResources();
        }

        // Three pairs are compared on channel 0 by their largest sample difference.
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
            {
                float difference = 0.0f;
                for (int i = 0; i < 512; ++i)
                    difference = std::max (difference, std::abs (outputs[(size_t) a].getSample (0, i) - outputs[(size_t) b].getSample (0, i)));
                EXPECT_GT (difference, 1.0e-3f) << typeNames[a] << " and " << typeNames[b] << " sound the same";
            }
    }
}
