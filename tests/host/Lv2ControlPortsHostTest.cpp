#include "HostFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>

// The LV2 shows its parameters to hosts as control input ports: hosts start
// those at the declared defaults and keep their values in a session. A host's
// change to a port reaches the processor; the plug-in's own restored state
// wins over port values restored with it.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

const char* const names[] = {"onBypass", "compressorType", "linkOn", "compressor", "release", "level"};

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

/** The plug-in's own state inside the host's state. */
std::unique_ptr<juce::XmlElement> pluginState (const juce::String& hostState)
{
    const auto encoded = hostState.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (encoded))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** What the processor itself holds: the normalised values of the active
    program and channel in the plug-in's own state inside the host's state. */
std::map<juce::String, float> processorValues (const juce::String& hostState)
{
    std::map<juce::String, float> values;
    const auto xml = pluginState (hostState);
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

juce::String withoutRecordedPortValues (const juce::String& hostState)
{
    const int at = hostState.indexOf (":HostPortValues>");
    EXPECT_GT (at, 0) << "the state records no port values";
    const int lineStart = hostState.substring (0, at).lastIndexOfChar ('\n');
    const int lineEnd = hostState.indexOfChar (at, '\n');
    // The property before it ends its line with " ;", which now ends the list.
    return hostState.substring (0, lineStart).trimEnd().dropLastCharacters (1).trimEnd() + hostState.substring (lineEnd);
}

/** The plug-in's active program in the host's state. */
juce::String activeProgram (const juce::String& hostState)
{
    const auto xml = pluginState (hostState);
    auto* properties = xml != nullptr ? xml->getChildByName ("Properties") : nullptr;
    return properties != nullptr ? properties->getStringAttribute ("activePreset") : juce::String();
}

/** The host's programs are the bundle's presets, in an order of the host's
    own: selects one that changes the plug-in to another of its programs. */
void changeToAnotherProgram (juce::AudioPluginInstance& plugin)
{
    const auto before = activeProgram (saveText (plugin));
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
    {
        plugin.setCurrentProgram (i);
        if (activeProgram (saveText (plugin)) != before)
            return;
    }
    ADD_FAILURE() << "no host program changes the plug-in's program";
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
    const float set[6] = {0.0f, 0.5f, 1.0f, 0.73f, 0.125f, 0.9f};
    const float defaults[6] = {1.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f};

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

    // A session saved before states recorded the ports' values, whose port
    // values are older than the plug-in's state (here: the defaults that a
    // host gives ports a session has no value for).
    auto second = loadPrepared();
    ASSERT_NE (second, nullptr);
    const auto stale = withoutRecordedPortValues (withPortValues (saved, defaults));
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
        const float expected[6] = {0.0f, 1.0f, 1.0f, 0.4f, 0.125f, 0.9f};
        expectProcessorHolds (saveText (*second), expected);
    }

    first->releaseResources();
    second->releaseResources();
}

