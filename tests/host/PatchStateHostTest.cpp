#include "HostFixture.h"

#include <gtest/gtest.h>

#include <map>

// Settings made the way a host makes them (program changes and parameter
// automation through the VST3 interfaces, nothing written into the state by
// hand) are saved by one plug-in instance and restored into a new one.

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
{
    return HostFixture::loadPrepared (HostFixture::loadVst3, sampleRate, blockSize);
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

std::map<juce::String, float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;
    for (const char* name : {"onBypass", "compressorType", "linkOn", "compressor", "release", "level"})
        if (auto* p = HostFixture::findParameter (plugin, name))
            values[name] = p->getValue();
    return values;
}
} // namespace

TEST (PatchStateInVst3Host, HostMadeSettingsRestoreByteExactIntoANewInstance)
{
    auto first = loadPrepared();
    ASSERT_NE (first, nullptr);
    const auto freshState = saveState (*first);

    struct Step
    {
        int program;
        std::map<juce::String, float> values;
    };
    const Step steps[] = {
        {9, {{"compressor", 0.31f}, {"compressorType", 0.5f}}},
        {4, {{"compressor", 0.73f}, {"release", 0.125f}, {"level", 0.9f}, {"compressorType", 1.0f}, {"linkOn", 1.0f}, {"onBypass", 0.0f}}},
    };

    for (const auto& step : steps)
    {
        first->setCurrentProgram (step.program);
        HostFixture::deliverChanges (*first, blockSize);
        for (const auto& [name, value] : step.values)
        {
            auto* parameter = HostFixture::findParameter (*first, name);
            ASSERT_NE (parameter, nullptr) << name;
            parameter->setValueNotifyingHost (value);
        }
        HostFixture::deliverChanges (*first, blockSize);
    }

    ASSERT_EQ (first->getCurrentProgram(), 4);
    const auto saved = saveState (*first);
    ASSERT_FALSE (saved == freshState) << "the settings did not reach the plug-in's state";

    auto second = loadPrepared();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    HostFixture::deliverChanges (*second, blockSize);

    // Saving again gives the very same bytes, so nothing was lost or rounded
    // twice on the way.
    EXPECT_TRUE (saveState (*second) == saved);
    EXPECT_EQ (second->getCurrentProgram(), 4);

    const auto restored = parameterValues (*second);
    for (const auto& [name, value] : steps[1].values)
        EXPECT_NEAR (restored.at (name), value, 1.0e-5f) << name;

    // Switching both instances to the other program keeps them identical,
    // and the plug-in's own state names the new program.
    first->setCurrentProgram (9);
    HostFixture::deliverChanges (*first, blockSize);
    second->setCurrentProgram (9);
    HostFixture::deliverChanges (*second, blockSize);
    const auto afterSwitch = saveState (*second);
    EXPECT_TRUE (saveState (*first) == afterSwitch);

    auto hostXml = juce::AudioProcessor::getXmlFromBinary (afterSwitch.getData(), (int) afterSwitch.getSize());
    ASSERT_NE (hostXml, nullptr);
    juce::MemoryBlock component;
    if (auto* element = hostXml->getChildByName ("IComponent"))
        component.fromBase64Encoding (element->getAllSubText());
    const std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
    EXPECT_NE (bytes.find ("activePreset=\"9\""), std::string::npos);

    first->releaseResources();
    second->releaseResources();
}
