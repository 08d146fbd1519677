#include "../support/TestSupport.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Host states whose patch text is crafted to derail an XML reader (a
// reference that runs on into a CDATA section, comment or processing
// instruction, with tens of thousands of open tags behind it), restored
// through each built bundle the way a host restores a project. The host
// must survive, and the plug-in must keep the state it had.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// The host's state of `hostState`'s format with the plug-in's part replaced
// by `chunk`: the VST3 host keeps it as the component state (base64 under
// "IComponent"), the LV2 host as the state string ("<count>.<base64>").
juce::MemoryBlock withPluginChunk (const juce::String& format, const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
{
    if (format == "VST3")
    {
        // The host's own wrapping, written by the framework's hosting code.
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr)
            return {};
        if (auto* element = xml->getChildByName ("IComponent"))
            xml->removeChildElement (element, true);
        xml->createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    const auto text = hostState.toString();
    const juce::String key = "StateString> \"";
    const int start = text.indexOf (key) + key.length();
    const int end = text.indexOfChar (start, '"');
    if (start < key.length() || end < start)
        return {};
    const auto replaced = text.replaceSection (start, end - start, chunk.toBase64Encoding());
    return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}
} // namespace

TEST (HostileXmlStateInHosts, CraftedPatchTextIsRefusedAndChangesNothing)
{
    // Deep enough that a reader recursing once per level overflows the
    // host's 8 MB main stack.
    const auto deep = TestSupport::repeated ("<a>", 60000);
    const std::string header = R"(<talvorPatch version="1.0"><DeviceName>Lumidor RM4812</DeviceName>)"
                               R"(<Properties deviceProductID="com.talvor.lumidorrm4812" deviceVersion="1.0.1" presetVersion="1.0" activePreset="3">)";
    const std::pair<const char*, std::string> crafted[] = {
        {"reference into CDATA", header + "<x>&#1<![CDATA[;" + deep + "]]></x></Properties></talvorPatch>"},
        {"reference into a comment", header + "<x>&#1<!--;" + deep + "--></x></Properties></talvorPatch>"},
        {"reference into instructions", header + "<x>&#1<?a ;?>t<?b?>u</x></Properties></talvorPatch>"},
        {"unknown name into CDATA", header + "<x>&bogus<![CDATA[;" + deep + "]]></x></Properties></talvorPatch>"},
    };
    std::string presets;
    for (int p = 0; p < 4; ++p)
        presets += R"(<Preset preset=")" + std::to_string (p) + R"(" activeChannel="0"><Channel channel="0" presetPath="x.trmp"/></Preset>)";
    const std::string own = header + presets + "</Properties></talvorPatch>";

    for (const auto& format : HostFixture::formats)
    {
        SCOPED_TRACE (format.name);
        auto plugin = HostFixture::loadPrepared (format.load, sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        ASSERT_NO_FATAL_FAILURE (HostFixture::setAwayFromDefaults (*plugin, blockSize));
        const auto before = saveState (*plugin);

        for (const auto& [name, text] : crafted)
        {
            SCOPED_TRACE (name);
            const auto state = withPluginChunk (format.name, before, TestSupport::chunkFromText (text));
            ASSERT_GT (state.getSize(), 0u);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            HostFixture::deliverChanges (*plugin, blockSize);
            EXPECT_TRUE (saveState (*plugin) == before) << "the state changed";
        }

        // The same route with the plug-in's own text does restore, so the
        // crafted states reached the plug-in and were refused there.
        const auto ownState = withPluginChunk (format.name, before, TestSupport::chunkFromText (own));
        plugin->setStateInformation (ownState.getData(), (int) ownState.getSize());
        HostFixture::deliverChanges (*plugin, blockSize);
        EXPECT_FALSE (saveState (*plugin) == before) << "the plug-in's own text did not restore";

        plugin->releaseResources();
    }
}
