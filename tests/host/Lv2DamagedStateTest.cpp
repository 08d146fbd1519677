#include "HostFixture.h"

#include <gtest/gtest.h>

#include <functional>

// The LV2 keeps the plug-in's own state in the host's state as one string: the
// byte count, a dot, then the bytes in base64. A host hands back whatever its
// session file holds, so a damaged string must be refused without harm: the
// host keeps running and the plug-in keeps the state it had.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::String saveText (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state.toString();
}

void restoreText (juce::AudioPluginInstance& plugin, const juce::String& text)
{
    plugin.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    HostFixture::deliverChanges (plugin, blockSize);
}

const juce::String stateStringKey = "StateString> \"";

juce::String stateStringOf (const juce::String& hostState)
{
    return hostState.fromFirstOccurrenceOf (stateStringKey, false, false).upToFirstOccurrenceOf ("\"", false, false);
}

juce::String withStateString (const juce::String& hostState, const juce::String& stateString)
{
    const int start = hostState.indexOf (stateStringKey) + stateStringKey.length();
    const int end = hostState.indexOfChar (start, '"');
    return hostState.replaceSection (start, end - start, stateString);
}
} // namespace

TEST (StateInLv2Host, DamagedStateStringIsRefusedAndChangesNothing)
{
    auto plugin = HostFixture::loadPrepared (HostFixture::loadLv2, sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    ASSERT_NO_FATAL_FAILURE (HostFixture::setAwayFromDefaults (*plugin, blockSize));

    const auto before = saveText (*plugin);
    const auto good = stateStringOf (before);
    const int dot = good.indexOfChar ('.');
    ASSERT_GT (dot, 0) << "no state string in the host's state:\n"
                       << before;
    const auto length = good.substring (0, dot).getLargeIntValue();
    const auto body = good.substring (dot + 1);
    ASSERT_GT (body.length(), 8);

    auto withBody = [&] (juce::int64 claimedLength, const juce::String& text)
    { return juce::String (claimedLength) + "." + text; };
    auto replacedAt = [&] (int index, const juce::String& character)
    { return withBody (length, body.replaceSection (index, 1, character)); };

    const std::pair<const char*, juce::String> cases[] = {
        {"length -1", "-1.A"},
        {"length 2^32 - 1", "4294967295.A"},
        {"length 3000000000", "3000000000.A"},
        {"length -1 before the real text", withBody (-1, body)},
        {"a length of 20 digits", "99999999999999999999." + body},
        {"empty", ""},
        {"no dot", body},
        {"dot only", "."},
        {"no length", "." + body},
        {"a sign before the length", "+" + good},
        {"a space before the length", " " + good},
        {"length one more than the text holds", withBody (length + 1, body)},
        {"length one less than the text holds", withBody (length - 1, body)},
        {"one character short", withBody (length, body.dropLastCharacters (1))},
        {"one character more", withBody (length, body + "A")},
        {"'#' in the text", replacedAt (3, "#")},
        {"',' in the text", replacedAt (body.length() / 2, ",")},
        {"'~' in the text", replacedAt (body.length() - 2, "~")},
        {"a space in the text", replacedAt (5, " ")},
        {"a non-ASCII character in the text", replacedAt (7, juce::String::fromUTF8 ("\xc3\xa9"))},
    };

    for (const auto& [name, stateString] : cases)
    {
        SCOPED_TRACE (name);
        restoreText (*plugin, withStateString (before, stateString));
        EXPECT_EQ (saveText (*plugin), before) << "the state changed";
    }

    // The same route with the intact string does restore, so the cases above
    // reached the plug-in and were refused for their damage.
    HostFixture::findParameter (*plugin, "compressor")->setValueNotifyingHost (0.2f);
    HostFixture::deliverChanges (*plugin, blockSize);
    ASSERT_NE (saveText (*plugin), before);
    restoreText (*plugin, before);
    EXPECT_EQ (saveText (*plugin), before);

    plugin->releaseResources();
}

// A host that restores a session sets the plug-in's ports from it too. When the
// plug-in refuses its own part of the state, those port values are the host's
// changes and apply: the host and the plug-in agree on what plays.
TEST (StateInLv2Host, PortsSetWithARefusedStateApply)
{
    auto plugin = HostFixture::loadPrepared (HostFixture::loadLv2, sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    auto* compressor = HostFixture::findParameter (*plugin, "compressor");
    ASSERT_NE (compressor, nullptr);
    compressor->setValueNotifyingHost (0.77f);
    HostFixture::deliverChanges (*plugin, blockSize);
    const auto saved = saveText (*plugin);

    compressor->setValueNotifyingHost (0.4f);
    HostFixture::deliverChanges (*plugin, blockSize);

    // The plug-in's own state (inside the string) shows what it plays.
    restoreText (*plugin, withStateString (saved, "4294967295.A"));
    EXPECT_EQ (stateStringOf (saveText (*plugin)), stateStringOf (saved)) << "the host set the port from the session, the plug-in kept another value";

    plugin->releaseResources();
}

namespace
{
/** The plug-in's own state inside the host's: the patch XML. */
std::unique_ptr<juce::XmlElement> patchOf (const juce::String& hostState)
{
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (stateStringOf (hostState)))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
}

juce::String encodedPatch (const juce::XmlElement& patch)
{
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (patch, bytes);
    return bytes.toBase64Encoding();
}

/** The "Value" elements of every program's channels for one property. */
juce::Array<juce::XmlElement*> valuesOf (juce::XmlElement& patch, const juce::String& property)
{
    juce::Array<juce::XmlElement*> found;
    std::function<void (juce::XmlElement&)> walk = [&] (juce::XmlElement& e)
    {
        for (auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("Value") && child->getStringAttribute ("property") == property)
                found.add (child);
            walk (*child);
        }
    };
    walk (patch);
    return found;
}
} // namespace

// A session holds what its file holds: a continuous value outside 0..1 in the
// plug-in's state is held to the range, as the VST3 does with the same state,
// so that what plays, what the host shows and what is saved again agree.
TEST (StateInLv2Host, OutOfRangeValueInTheStateIsHeldToTheRange)
{
    auto plugin = HostFixture::loadPrepared (HostFixture::loadLv2, sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto saved = saveText (*plugin);
    auto patch = patchOf (saved);
    ASSERT_NE (patch, nullptr) << saved;
    const auto values = valuesOf (*patch, "compressor");
    ASSERT_EQ (values.size(), 24) << "twelve programs of two channels";
    for (auto* value : values)
    {
        value->deleteAllChildElements();
        value->addTextElement ("7");
    }

    restoreText (*plugin, withStateString (saved, encodedPatch (*patch)));
    auto savedAgain = patchOf (saveText (*plugin));
    ASSERT_NE (savedAgain, nullptr);
    for (auto* value : valuesOf (*savedAgain, "compressor"))
        EXPECT_EQ (value->getAllSubText(), "1.00000");

    plugin->releaseResources();
}
