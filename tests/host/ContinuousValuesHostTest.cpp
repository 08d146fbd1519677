#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A host may send any number for a continuous parameter: through automation
// (the VST3 processing call's parameter changes and the controller's value),
// a state or a preset. A value outside 0..1 is held to it, and NaN or Inf
// changes nothing, so that what plays, what the host shows and what a saved
// project restores agree.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::String textOf (float value)
{
    return juce::String (value * 10.0f, 2);
}
} // namespace

TEST (ContinuousValuesInVst3Host, OutOfRangeValuesAreHeldToTheRangeAndNonFiniteOnesChangeNothing)
{
    constexpr float before = 0.3f;
    const float infinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float set, kept;
    } rows[] = {
        {"compressor", -1.0f, 0.0f},
        {"compressor", 2.0f, 1.0f},
        {"compressor", infinity, before},
        {"compressor", -infinity, before},
        {"compressor", std::numeric_limits<float>::quiet_NaN(), before},
        {"release", -0.5f, 0.0f},
        {"level", 1.0e30f, 1.0f},
        {"level", std::numeric_limits<float>::quiet_NaN(), before},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.name) + " set to " + juce::String (row.set));
        auto plugin = HostFixture::loadPrepared (HostFixture::loadVst3, sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        auto* parameter = HostFixture::findParameter (*plugin, row.name);
        ASSERT_NE (parameter, nullptr);

        parameter->setValueNotifyingHost (before);
        HostFixture::deliverChanges (*plugin, blockSize);
        // Reaches the controller at once and the processor with the next block.
        parameter->setValueNotifyingHost (row.set);
        HostFixture::deliverChanges (*plugin, blockSize);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);

        // What the host shows...
        EXPECT_EQ (parameter->getValue(), row.kept);
        EXPECT_EQ (parameter->getCurrentValueAsText(), textOf (row.kept));

        // ...is what the project saves, and what plays after reopening it.
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        auto reopened = HostFixture::loadPrepared (HostFixture::loadVst3, sampleRate, blockSize);
        ASSERT_NE (reopened, nullptr);
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        HostFixture::deliverChanges (*reopened, blockSize);
        EXPECT_NEAR (HostFixture::findParameter (*reopened, row.name)->getValue(), row.kept, 0.5e-5f);

        plugin->releaseResources();
        reopened->releaseResources();
    }
}
