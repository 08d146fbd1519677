#include "HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The built plug-in in the framework's host, rendering as fast as the machine
// allows, with the host telling it that it renders offline (VST3 process mode,
// LV2 free-wheeling port) or not: the compressor type set before the first
// block plays from that block, and a type switch lands on the same sample in
// every render, whatever the host says.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int numBlocks = 550;
constexpr int switchBlock = 500; // sample 240000

struct Render
{
    bool offline;
    float typeAtStart;
    float typeAtSwitch = -1.0f; // none
};

/** The left output channel of a stereo tone through a fresh instance. */
std::vector<float> render (HostFixture::Loader load, const Render& how)
{
    juce::String error;
    auto plugin = load (sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};

    plugin->enableAllBuses();
    plugin->setNonRealtime (how.offline);
    plugin->prepareToPlay (sampleRate, blockSize);

    auto* type = HostFixture::findParameter (*plugin, "compressorType");
    auto* compressor = HostFixture::findParameter (*plugin, "compressor");
    EXPECT_TRUE (type != nullptr && compressor != nullptr);
    if (type == nullptr || compressor == nullptr)
        return {};

    // As a host that restores its values when it starts a render: set before
    // the first block.
    compressor->setValue (0.8f);
    type->setValue (how.typeAtStart);

    std::vector<float> out;
    out.reserve ((size_t) (numBlocks * blockSize));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        if (b == switchBlock && how.typeAtSwitch >= 0.0f)
            type->setValue (how.typeAtSwitch);

        for (int i = 0; i < blockSize; ++i)
        {
            const double t = (double) (b * blockSize + i) / sampleRate;
            const float x = 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        plugin->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    plugin->releaseResources();
    return out;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t count)
{
    float largest = 0.0f;
    for (size_t i = 0; i < count && i < a.size() && i < b.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return (int) i;
    return -1;
}

bool identical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

class OfflineRenderInHost : public ::testing::TestWithParam<HostFixture::Format>
{
};
} // namespace

TEST_P (OfflineRenderInHost, TheTypeSetBeforeTheFirstBlockPlaysFromIt)
{
    const auto load = GetParam().load;

    for (const bool offline : {true, false})
    {
        SCOPED_TRACE (offline ? "told offline" : "not told offline");
        const auto vca = render (load, {offline, 0.0f});
        ASSERT_EQ (vca.size(), (size_t) (numBlocks * blockSize));

        // The models differ by far more than this from the first samples on;
        // a render that still plays the VCA model matches it exactly.
        for (const float type : {0.5f, 1.0f})
        {
            const auto other = render (load, {offline, type});
            EXPECT_GT (largestDifference (vca, other, blockSize), 0.05f) << "type " << type << ": the first block";
            EXPECT_GT (largestDifference (vca, other, (size_t) (0.05 * sampleRate)), 0.05f) << "type " << type;
        }
    }
}

TEST_P (OfflineRenderInHost, ATypeSwitchLandsOnTheSameSampleInEveryRender)
{
    const auto load = GetParam().load;
    const auto vca = render (load, {true, 0.0f});
    const auto reference = render (load, {true, 0.0f, 0.5f});
    ASSERT_EQ (reference.size(), vca.size());

    // It lands within 0.2 s of the block that set it.
    const int lands = firstDifference (vca, reference);
    const int setAt = switchBlock * blockSize;
    EXPECT_GE (lands, setAt);
    EXPECT_LE (lands, setAt + (int) (0.2 * sampleRate));

    // Three more renders of each kind: bit for bit the same audio, whether
    // the host says it renders offline or not.
    for (const bool offline : {true, false})
    {
        for (int run = 0; run < 3; ++run)
        {
            const auto again = render (load, {offline, 0.0f, 0.5f});
            EXPECT_TRUE (identical (again, reference)) << (offline ? "told offline" : "not told offline") << ", render " << run
                                                       << ": lands at " << firstDifference (vca, again) << ", not " << lands;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, OfflineRenderInHost, ::testing::ValuesIn (HostFixture::formats), [] (const auto& info)
                          { return std::string (info.param.name); });
