#include "HostFixture.h"

#include <gtest/gtest.h>

#include <map>

// The LV2 shows its parameters to hosts as control input ports: hosts start
// those at the declared defaults and keep their values in a session. A host's
// change to a port reaches the processor; the plug-in's own restored state
// wins over port values restored with it.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

const char* const names[] = { "onBypass", "compressorType", "linkOn", "compressor", "release", "level" };

std::unique_ptr<juce::AudioPluginInstance> loadPrepared()
{
    return HostFixture::loadPrepared (HostFixture::loadLv2, sampleRate, blockSize);
}

juce::String saveText (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state.toString();
}

/** What the processor itself holds: the normalised values of the active
    program and channel in the plug-in's own state inside the host's state. */
std::map<juce::String, float> processorValues (const juce::String& hostState)
{
    std::map<juce::String, float> values;
    const auto encoded = hostState.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (encoded))
        return values;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* properties = xml != nullptr ? xml->getChildByName ("Properties") : nullptr;
    if (properties == nullptr)
        return values;

    auto* preset = properties->getChildByAttribute ("preset", properties->getStringAttribute ("activePreset"));
    auto* channel = preset != nullptr ? preset->getChildByAttribute ("channel", preset->getStringAttribute ("activeChannel")) : nullptr;
    if (channel == nullptr)
        return values;

    for (auto* value : channel->getChildIterator())
    {
        const auto name = value->getStringAttribute ("property");
        const auto text = value->getAllSubText().trim();
        if (value->getStringAttribute ("type") == "boolean")
            values[name] = text == "true" ? 1.0f : 0.0f;
        else if (name == "compressorType")
            values[name] = (float) text.getIntValue() / 2.0f; // stored as the model's index
        else
            values[name] = text.getFloatValue();
    }
    return values;
}

/** The host's state with our six ports' saved values replaced, as a session
    saved before the parameters were ports (or with stale port values) gives. */
juce::String withPortValues (juce::String hostState, const float (&portValues)[6])
{
    for (int i = 0; i < 6; ++i)
    {
        const auto symbol = "lv2:symbol \"" + juce::String (names[i]) + "\"";
        const int at = hostState.indexOf (symbol);
        const int valueStart = hostState.indexOf (at, "pset:value ") + (int) std::strlen ("pset:value ");
        const int valueEnd = hostState.indexOfChar (valueStart, '\n');
        EXPECT_TRUE (at >= 0 && valueStart > at && valueEnd > valueStart) << "no saved port value for " << names[i];
        hostState = hostState.replaceSection (valueStart, valueEnd - valueStart, juce::String (portValues[i], 5));
    }
    return hostState;
}

void expectProcessorHolds (const juce::String& hostState, const float (&expected)[6])
{
    const auto values = processorValues (hostState);
    for (int i = 0; i < 6; ++i)
    {
        const auto it = values.find (names[i]);
        ASSERT_NE (it, values.end()) << "the plug-in's state has no " << names[i];
        EXPECT_NEAR (it->second, expected[i], 1.0e-5f) << names[i];
    }
}
} // namespace

TEST (Lv2ControlPorts, EachParameterIsOnePortAndNoPatchProperty)
{
    const auto dsp = HostFixture::bundleFromEnvironment ("RM4812_LV2", RM4812_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (dsp.isNotEmpty());
    EXPECT_FALSE (dsp.contains ("patch:writable") || dsp.contains ("patch:readable")) << "hosts would list each parameter twice";

    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);

    for (const char* name : names)
    {
        SCOPED_TRACE (name);
        int found = 0;
        for (auto* p : plugin->getParameters())
        {
            if (p->getName (64) != name)
                continue;
            ++found;
            // The framework's host names a port parameter by its symbol, which
            // hosts also use to save the port's value.
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
            ASSERT_NE (hosted, nullptr);
            EXPECT_EQ (hosted->getParameterID(), "sym:" + juce::String (name));
        }
        EXPECT_EQ (found, 1);
    }
    plugin->releaseResources();
}

TEST (Lv2ControlPorts, HostChangesReachTheProcessorAndARestoredStateWinsOverOlderPortValues)
{
    const float set[6] = { 0.0f, 0.5f, 1.0f, 0.73f, 0.125f, 0.9f };
    const float defaults[6] = { 1.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f };

    auto first = loadPrepared();
    ASSERT_NE (first, nullptr);
    expectProcessorHolds (saveText (*first), defaults);

    // The framework's host re-creates and restores the plug-in in
    // prepareToPlay; the first block after a restore runs with that state.
    HostFixture::deliverChanges (*first, blockSize);
    for (int i = 0; i < 6; ++i)
        HostFixture::findParameter (*first, names[i])->setValueNotifyingHost (set[i]);
    HostFixture::deliverChanges (*first, blockSize);
    const auto saved = saveText (*first);
    {
        SCOPED_TRACE ("after the host set the ports");
        expectProcessorHolds (saved, set);
    }

    // A session whose port values are older than the plug-in's state (here:
    // the defaults that a host gives ports a session has no value for).
    auto second = loadPrepared();
    ASSERT_NE (second, nullptr);
    const auto stale = withPortValues (saved, defaults);
    second->setStateInformation (stale.toRawUTF8(), (int) stale.getNumBytesAsUTF8());
    HostFixture::deliverChanges (*second, blockSize);
    HostFixture::deliverChanges (*second, blockSize);
    {
        SCOPED_TRACE ("after a restore with older port values");
        expectProcessorHolds (saveText (*second), set);
    }

    // From then on the host's changes apply again.
    HostFixture::findParameter (*second, "compressor")->setValueNotifyingHost (0.4f);
    HostFixture::findParameter (*second, "compressorType")->setValueNotifyingHost (1.0f);
    HostFixture::deliverChanges (*second, blockSize);
    {
        SCOPED_TRACE ("after the host changed two ports");
        const float expected[6] = { 0.0f, 1.0f, 1.0f, 0.4f, 0.125f, 0.9f };
        expectProcessorHolds (saveText (*second), expected);
    }

    first->releaseResources();
    second->releaseResources();
}
