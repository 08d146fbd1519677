/*
 * Unit tests for the processor's host-facing surface: parameter storage, text, snapping and
 * clamping, programs, preset names and bus layouts. Each test builds its own processor and drives
 * it through setParameter, setCurrentProgram, setPresetPath or direct writes to programs and their
 * active channel. It then reads back through the getters, liveValues and the three refresh flags.
 * The listener's record and the flags show what would reach the host and the editor. The checks
 * also show that getParameter reads the current program's active channel, while the displayed text
 * follows liveValues.
 */
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/PluginHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
// Records every parameter notification the processor sends to its listeners, so tests can check
// how many went out, in which order and with which values.
struct RecordingListener : public juce::AudioProcessorListener
{
    // One entry per notification, as (parameter index, value), in arrival order.
    std::vector<std::pair<int, float>> changes;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }
    // Other change notices are ignored; only parameter values matter here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Resets the three refresh flags, so a later check sees only what the following calls set.
void clearFlags (LumidorRM4812AudioProcessor& p)
{
    p.presetChanged = false;
    p.parametersChanged = false;
    p.channelChanged = false;
}

// True when any of the three refresh flags is set; used to prove that a call signalled nothing.
bool anyFlag (LumidorRM4812AudioProcessor& p)
{
    return p.presetChanged || p.parametersChanged || p.channelChanged;
}
} // namespace

TEST (ProcessorSpine, FreshProcessorHasDefaultsEverywhere)
{
    LumidorRM4812AudioProcessor p;
    // Indexed by parameter number in the order of names; the same six values are expected in every
    // program and in both channels.
    const float defaults[] = {1.0f, 0.0f, 0.0f, 0.2f, 0.5f, 0.5f};
    const char* names[] = {"onBypass", "compressorType", "linkOn", "compressor", "release", "level"};

    EXPECT_EQ (p.getName(), "Lumidor RM4812");
    EXPECT_EQ (p.getNumParameters(), 6);
    EXPECT_EQ (p.getNumPrograms(), 12);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (anyFlag (p));

    // Each index must agree three ways: current value, reported default and name.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (p.getParameter (i), defaults[i]) << i;
        EXPECT_EQ (p.getParameterDefaultValue (i), defaults[i]) << i;
        EXPECT_EQ (p.getParameterName (i), names[i]);
    }

    // All twelve programs start named Init on channel 0, with both channels' preset paths and
    // values at the defaults.
    for (int prog = 0; prog < 12; ++prog)
    {
        EXPECT_EQ (p.getProgramName (prog), "Init");
        EXPECT_EQ (p.programs[prog].activeChannel.load(), 0);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (p.getPresetPath (prog, ch), "Init.trmp");
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ (p.programs[prog].values[ch][i].load(), defaults[i]);
        }
    }

    // Texts show the value times ten with two decimals, so the defaults 0.2 and 0.5 read 2.00 and
    // 5.00.
    EXPECT_EQ (p.getParameterText (HostParameter::compressor), "2.00");
    EXPECT_EQ (p.getParameterText (HostParameter::release), "5.00");
    EXPECT_EQ (p.getInputChannelName (0), "1");
    EXPECT_EQ (p.getOutputChannelName (1), "2");
    EXPECT_TRUE (p.isInputChannelStereoPair (0));
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.silenceInProducesSilenceOut());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
}

// Indices just past the end, negative and very large, for parameters and programs alike.
TEST (ProcessorSpine, OutOfRangeIndicesChangeNothing)
{
    LumidorRM4812AudioProcessor p;

    for (int bad : {6, -1, 1 << 30})
    {
        p.setParameter (bad, 0.7f);
        EXPECT_FALSE (anyFlag (p));
        // Out-of-range reads give zero or empty text and set nothing.
        EXPECT_EQ (p.getParameter (bad), 0.0f);
        EXPECT_EQ (p.getParameterDefaultValue (bad), 0.0f);
        EXPECT_EQ (p.getParameterName (bad), "");
        EXPECT_EQ (p.getParameterText (bad), "");
        EXPECT_EQ (juce::getLegacyParameterTextForValue (p, bad, 0.7f), "");
    }

    // Program indices of 12 and above or below zero leave the current program at 0 and raise no
    // flag; a preset path set there is not kept.
    for (int bad : {12, -1, 1000})
    {
        p.setCurrentProgram (bad);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_FALSE (anyFlag (p));
        EXPECT_EQ (p.getProgramName (bad), "");
        p.setPresetPath (bad, 0, "x.trmp");
        EXPECT_EQ (p.getPresetPath (bad, 0), "");
    }
}

