#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Hosts and validators send blocks longer than the maximum they prepared the
// plug-in for. Such a block must sound exactly as if the host had kept to the
// maximum: the same input, cut into blocks no longer than the prepared size,
// has to give the same output, bit for bit. A wrapper that writes past its own
// buffers shows up here as different (or non-finite) output, or as a crash.

namespace
{
struct OversizedCase
{
    const char* format;
    HostFixture::Loader load;
    double rate;
    int preparedSize;
    int hostBlockSize;
};

void PrintTo (const OversizedCase& c, std::ostream* os)
{
    *os << c.format << " " << c.rate << " Hz, prepared " << c.preparedSize << ", blocks of " << c.hostBlockSize;
}

std::vector<OversizedCase> oversizedCases()
{
    std::vector<OversizedCase> cases;

    for (const auto& [format, load] : HostFixture::formats)
        for (double rate : {44100.0, 96000.0, 192000.0})
            for (int hostBlockSize : {513, 1024, 4096})
                cases.push_back ({format, load, rate, 512, hostBlockSize});

    // A small prepared size, so that one block is cut into many pieces.
    cases.push_back ({"VST3", HostFixture::loadVst3, 48000.0, 32, 1000});
    cases.push_back ({"LV2", HostFixture::loadLv2, 48000.0, 32, 1000});
    return cases;
}

/** A plug-in instance prepared as a host would, driven hard enough that the
    compressor works (a lightly compressed signal would hide little faults). */
std::unique_ptr<juce::AudioPluginInstance> prepared (const OversizedCase& c)
{
    auto plugin = HostFixture::loadPrepared (c.load, c.rate, c.preparedSize);

    if (plugin != nullptr)
    {
        HostFixture::findParameter (*plugin, "compressor")->setValueNotifyingHost (0.9f);
        HostFixture::findParameter (*plugin, "level")->setValueNotifyingHost (0.8f);
    }

    return plugin;
}

/** Bursts of a tone with noise, so that the compressor attacks and releases
    within and across blocks. */
juce::AudioBuffer<float> testSignal (int numSamples, double rate)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    juce::Random noise (4812);
    const int burst = (int) (0.02 * rate);

    for (int i = 0; i < numSamples; ++i)
    {
        const float envelope = (i / burst) % 3 == 0 ? 0.05f : 0.9f;
        const float tone = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate);
        signal.setSample (0, i, envelope * (0.8f * tone + 0.2f * (noise.nextFloat() * 2.0f - 1.0f)));
        signal.setSample (1, i, envelope * (0.6f * tone + 0.4f * (noise.nextFloat() * 2.0f - 1.0f)));
    }

    return signal;
}

/** Processes `signal` in place, handing it to the plug-in in blocks of
    `hostBlockSize`, each of which is passed on in pieces of at most
    `pieceSize` samples (no cutting when both are equal). A parameter moves
    between two host blocks, as automation would. */
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& signal, int hostBlockSize, int pieceSize)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> piece (2, pieceSize);
    auto* compressor = HostFixture::findParameter (plugin, "compressor");
    int blockIndex = 0;

    for (int block = 0; block < signal.getNumSamples(); block += hostBlockSize, ++blockIndex)
    {
        if (blockIndex == 2)
            compressor->setValueNotifyingHost (0.4f);

        const int blockEnd = juce::jmin (block + hostBlockSize, signal.getNumSamples());

        for (int start = block; start < blockEnd; start += pieceSize)
        {
            const int n = juce::jmin (pieceSize, blockEnd - start);
            piece.setSize (2, n, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                piece.copyFrom (ch, 0, signal, ch, start, n);

            plugin.processBlock (piece, midi);

            for (int ch = 0; ch < 2; ++ch)
                signal.copyFrom (ch, start, piece, ch, 0, n);
        }
    }
}

class BlocksBeyondPreparedSize : public ::testing::TestWithParam<OversizedCase>
{
};
} // namespace

TEST_P (BlocksBeyondPreparedSize, SoundExactlyLikePreparedSizeBlocks)
{
    const auto& c = GetParam();
    auto reference = prepared (c);
    auto subject = prepared (c);
    ASSERT_TRUE (reference != nullptr && subject != nullptr);

    const int numSamples = 5 * c.hostBlockSize + c.hostBlockSize / 3;
    auto expected = testSignal (numSamples, c.rate);
    auto actual = expected;

    render (*reference, expected, c.hostBlockSize, c.preparedSize);
    render (*subject, actual, c.hostBlockSize, c.hostBlockSize);

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = actual.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (x)) << "channel " << ch << ", sample " << i;
            ASSERT_EQ (x, expected.getSample (ch, i)) << "channel " << ch << ", sample " << i
                                                      << " (block " << i / c.hostBlockSize << ", offset " << i % c.hostBlockSize << ")";
            peak = std::max (peak, std::abs (x));
        }

    EXPECT_GT (peak, 1.0e-3f) << "silent output proves nothing";

    reference->releaseResources();
    subject->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Hosted, BlocksBeyondPreparedSize, ::testing::ValuesIn (oversizedCases()), [] (const auto& info)
                          {
                              const auto& c = info.param;
                              return std::string (c.format) + "_" + std::to_string ((int) c.rate) + "Hz_prepared"
                                   + std::to_string (c.preparedSize) + "_blocks" + std::to_string (c.hostBlockSize); });
