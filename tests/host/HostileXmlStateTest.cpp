#include "../support/TestSupport.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST (HostileXmlStateInHosts, ManyDistinctElementNamesAreRefusedInLinearTime)
{
    // Every element name used to go into the framework's process-wide pool,
    // whose insertion shifts a sorted array: megabytes of distinct names
    // kept the host busy for tens of seconds. Each measurement uses names
    // not seen before (the pool keeps them), the smallest of two counts.
    const int counts[] = {50000, 100000, 200000};
    char lead = 'A';

    for (const auto& format : HostFixture::formats)
    {
        SCOPED_TRACE (format.name);
        auto plugin = HostFixture::loadPrepared (format.load, sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        ASSERT_NO_FATAL_FAILURE (HostFixture::setAwayFromDefaults (*plugin, blockSize));
        const auto before = saveState (*plugin);
        double seconds[3] = {};

        for (int size = 0; size < 3; ++size)
        {
            seconds[size] = 1.0e9;
            for (int repeat = 0; repeat < 2; ++repeat)
            {
                auto text = TestSupport::distinctElementNames (counts[size], lead++);
                text = "<talvorPatch>" + text.substr (3, text.size() - 7) + "</talvorPatch>";
                const auto state = withPluginChunk (format.name, before, TestSupport::chunkFromText (text));
                ASSERT_GT (state.getSize(), 0u);
                seconds[size] = std::min (seconds[size], TestSupport::secondsFor ([&]
                                                                                  { plugin->setStateInformation (state.getData(), (int) state.getSize()); }));
                HostFixture::deliverChanges (*plugin, blockSize);
                EXPECT_TRUE (saveState (*plugin) == before) << "the state changed";
            }
        }

        // Four times the text: linear is four times the time, quadratic sixteen.
        EXPECT_LT (seconds[2], 8.0 * seconds[0] + 0.05) << seconds[0] << " s, " << seconds[1] << " s, " << seconds[2] << " s";
        EXPECT_LT (seconds[2], 2.0);
        plugin->releaseResources();
    }
}

TEST (HostileXmlStateInHosts, WhatTheProductAcceptsItSavesAndReadsBack)
{
    const std::string header = R"(<talvorPatch version="1.0"><DeviceName>Lumidor RM4812</DeviceName>)"
                               R"(<Properties deviceProductID="com.talvor.lumidorrm4812" deviceVersion="1.0.1" presetVersion="1.0" activePreset="3">)";
    const auto bankWithPaths = [&header] (const std::string& firstPath, const std::string& otherPaths)
    {
        std::string text = header;
        for (int p = 0; p < 12; ++p)
        {
            text += R"(<Preset preset=")" + std::to_string (p) + R"(" activeChannel="1">)";
            for (int k = 0; k < 2; ++k)
                text += R"(<Channel channel=")" + std::to_string (k) + R"(" presetPath=")" + (p + k == 0 ? firstPath : otherPaths) + R"("/>)";
            text += "</Preset>";
        }
        return text + "</Properties></talvorPatch>";
    };

    // The longest path kept, of a character the writer spells with the
    // longest reference ("&#1048576;", ten bytes), in every program.
    const auto longest = TestSupport::repeated ("\xf4\x80\x80\x80", 4096);
    const std::pair<const char*, std::string> cases[] = {
        // Older versions wrote what a file name of broken UTF-8 decodes to;
        // the state must still load (those characters as U+FFFD).
        {"references to a surrogate and past U+10FFFF", bankWithPaths ("a&#55296;b&#1114112;.trmp", "x.trmp")},
        {"the longest paths everywhere", bankWithPaths (longest, longest)},
        // Accepted (under the reader's limit), but written with each
        // character as a reference it would not fit the limit any more.
        {"one path of 1.3 million characters", bankWithPaths (TestSupport::repeated ("\xe6\xbc\xa2", 1300000), "x.trmp")},
    };

    for (const auto& format : HostFixture::formats)
    {
        SCOPED_TRACE (format.name);
        auto plugin = HostFixture::loadPrepared (format.load, sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        ASSERT_NO_FATAL_FAILURE (HostFixture::setAwayFromDefaults (*plugin, blockSize));
        const auto before = saveState (*plugin);

        for (const auto& [name, text] : cases)
        {
            SCOPED_TRACE (name);
            ASSERT_LE (text.size(), (size_t) 4 * 1024 * 1024);
            const auto state = withPluginChunk (format.name, before, TestSupport::chunkFromText (text));
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            HostFixture::deliverChanges (*plugin, blockSize);
            const auto saved = saveState (*plugin);
            EXPECT_FALSE (saved == before) << "the state was refused";

            // What was saved restores as it was, from another state.
            plugin->setStateInformation (before.getData(), (int) before.getSize());
            HostFixture::deliverChanges (*plugin, blockSize);
            plugin->setStateInformation (saved.getData(), (int) saved.getSize());
            HostFixture::deliverChanges (*plugin, blockSize);
            EXPECT_TRUE (saveState (*plugin) == saved) << "the saved state did not read back";
        }

        plugin->releaseResources();
    }
}