// The host and the plug-in must not disagree silently: after the plug-in
// changed its values itself (a program change, a loaded state), with or
// without its window reporting them to the host, each port the host then sets
// applies, also when it sets a port back to the value the plug-in holds.
namespace
{
enum class Change
{
    program,
    state
};

struct SelfChangeCase
{
    const char* name;
    Change change;
    bool window;
};

void PrintTo (const SelfChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

using Values = std::array<float, 6>;

const Values portsSet{0.0f, 0.5f, 1.0f, 0.73f, 0.125f, 0.9f};
const Values inState{0.0f, 1.0f, 1.0f, 0.35f, 0.8f, 0.25f};
const Values defaultValues{1.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f};

/** A value other than v that the parameter takes as it stands (a step for the
    switches and the type). */
float otherValue (size_t index, float v)
{
    if (index == 1)
        return v == 0.0f ? 1.0f : 0.0f;
    if (index == 0 || index == 2)
        return 1.0f - v;
    return v < 0.5f ? v + 0.3f : v - 0.3f;
}

Values otherValues (const Values& values)
{
    Values result{};
    for (size_t i = 0; i < 6; ++i)
        result[i] = otherValue (i, values[i]);
    return result;
}

void setHostValues (juce::AudioPluginInstance& plugin, const Values& values)
{
    for (size_t i = 0; i < 6; ++i)
        HostFixture::findParameter (plugin, names[i])->setValueNotifyingHost (values[i]);
}

void expectProcessorHolds (juce::AudioPluginInstance& plugin, const Values& expected)
{
    float asArray[6];
    std::copy (expected.begin(), expected.end(), asArray);
    expectProcessorHolds (saveText (plugin), asArray);
}

void expectHostShows (juce::AudioPluginInstance& plugin, const Values& expected)
{
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR (HostFixture::findParameter (plugin, names[i])->getValue(), expected[i], 1.0e-5f) << names[i];
}

/** Blocks and message-thread time enough for the window's reports to reach
    the host's ports and the next block. */
void settle (juce::AudioPluginInstance& plugin)
{
    for (int i = 0; i < 4; ++i)
        HostFixture::deliverChanges (plugin, blockSize);
}

/** A state saved by an instance whose ports the host set to these values. */
juce::String stateWith (const Values& values)
{
    auto source = loadPrepared();
    if (source == nullptr)
        return {};
    HostFixture::deliverChanges (*source, blockSize);
    setHostValues (*source, values);
    HostFixture::deliverChanges (*source, blockSize);
    const auto text = saveText (*source);
    source->releaseResources();
    return text;
}

void loadState (juce::AudioPluginInstance& plugin, const juce::String& text)
{
    plugin.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

class Lv2PortsAfterSelfChange : public ::testing::TestWithParam<SelfChangeCase>
{
};
} // namespace

TEST_P (Lv2PortsAfterSelfChange, EveryHostChangeAppliesAlsoBackToThePluginsValue)
{
    const auto& c = GetParam();

    // The framework's host opens the window on the X display; without one it crashes.
    if (c.window && juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display";

    const auto savedState = c.change == Change::state ? stateWith (inState) : juce::String();

    auto plugin = loadPrepared();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (c.window ? plugin->createEditorIfNeeded() : nullptr);
    ASSERT_EQ (editor != nullptr, c.window);
    settle (*plugin);

    setHostValues (*plugin, portsSet);
    settle (*plugin);
    {
        SCOPED_TRACE ("the host set the ports");
        expectProcessorHolds (*plugin, portsSet);
    }

    // The plug-in changes its values itself: the host's ports were set in one
    // program, the others still hold the defaults.
    if (c.change == Change::program)
        changeToAnotherProgram (*plugin);
    else
        loadState (*plugin, savedState);

    const auto& changed = c.change == Change::program ? defaultValues : inState;
    settle (*plugin);
    {
        SCOPED_TRACE ("the plug-in changed itself");
        expectProcessorHolds (*plugin, changed);
        if (c.window)
            expectHostShows (*plugin, changed);
    }

    // Without the window the host's ports may still show the values from
    // before, and a switch has only one other value: the host first sets each
    // port to the plug-in's value (a change where the port showed another).
    const std::pair<const char*, Values> steps[] = {{"to the plug-in's values", changed},
                                                    {"to other values", otherValues (changed)},
                                                    {"back", changed}};
    for (const auto& [step, values] : steps)
    {
        SCOPED_TRACE (juce::String ("the host set every port ") + step);
        setHostValues (*plugin, values);
        settle (*plugin);
        expectProcessorHolds (*plugin, values);
    }

    editor.reset();
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Lv2ControlPorts,
                          Lv2PortsAfterSelfChange,
                          ::testing::Values (SelfChangeCase{"ProgramChange", Change::program, false},
                                             SelfChangeCase{"ProgramChangeWithWindow", Change::program, true},
                                             SelfChangeCase{"StateLoad", Change::state, false},
                                             SelfChangeCase{"StateLoadWithWindow", Change::state, true}),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

namespace
{
/** The host's state without the plug-in's own: only the ports' values, as a
    preset that sets ports only. */
juce::String portsOnly (const juce::String& hostState)
{
    const int at = hostState.indexOf ("\tstate:state [");
    EXPECT_GT (at, 0);
    return hostState.substring (0, at).trimEnd().dropLastCharacters (1) + ".\n";
}

/** A state saved by an instance whose ports the host set, after which the
    plug-in changed to another program without a window to tell the host:
    the saved ports are older than the plug-in's state. */
juce::String stateWithOlderPorts()
{
    auto source = loadPrepared();
    if (source == nullptr)
        return {};
    HostFixture::deliverChanges (*source, blockSize);
    setHostValues (*source, portsSet);
    HostFixture::deliverChanges (*source, blockSize);
    changeToAnotherProgram (*source);
    HostFixture::deliverChanges (*source, blockSize);
    const auto text = saveText (*source);
    source->releaseResources();
    return text;
}
} // namespace

// Right after a restore, the host's ports are older than the restored state
// only where they hold what they held when that state was saved; any other
// value the host sets (also the one a port held before the restore) is its
// change, and a preset with port values only is all host changes.
TEST (Lv2ControlPorts, PortsTheHostSetsRightAfterARestoreApplyUnlessTheyAreFromTheSameSave)
{
    const auto saved = stateWith (inState);
    ASSERT_TRUE (saved.contains ("StateString"));
    const auto olderPorts = stateWithOlderPorts();
    ASSERT_TRUE (olderPorts.contains ("StateString"));

    struct Case
    {
        const char* name;
        juce::String state;
        std::optional<Values> setAfterwards;
        Values expected;
    };
    const Case cases[] = {
        {"the host sets other values than the state's ports held, before the first block", saved, otherValues (inState), otherValues (inState)},
        {"a preset with port values only", portsOnly (saved), {}, inState},
        {"a session whose ports are older than the plug-in's own change", olderPorts, {}, defaultValues},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPrepared();
        ASSERT_NE (plugin, nullptr);
        loadState (*plugin, c.state);
        if (c.setAfterwards)
            setHostValues (*plugin, *c.setAfterwards);
        settle (*plugin);
        expectProcessorHolds (*plugin, c.expected);
        plugin->releaseResources();
    }
}