TEST (ProcessorSpine, ParameterTexts)
{
    LumidorRM4812AudioProcessor p;
    struct Row
    {
        int index;
        float value;
        const char* text;
    };
    using namespace HostParameter;
    // Switches read On for any value above zero. The type reads VCA at or below zero, FET up to
    // and including 0.5, and Opto above that. Continuous values read as the value times ten after
    // being held to 0..1, so 1.7 gives 10.00.
    const Row rows[] = {
        {onBypass, 0.0f, "Off"},
        {onBypass, 0.0001f, "On"},
        {onBypass, 0.42f, "On"},
        {onBypass, 1.0f, "On"},
        {linkOn, 0.0f, "Off"},
        {linkOn, 0.5f, "On"},
        {compressorType, 0.0f, "VCA"},
        {compressorType, -0.2f, "VCA"},
        {compressorType, 0.3f, "FET"},
        {compressorType, 0.5f, "FET"},
        {compressorType, 0.5001f, "Opto"},
        {compressorType, 1.0f, "Opto"},
        {compressor, 0.2f, "2.00"},
        {release, 0.123f, "1.23"},
        {level, 1.0f, "10.00"},
        {level, -0.05f, "0.00"}, // held to 0..1, as the value is
        {compressor, 1.7f, "10.00"},
    };

    // Rows run in order on one processor, so each row's text comes from the value that row just
    // set.
    for (const auto& row : rows)
    {
        p.setParameter (row.index, row.value);
        EXPECT_EQ (p.getParameterText (row.index), row.text) << row.index << " " << row.value;
    }

    // The wrappers' hook gives the same text for any value, not only the
    // current one (each parameter now holds its last row's value).
    for (const auto& row : rows)
        EXPECT_EQ (juce::getLegacyParameterTextForValue (p, row.index, row.value), row.text) << row.index << " " << row.value;

    // It answers only for this plug-in's processor; another keeps the
    // framework's behaviour.
    juce::AudioProcessorGraph otherProcessor;
    // An AudioProcessorGraph is another processor class, so the hook returns empty for it where
    // this plug-in would say FET.
    EXPECT_EQ (juce::getLegacyParameterTextForValue (otherProcessor, HostParameter::compressorType, 0.5f), "");
}

// One host change writes only the current program's active channel (program 0, channel 0) and the
// live value; channel 1 keeps its default.
TEST (ProcessorSpine, SetParameterWritesActiveChannelAndLiveValues)
{
    LumidorRM4812AudioProcessor p;
    p.setParameter (HostParameter::compressorType, 0.3f);

    // The type keeps the value it acts as: 0.3 selects the second model.
    EXPECT_EQ (p.programs[0].values[0][HostParameter::compressorType].load(), 0.5f);
    EXPECT_EQ (p.programs[0].values[1][HostParameter::compressorType].load(), 0.0f);
    EXPECT_EQ (p.liveValues[HostParameter::compressorType].load(), 0.5f);
    // A parameter write raises parametersChanged but not presetChanged.
    EXPECT_TRUE (p.parametersChanged);
    EXPECT_FALSE (p.presetChanged);
    EXPECT_EQ (p.getParameterText (HostParameter::compressorType), "FET");
}

// Every row uses a fresh processor, so the NaN and infinity rows fall back to the defaults:
// compressor 0.2, release 0.5, level 0.5 and type 0. Switches become 1 for anything above zero and
// 0 otherwise, NaN included. The type snaps to 0, 0.5 or 1.
TEST (ProcessorSpine, AValueIsKeptAsItActsAndTheHostIsToldOfIt)
{
    using namespace HostParameter;
    const struct
    {
        int index;
        float set, kept;
    } rows[] = {
        {onBypass, 0.857f, 1.0f},
        {onBypass, 0.0001f, 1.0f},
        {onBypass, 0.0f, 0.0f},
        {onBypass, -0.3f, 0.0f},
        {onBypass, NAN, 0.0f},
        {linkOn, 0.394f, 1.0f},
        {linkOn, 1.0f, 1.0f},
        {linkOn, 0.0f, 0.0f},
        {compressorType, 0.0f, 0.0f},
        {compressorType, 0.2f, 0.5f},
        {compressorType, 0.5f, 0.5f},
        {compressorType, 0.5001f, 1.0f},
        {compressorType, 1.7f, 1.0f},
        {compressorType, -2.0f, 0.0f},
        {compressorType, NAN, 0.0f}, // keeps the model it had
        {compressor, 0.123f, 0.123f},
        // A continuous value plays, shows and saves within 0..1; NaN and Inf
        // leave it where it was (here the default).
        {level, 1.5f, 1.0f},
        {compressor, -1.0f, 0.0f},
        {compressor, 2.0f, 1.0f},
        {compressor, INFINITY, 0.2f},
        {release, -INFINITY, 0.5f},
        {level, NAN, 0.5f},
    };

    for (const auto& row : rows)
    {
        LumidorRM4812AudioProcessor p;
        p.prepareToPlay (44100.0, 64);
        RecordingListener listener;
        p.addListener (&listener);

        // The expected text comes from the static formatter applied to the kept value, so it does
        // not depend on the processor's state.
        const auto text = LumidorRM4812AudioProcessor::getParameterTextForValue (row.index, row.kept);
        p.setParameter (row.index, row.set);
        EXPECT_EQ (p.getParameter (row.index), row.kept) << row.index << " set to " << row.set;
        EXPECT_EQ (p.liveValues[row.index].load(), row.kept) << row.index << " set to " << row.set;
        EXPECT_EQ (p.getParameterText (row.index), text) << row.index << " set to " << row.set;

        // The host still holds what it set: the timer tells it once what the
        // switch keeps, and nothing when the value was kept as set.
        p.timerCallback();
        // A second tick must send nothing more, so the correction goes out once.
        p.timerCallback();
        // NaN never equals its kept value, so every NaN row expects one notice carrying the kept
        // value; for example, compressorType set to 0.2 expects (compressorType, 0.5).
        const bool changed = ! (row.set == row.kept);
        ASSERT_EQ (listener.changes.size(), changed ? 1u : 0u) << row.index << " set to " << row.set;
        if (changed)
        {
            EXPECT_EQ (listener.changes[0], std::make_pair (row.index, row.kept));
        }

        p.removeListener (&listener);
        p.releaseResources();
    }
}

