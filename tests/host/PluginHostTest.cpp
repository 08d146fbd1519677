#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Loader = std::unique_ptr<juce::AudioPluginInstance> (*) (double, int, juce::String&);

struct FormatCase
{
    const char* name;
    Loader load;
};

void PrintTo (const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

const FormatCase formats[] = {
    { "VST3", HostFixture::loadVst3 },
    { "LV2", HostFixture::loadLv2 },
};

struct ExpectedParameter
{
    const char* name;
    float defaultValue;
    const char* defaultText;
};

const ExpectedParameter expectedParameters[] = {
    { "onBypass", 1.0f, "On" },
    { "compressorType", 0.0f, "VCA" },
    { "linkOn", 0.0f, "Off" },
    { "compressor", 0.2f, "2.00" },
    { "release", 0.5f, "5.00" },
    { "level", 0.5f, "5.00" },
};

class PluginInHost : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = GetParam().load (48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P (PluginInHost, ShowsItsIdentityAndParameters)
{
    EXPECT_EQ (plugin->getName(), "Lumidor RM4812");

    const auto& description = plugin->getPluginDescription();
    EXPECT_EQ (description.manufacturerName, "Talvor");
    EXPECT_FALSE (description.isInstrument);

    // Hosts may add their own bypass parameter and LV2 hosts list parameters in
    // no particular order, so ours are looked up by name.
    auto findParameter = [this] (const juce::String& name) -> juce::AudioProcessorParameter*
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (64) == name)
                return p;
        return nullptr;
    };

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.name);
        auto* parameter = findParameter (expected.name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultValue, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), expected.defaultValue, 1.0e-6f);

        // LV2 has no display-text callback; VST3 asks the plug-in.
        if (juce::String (GetParam().name) == "VST3")
            EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
    }
}

TEST_P (PluginInHost, ProcessesABlockOfAudio)
{
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));

    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
        plugin->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginInHost, ::testing::ValuesIn (formats), [] (const auto& info) { return std::string (info.param.name); });

// Programs reach hosts through the VST3 unit/program-list interface.
TEST (PluginInVst3Host, HasTwelveInitProgramsThatSwitch)
{
    juce::String error;
    auto plugin = HostFixture::loadVst3 (44100.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    ASSERT_EQ (plugin->getNumPrograms(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (plugin->getProgramName (i), "Init") << i;

    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    plugin->setCurrentProgram (7);
    EXPECT_EQ (plugin->getCurrentProgram(), 7);
}

TEST (PluginInVst3Host, ReportsCategoryAndVersion)
{
    juce::String error;
    auto plugin = HostFixture::loadVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.category, "Fx|Dynamics");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}