// Program 4 is put on channel 1 with values unlike channel 0's, so the notices prove that the
// switch reads the active channel.
TEST (ProcessorSpine, ProgramChangeSendsActiveChannelValuesInOrder)
{
    LumidorRM4812AudioProcessor p;
    RecordingListener listener;
    p.addListener (&listener);

    const float bValues[] = {0.0f, 1.0f, 1.0f, 0.9f, 0.1f, 0.7f};
    p.programs[4].activeChannel = 1;
    for (int i = 0; i < 6; ++i)
        p.programs[4].values[1][i] = bValues[i];

    p.setCurrentProgram (4);

    // Exactly six notices, one per parameter in index order 0 to 5, and the getters and liveValues
    // agree with them.
    ASSERT_EQ (listener.changes.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (listener.changes[(size_t) i].first, i);
        EXPECT_EQ (listener.changes[(size_t) i].second, bValues[i]);
        EXPECT_EQ (p.getParameter (i), bValues[i]);
        EXPECT_EQ (p.liveValues[i].load(), bValues[i]);
    }

    EXPECT_EQ (p.getCurrentProgram(), 4);
    // A program change raises all three refresh flags.
    EXPECT_TRUE (p.presetChanged && p.parametersChanged && p.channelChanged);
    p.removeListener (&listener);
}

// A direct write to a channel store bypasses liveValues. getParameter reads the store at once, but
// the text keeps the old live value until the value goes through the host path.
TEST (ProcessorSpine, DirectChannelWriteShowsInGetParameterBeforeLiveValues)
{
    LumidorRM4812AudioProcessor p;
    p.programs[0].values[1][HostParameter::compressor] = 0.8f;
    p.programs[0].activeChannel = 1;

    EXPECT_EQ (p.getParameter (HostParameter::compressor), 0.8f);
    EXPECT_EQ (p.getParameterText (HostParameter::compressor), "2.00");

    // Sending the stored value back through setParameterNotifyingHost copies 0.8 into the live
    // values, so the text reads 8.00.
    p.setParameterNotifyingHost (HostParameter::compressor, p.getParameter (HostParameter::compressor));
    EXPECT_EQ (p.getParameterText (HostParameter::compressor), "8.00");
}

TEST (ProcessorSpine, ProgramNamesFollowTheActivePresetPath)
{
    LumidorRM4812AudioProcessor p;
    clearFlags (p);

    // One relative and one absolute path, both of which lose their folders in the name.
    p.setPresetPath (2, 0, "Drums/Punchy Snare.trmp");
    p.setPresetPath (2, 1, "/somewhere/else/Vocal Leveler.trmp");
    EXPECT_EQ (p.getProgramName (2), "Punchy Snare");

    p.programs[2].activeChannel = 1;
    EXPECT_EQ (p.getProgramName (2), "Vocal Leveler");

    // The user preset folder lies under the home directory, in this plug-in's Presets folder.
    EXPECT_TRUE (LumidorRM4812AudioProcessor::getUserPresetFolder().getFullPathName().endsWith ("Music/Audio Music Apps/Talvor/Presets/LumidorRM4812"));
    EXPECT_TRUE (LumidorRM4812AudioProcessor::getUserPresetFolder().getFullPathName().startsWith (juce::String (::getenv ("HOME"))));
}

// Only matching mono or stereo pairs of input and output are accepted.
TEST (ProcessorSpine, BusLayouts)
{
    LumidorRM4812AudioProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    // The processor's default layout is stereo in and out, as the channel totals below confirm.
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    // Only the two configurations that the formats declare: a VST3 host is
    // refused a mono input with stereo outputs, so the processor refuses it too.
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    // Surround layouts are refused even when input and output match.
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}
