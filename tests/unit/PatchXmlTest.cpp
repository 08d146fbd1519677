/*
 * Checks the exact XML layouts the processor writes for host state (the whole bank and the current
 * program) and for preset files, and how each reader treats what it reads back. It covers round
 * trips, value encoding and rounding, mending of out-of-range fields, the product-identifier
 * check, lenient value parsing, comparison with current settings, preset paths kept inside the
 * preset folder, parser limits, and reading files that may be a named pipe. Snapshot captures
 * every field a reader may change and RecordingListener the host notifications in order, so tests
 * can prove that a refused input changed nothing. The string constants rebuild what a fresh
 * processor writes, so a layout change shows up as a text difference.
 */
#include "plugin/PatchXml.h"
#include "../support/TestSupport.h"
#include "plugin/LumidorRM4812AudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Processor = LumidorRM4812AudioProcessor;

// Records each parameter notification as (index, value) in arrival order; structural change
// notices are ignored.
struct RecordingListener : public juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> changes;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Everything the readers may change, for "nothing changed" checks.
struct Snapshot
{
    int currentProgram = 0;
    std::vector<int> channels;
    std::vector<juce::String> paths;
    std::vector<float> values;
    std::vector<float> live;

    // Paths are stored at prog * 2 + ch and values at (prog * 2 + ch) * 6 + i, the indexing the
    // program-layout test uses.
    explicit Snapshot (Processor& p)
        : currentProgram (p.currentProgram.load())
    {
        for (int prog = 0; prog < 12; ++prog)
        {
            channels.push_back (p.programs[prog].activeChannel.load());
            for (int ch = 0; ch < 2; ++ch)
            {
                paths.push_back (p.getPresetPath (prog, ch));
                for (int i = 0; i < 6; ++i)
                    values.push_back (p.programs[prog].values[ch][i].load());
            }
        }
        for (int i = 0; i < 6; ++i)
            live.push_back (p.liveValues[i].load());
    }

    // All five parts must match, including the current program and liveValues.
    bool operator== (const Snapshot& o) const
    {
        return currentProgram == o.currentProgram && channels == o.channels && paths == o.paths
               && values == o.values && live == o.live;
    }
};

// Left open inside the Properties start tag with no '>', so each layout appends its own attributes
// and then closes it.
const std::string kHeader = R"(<talvorPatch version="1.0"><DeviceName>Lumidor RM4812</DeviceName>)"
                            R"(<Properties deviceProductID="com.talvor.lumidorrm4812" deviceVersion="1.0.1" presetVersion="1.0")";

// The six values of a fresh processor in write order: switches as true or false, the type as an
// integer, the rest with five decimals.
const std::string kDefaultValues = R"(<Value property="onBypass" type="boolean">true</Value>)"
                                   R"(<Value property="compressorType" type="number">0</Value>)"
                                   R"(<Value property="linkOn" type="boolean">false</Value>)"
                                   R"(<Value property="compressor" type="number">0.20000</Value>)"
                                   R"(<Value property="release" type="number">0.50000</Value>)"
                                   R"(<Value property="level" type="number">0.50000</Value>)";

// Both channels, numbered 0 and 1, with the default preset path.
std::string defaultChannels()
{
    std::string text;
    for (int k = 0; k < 2; ++k)
        text += R"(<Channel channel=")" + std::to_string (k) + R"(" presetPath="Init.trmp">)" + kDefaultValues + "</Channel>";
    return text;
}

std::string singleLine (const juce::XmlElement& xml)
{
    // Without the XML declaration, which the host chunk adds in front.
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

// The text inside a state chunk, checking the framework's wrapping around it.
std::string chunkText (const juce::MemoryBlock& chunk)
{
    // Fewer than 9 bytes cannot hold the 8-byte header and the closing zero, so such a chunk gives
    // an empty string.
    if (chunk.getSize() < 9)
        return {};
    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts only the text: the chunk size minus the 8 header bytes and the
    // closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);
    return std::string (bytes + 8, chunk.getSize() - 9);
}

std::unique_ptr<juce::XmlElement> xml (const std::string& text)
{
    // juce::parseXML gives a null pointer when the text does not parse, so tests can pass its
    // result straight to the readers.
    return juce::parseXML (juce::String::fromUTF8 (text.c_str()));
}

std::string valueXml (const std::string& name, const std::string& text)
{
    return R"(<Value property=")" + name + R"(" type="number">)" + text + "</Value>";
}

std::string presetFile (const std::string& propertiesAttributes, const std::string& values)
{
    // The Properties attributes are passed as raw text so tests can reorder, drop or corrupt the
    // identifier and versions.
    return R"(<talvorPatch version="1.0"><DeviceName>Lumidor RM4812</DeviceName><Properties )"
           + propertiesAttributes + ">" + values + "</Properties></talvorPatch>";
}

const std::string kOwnAttributes = R"(deviceProductID="com.talvor.lumidorrm4812" deviceVersion="1.0.1" presetVersion="1.0")";

// Distinct settings in every program and channel.
void fillPrograms (Processor& p, float offset)
{
    // Type values that cross the thresholds; read back as ceil (2v) * 0.5, they give 0, 0.5 (0.3),
    // 0.5, 1 (0.7), 1 and 0.5 (0.01).
    const float types[] = {0.0f, 0.3f, 0.5f, 0.7f, 1.0f, 0.01f};
    for (int prog = 0; prog < 12; ++prog)
    {
        // The offset's integer part flips the channel pattern: offsets 0.25 and 0.5 give (prog %
        // 2), 1.0 gives ((prog + 1) % 2).
        p.programs[prog].activeChannel = (prog + (int) offset) % 2;
        for (int ch = 0; ch < 2; ++ch)
        {
            p.setPresetPath (prog, ch, "Sub " + juce::String (prog) + "/P" + juce::String (ch) + ".trmp");
            auto& v = p.programs[prog].values[ch];
            // Switches are given 0 or a non-1 on value, so the round trip must turn 0.4 into 1.
            v[0] = (prog + ch) % 3 == 0 ? 0.0f : 0.4f;
            v[1] = types[(prog + ch) % 6];
            v[2] = (prog + ch) % 2 == 0 ? 1.0f : 0.0f;
            // Only this value depends on the offset, so a source and a target filled with
            // different offsets differ in every program.
            v[3] = offset + 0.0123456f * (float) prog + 0.1f * (float) ch;
            v[4] = 0.987654f - 0.01f * (float) prog;
            v[5] = 0.333333f + 0.02f * (float) ch;
        }
    }
}

float rounded5 (float v)
{
    // What a value becomes after being written with five decimals and read back: 0.123456 is
    // written "0.12346" and read as 0.12346f.
    return (float) juce::String ((double) v, 5).getDoubleValue();
}
} // namespace

//==============================================================================
TEST (PatchXml, FreshProcessorWritesTheExactLayouts)
{
    Processor p;

    // A preset file holds one channel's six values directly under Properties.
    EXPECT_EQ (singleLine (*p.writePreset (true)), kHeader + ">" + kDefaultValues + "</Properties></talvorPatch>");

    // A bank names the current program on Properties and holds 12 Presets, each with its own
    // active channel and two Channels.
    std::string bank = kHeader + R"( activePreset="0">)";
    for (int prog = 0; prog < 12; ++prog)
        bank += R"(<Preset preset=")" + std::to_string (prog) + R"(" activeChannel="0">)" + defaultChannels() + "</Preset>";
    bank += "</Properties></talvorPatch>";

    EXPECT_EQ (singleLine (*p.writePreset (false)), bank);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    // The framework's chunk carries an XML declaration in front.
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";
    // In the chunk, the bank follows the declaration and one space.
    EXPECT_EQ (chunkText (state), declaration + bank);

    // The program layout puts activeChannel on Properties and the two Channels directly under it,
    // without a Preset level.
    const std::string program = kHeader + R"( activeChannel="0">)" + defaultChannels() + "</Properties></talvorPatch>";
    EXPECT_EQ (singleLine (*p.writeCurrentProgram()), program);

    p.getCurrentProgramStateInformation (state);
    EXPECT_EQ (chunkText (state), declaration + program);
}

TEST (PatchXml, ValueEncoding)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    // Index 0 is on for any positive value; index 1 writes 0 up to 0, 1 up to 0.5 and 2 above,
    // with NaN as 0; indices 3 and 5 write five decimals, and non-finite values write the value a
    // fresh processor writes.
    const Case cases[] = {
        {0, 1.0f, "true"},
        {0, 0.0001f, "true"},
        {0, 0.0f, "false"},
        {0, -1.0f, "false"},
        {1, 0.0f, "0"},
        {1, 0.3f, "1"},
        {1, 0.5f, "1"},
        {1, 0.5001f, "2"},
        {1, 1.0f, "2"},
        {1, -0.4f, "0"},
        {1, 7.0f, "2"},
        {1, NAN, "0"},
        {3, 0.2f, "0.20000"},
        {4, 0.123456f, "0.12346"},
        {5, 1.0f, "1.00000"},
        {3, 1.0e-7f, "0.00000"},
        {3, 12345.5f, "12345.50000"},
        {5, -0.25f, "-0.25000"},
        {3, NAN, "0.20000"},
        {5, INFINITY, "0.50000"}, // non-finite: the default
    };

    for (const auto& c : cases)
        EXPECT_EQ (PatchXml::encodeValue (c.index, c.value), c.text) << c.index << " " << c.value;
}

TEST (PatchXml, BankRoundTripRestoresEveryProgramAndTheSelection)
{
    Processor source;
    fillPrograms (source, 0.25f);
    // Program 7 on channel B, so the restore must select both the program and its channel.
    source.programs[7].activeChannel = 1;
    source.setCurrentProgram (7);

    juce::MemoryBlock state;
    source.getStateInformation (state);

    Processor target;
    RecordingListener listener;
    target.addListener (&listener);
    // Cleared so the test sees the reader set them, not the constructor.
    target.presetChanged = target.parametersChanged = target.channelChanged = false;
    target.setStateInformation (state.getData(), (int) state.getSize());
    target.removeListener (&listener);

    EXPECT_EQ (target.getCurrentProgram(), 7);
    for (int prog = 0; prog < 12; ++prog)
    {
        EXPECT_EQ (target.programs[prog].activeChannel.load(), source.programs[prog].activeChannel.load()) << prog;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (target.getPresetPath (prog, ch), source.getPresetPath (prog, ch));
            const auto& in = source.programs[prog].values[ch];
            const auto& out = target.programs[prog].values[ch];
            // Switches come back as exactly 0 or 1, whatever on value was stored.
            EXPECT_EQ (out[0].load(), in[0] > 0.0f ? 1.0f : 0.0f);
            // The type comes back on its three steps, for example 0.7 as ceil (1.4) * 0.5 = 1.
            EXPECT_EQ (out[1].load(), std::ceil (2.0f * in[1]) * 0.5f) << "type " << in[1];
            EXPECT_EQ (out[2].load(), in[2] > 0.0f ? 1.0f : 0.0f);
            for (int i = 3; i < 6; ++i)
            {
                // Continuous values come back exactly as their five-decimal text reads, within
                // 5e-6 of the original.
                EXPECT_EQ (out[i].load(), rounded5 (in[i])) << prog << " " << ch << " " << i;
                EXPECT_NEAR (out[i].load(), in[i].load(), 5.0e-6f);
            }
        }
    }

    // Twice through setCurrentProgram: program 0's old values before anything
    // is read, then the stored program's active channel.
    ASSERT_EQ (listener.changes.size(), 12u);
    for (int i = 0; i < 6; ++i)
    {
        // The fresh target's program 0 still holds the defaults, which are sent before anything is
        // read.
        EXPECT_EQ (listener.changes[(size_t) i], std::make_pair (i, Processor::parameterDefaults[i]));
        // The second round sends program 7's channel B values after the bank was read.
        EXPECT_EQ (listener.changes[(size_t) i + 6], std::make_pair (i, target.programs[7].values[1][i].load()));
        EXPECT_EQ (target.getParameter (i), target.programs[7].values[1][i].load());
        EXPECT_EQ (target.liveValues[i].load(), target.programs[7].values[1][i].load());
    }
    EXPECT_TRUE (target.presetChanged && target.parametersChanged && target.channelChanged);

    // What was read is written back the same.
    juce::MemoryBlock again;
    // Write, read and write again must give identical bytes, so rounding settles after one pass.
    target.getStateInformation (again);
    Processor third;
    third.setStateInformation (again.getData(), (int) again.getSize());
    juce::MemoryBlock once_more;
    third.getStateInformation (once_more);
    EXPECT_EQ (again, once_more);
}

TEST (PatchXml, ProgramLayoutRestoresOnlyTheCurrentProgram)
{
    Processor source;
    fillPrograms (source, 0.5f);
    source.setCurrentProgram (5);
    // Source program 5 on channel B; fillPrograms with offset 0.5 had put it on A.
    source.programs[5].activeChannel = 1;
    juce::MemoryBlock state;
    source.getCurrentProgramStateInformation (state);

    Processor target;
    fillPrograms (target, 1.0f);
    target.setCurrentProgram (3);
    // Offset 1.0 puts program 3 on A, so reading channel B from the chunk is a visible change.
    ASSERT_EQ (target.programs[3].activeChannel.load(), 0);
    const Snapshot before (target);
    target.setCurrentProgramStateInformation (state.getData(), (int) state.getSize());
    const Snapshot after (target);

    // The program chunk lands in the current program, not in the program it was written from.
    EXPECT_EQ (target.getCurrentProgram(), 3);
    EXPECT_EQ (target.programs[3].activeChannel.load(), 1);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Paths are copied from source program 5 into target program 3.
        EXPECT_EQ (target.getPresetPath (3, ch), source.getPresetPath (5, ch));
        for (int i = 3; i < 6; ++i)
            EXPECT_EQ (target.programs[3].values[ch][i].load(), rounded5 (source.programs[5].values[ch][i]));
    }
    // liveValues follow program 3's channel B, which the read made active.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (target.liveValues[i].load(), target.programs[3].values[1][i].load());

    // Every other program keeps its channel, paths and values.
    for (int prog = 0; prog < 12; ++prog)
    {
        if (prog == 3)
            continue;
        EXPECT_EQ (after.channels[(size_t) prog], before.channels[(size_t) prog]);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto slot = (size_t) (prog * 2 + ch);
            EXPECT_EQ (after.paths[slot], before.paths[slot]);
            for (size_t i = 0; i < 6; ++i)
                EXPECT_EQ (after.values[slot * 6 + i], before.values[slot * 6 + i]) << prog;
        }
    }
}

TEST (PatchXml, HostStateReadersRefuseForeignTrees)
{
    Processor p;
    fillPrograms (p, 0.1f);
    p.setCurrentProgram (2);
    const Snapshot before (p);

    // In bank mode the result is 5 for each non-null tree here, refused or not, and 0 for none, so
    // the final Snapshot is what proves nothing was taken.
    EXPECT_EQ (p.readPreset (nullptr, false), 0);
    EXPECT_EQ (p.readPreset (xml (R"(<TalvorPatch><DeviceName/><Properties activePreset="3"/></TalvorPatch>)"), false), 5);
    EXPECT_EQ (p.readPreset (xml ("<talvorPatch version=\"1.0\">text only</talvorPatch>"), false), 5);
    // A bank without "Properties" holds nothing to restore: it neither
    // selects a program nor counts as restored.
    for (const char* noProperties : {"<talvorPatch><x/></talvorPatch>", "<talvorPatch><DeviceName>Lumidor RM4812</DeviceName><properties/></talvorPatch>"})
    {
        EXPECT_EQ (p.readPreset (xml (noProperties), false), 5);
        const auto chunk = TestSupport::chunkFromText (noProperties);
        // restoreState reports false, so a host-state read of such a chunk does not count as
        // restored.
        EXPECT_FALSE (p.restoreState (chunk.getData(), (int) chunk.getSize())) << noProperties;
    }
    // The program reader refuses a missing tree and a root name that differs in case, but takes an
    // empty root; the final Snapshot shows that this took nothing either.
    EXPECT_FALSE (p.readCurrentProgram (nullptr));
    EXPECT_FALSE (p.readCurrentProgram (xml ("<talvorpatch><Properties/></talvorpatch>")));
    EXPECT_TRUE (p.readCurrentProgram (xml ("<talvorPatch/>")));

    // An empty chunk, bare XML without the header, and bytes that are no chunk at all.
    for (const std::string& bad : {std::string(), std::string ("<talvorPatch/>"), std::string ("\x01\x02\x03\x04 garbage garbage")})
    {
        p.setStateInformation (bad.data(), (int) bad.size());
        p.setCurrentProgramStateInformation (bad.data(), (int) bad.size());
    }
    // A null pointer with a non-zero size must be refused, not read.
    p.setStateInformation (nullptr, 100);
    p.setCurrentProgramStateInformation (nullptr, 100);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    // Truncated copies of a real chunk: empty, header only, header and one byte, a fragment, half,
    // and one that lacks its last two bytes, so none holds a complete document.
    for (int size : {0, 8, 9, 40, (int) state.getSize() / 2, (int) state.getSize() - 2})
    {
        p.setStateInformation (state.getData(), size);
        p.setCurrentProgramStateInformation (state.getData(), size);
    }

    EXPECT_TRUE (Snapshot (p) == before);
}

TEST (PatchXml, BankReadingMendsOutOfRangeFields)
{
    // activeChannel 7 and -1 mean A; an activePreset naming no program ends on
    // program 0; a thirteenth Preset and a third Channel are ignored. Each
    // channel's compressor value tells where it came from.
    std::string bank = kHeader + R"( activePreset="99">)";
    // Thirteen Presets all numbered 0 and three Channels all numbered 0, so position decides where
    // each goes, not the attributes.
    for (int prog = 0; prog < 13; ++prog)
    {
        const char* channel = prog == 1 ? "7" : (prog == 2 ? "-1" : "1");
        bank += R"(<Preset preset="0" activeChannel=")" + std::string (channel) + R"(">)";
        for (int k = 0; k < 3; ++k)
            bank += R"(<Channel channel="0" presetPath="x.trmp">)" + valueXml ("compressor", std::to_string ((prog * 10 + k) / 1000.0)) + "</Channel>";
        bank += "</Preset>";
    }
    bank += "</Properties></talvorPatch>";

    Processor p;
    EXPECT_EQ (p.readPreset (xml (bank), false), 5);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.programs[0].activeChannel.load(), 0); // the no-match selection is program 0, channel A
    EXPECT_EQ (p.programs[1].activeChannel.load(), 0);
    EXPECT_EQ (p.programs[2].activeChannel.load(), 0);
    EXPECT_EQ (p.programs[11].activeChannel.load(), 1);
    // 0.111 is Preset 11, Channel 1: the second Channel goes to B despite its channel="0", and the
    // third Channel, 0.112, was ignored.
    EXPECT_EQ (p.programs[11].values[1][HostParameter::compressor].load(), 0.111f);
    // Program 0, channel A holds the first Preset's first Channel, (0 + 0) / 1000.
    EXPECT_EQ (p.programs[0].values[0][HostParameter::compressor].load(), 0.0f);

    // An activePreset whose channel text was bad selects that program on A.
    const auto select = [&bank] (const char* active)
    { return juce::String (bank).replace ("activePreset=\"99\"", active).toStdString(); };
    EXPECT_EQ (p.readPreset (xml (select ("activePreset=\"1\"")), false), 5);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (p.programs[1].activeChannel.load(), 0);
    // 0.01 is Preset 1, Channel 0: its channel text 7 left it on A, so A's value is live.
    EXPECT_EQ (p.getParameter (HostParameter::compressor), 0.01f);
    EXPECT_EQ (p.readPreset (xml (select ("activePreset=\"4\"")), false), 5);
    EXPECT_EQ (p.getCurrentProgram(), 4);
    EXPECT_EQ (p.programs[4].activeChannel.load(), 1);
    // Preset 4's channel text 1 is in range, so B is active and (40 + 1) / 1000 is live.
    EXPECT_EQ (p.getParameter (HostParameter::compressor), 0.041f);

    // Program layout: activeChannel 2 means A.
    const std::string program = kHeader + R"( activeChannel="2"><Channel/><Channel/></Properties></talvorPatch>)";
    // Program 4 is set to B first, so reading back A is a visible change.
    p.programs[4].activeChannel = 1;
    EXPECT_TRUE (p.readCurrentProgram (xml (program)));
    EXPECT_EQ (p.programs[4].activeChannel.load(), 0);
}

TEST (PatchXml, ElementAfterPropertiesKeepsTheStoredSelection)
{
    Processor source;
    fillPrograms (source, 0.0f);
    source.setCurrentProgram (9);
    const int channel = source.programs[9].activeChannel.load();

    // The bank as written, with program 9 selected, plus an element after Properties.
    auto tree = source.writePreset (false);
    tree->createNewChildElement ("Extension")->setAttribute ("x", "1");

    Processor target;
    target.readPreset (std::move (tree), false);
    // The extra element must not reset the selection to program 0 or channel A.
    EXPECT_EQ (target.getCurrentProgram(), 9);
    EXPECT_EQ (target.programs[9].activeChannel.load(), channel);
}

TEST (PatchXml, PresetFileResultsAndProductIdentifierByPosition)
{
    const std::string values = valueXml ("compressor", "0.75");
    struct Case
    {
        const char* what;
        std::string text;
        int result;
    };
    // The identifier is read from the first Properties attribute and the version from the third,
    // whatever their names: 1 loads, 4 loads a newer version, 2 refuses another product, 0 finds
    // no Properties.
    const Case cases[] = {
        {"own", presetFile (kOwnAttributes, values), 1},
        {"older version", presetFile (R"(deviceProductID="com.talvor.lumidorrm4812" deviceVersion="1.0.1" presetVersion="0.9")", values), 1},
        {"newer version", presetFile (R"(deviceProductID="com.talvor.lumidorrm4812" deviceVersion="1.0.1" presetVersion="1.1")", values), 4},
        {"names ignored", presetFile (R"(a="com.talvor.lumidorrm4812" b="" c="2")", values), 4},
        {"no Properties", R"(<talvorPatch version="1.0"><DeviceName>Lumidor RM4812</DeviceName></talvorPatch>)", 0},
        {"wrong root", "<talvorpatch><Properties deviceProductID=\"com.talvor.lumidorrm4812\"/></talvorpatch>", 0},
        {"no children", "<talvorPatch version=\"1.0\"/>", 0},
        {"other product", presetFile (R"(deviceProductID="com.talvor.other" deviceVersion="1.0.1" presetVersion="1.0")", values), 2},
        {"identifier not first", presetFile (R"(deviceVersion="1.0.1" deviceProductID="com.talvor.lumidorrm4812" presetVersion="1.0")", values), 2},
        {"case differs", presetFile (R"(deviceProductID="COM.talvor.lumidorrm4812")", values), 2},
        {"no attributes", presetFile ("", values), 2},
    };

    for (const auto& c : cases)
    {
        Processor p;
        const Snapshot before (p);
        EXPECT_EQ (p.readPreset (xml (c.text), true), c.result) << c.what;
        // Only results 1 and 4 load the values; every other result must leave the processor as it
        // was.
        const bool loaded = c.result == 1 || c.result == 4;
        EXPECT_EQ (p.getParameter (HostParameter::compressor), loaded ? 0.75f : 0.2f) << c.what;
        if (! loaded)
        {
            EXPECT_TRUE (Snapshot (p) == before) << c.what;
        }
        // Reading a preset file never changes the stored path of program 0, channel A.
        EXPECT_EQ (p.getPresetPath (0, 0), "Init.trmp") << c.what;
    }

    Processor p;
    EXPECT_EQ (p.readPreset (nullptr, true), 0);
}

TEST (PatchXml, ValueReadingIsLenientButKeepsNonFiniteNumbersOut)
{
    struct Case
    {
        const char* property;
        const char* text;
        int index;
        float expected; // NAN: the value is kept
    };
    const Case cases[] = {
        {"onBypass", "true", HostParameter::onBypass, 1.0f},
        {"onBypass", "TRUE", HostParameter::onBypass, 0.0f},
        {"onBypass", " \n\ttrue  ", HostParameter::onBypass, 1.0f},
        {"onBypass", "1", HostParameter::onBypass, 0.0f},
        {"linkOn", "true", HostParameter::linkOn, 1.0f},
        {"linkOn", "", HostParameter::linkOn, 0.0f},
        {"compressorType", "2", HostParameter::compressorType, 1.0f},
        {"compressorType", "1", HostParameter::compressorType, 0.5f},
        {"compressorType", "0.5", HostParameter::compressorType, 0.5f}, // 0.25 selects the second model
        {"compressorType", "zero", HostParameter::compressorType, 0.0f},
        {"compressor", "0.12345", HostParameter::compressor, 0.12345f},
        {"compressor", "  0.25xyz", HostParameter::compressor, 0.25f},
        {"release", "abc", HostParameter::release, 0.0f},
        {"release", "-3", HostParameter::release, 0.0f}, // held to 0..1
        {"level", "7", HostParameter::level, 1.0f},
        {"level", "2e-3", HostParameter::level, 0.002f},
        {"level", "nan", HostParameter::level, NAN},
        {"level", "inf", HostParameter::level, NAN},
        {"level", "-1e39", HostParameter::level, NAN},
        {"compressorType", "1e400", HostParameter::compressorType, NAN},
        {"Level", "0.9", HostParameter::level, NAN},
    };

    for (const auto& c : cases)
    {
        const std::string values = R"(<Value property=")" + std::string (c.property) + R"(" type="x">)" + c.text + "</Value>";

        Processor live;
        // A known value set beforehand, so a reader that keeps the value can be told from one that
        // writes 0.
        live.setParameter (c.index, 0.625f);
        EXPECT_EQ (live.readPreset (xml (presetFile (kOwnAttributes, values)), true), 1);
        // A switch holds what 0.625 acts as.
        const float kept = Processor::keptValue (c.index, 0.625f, 0.0f);
        const float expected = std::isnan (c.expected) ? kept : c.expected;
        EXPECT_EQ (live.getParameter (c.index), expected) << c.property << " '" << c.text << "'";
        EXPECT_EQ (live.liveValues[c.index].load(), expected) << c.property;

        Processor stored;
        auto tree = xml ("<Channel>" + values + "</Channel>");
        // Into program 6, channel B; a value that a live read would keep is stored as the
        // parameter's default instead.
        stored.storePresetElement (tree->getFirstChildElement(), 6, 1);
        EXPECT_EQ (stored.programs[6].values[1][c.index].load(), std::isnan (c.expected) ? Processor::parameterDefaults[c.index] : c.expected)
            << c.property << " '" << c.text << "'";
    }

    // Out-of-range targets and a missing run write nothing.
    Processor p;
    const Snapshot before (p);
    auto tree = xml ("<Channel>" + valueXml ("level", "0.9") + "</Channel>");
    // Programs outside 0..11 and channels outside 0..1 must write nowhere.
    for (auto [prog, ch] : {std::pair (12, 0), std::pair (-1, 0), std::pair (0, 2), std::pair (0, -1)})
        p.storePresetElement (tree->getFirstChildElement(), prog, ch);
    // A null element, stored or read, changes nothing.
    p.storePresetElement (nullptr, 0, 0);
    p.readPresetElement (nullptr);
    EXPECT_TRUE (Snapshot (p) == before);
}

TEST (PatchXml, PresetFileSendsValuesToTheHostInFileOrder)
{
    Processor p;
    RecordingListener listener;
    p.addListener (&listener);
    // The unknown property is skipped, and the last Value has no type attribute but is still read.
    const std::string values = valueXml ("level", "0.1") + valueXml ("unknown", "0.3") + valueXml ("compressorType", "2")
                               + R"(<Value property="linkOn">true</Value>)";
    EXPECT_EQ (p.readPreset (xml (presetFile (kOwnAttributes, values)), true), 1);
    p.removeListener (&listener);

    const std::vector<std::pair<int, float>> expected{{HostParameter::level, 0.1f},
                                                      {HostParameter::compressorType, 1.0f},
                                                      {HostParameter::linkOn, 1.0f}};
    // Exactly one notification per known property, in file order, with the type 2 read as 1.
    EXPECT_EQ (listener.changes, expected);
    EXPECT_TRUE (p.parametersChanged.load());
}

TEST (PatchXml, ComparePreset)
{
    Processor p;
    p.setParameter (HostParameter::compressor, 0.4321f);
    p.setParameter (HostParameter::onBypass, 0.5f); // an on value other than 1 still equals "true"

    // comparePreset returns true when the file differs; the processor's own file, just written,
    // does not differ, even with a switch set to 0.5.
    EXPECT_FALSE (p.comparePreset (p.writePreset (true)));
    // A missing tree and a tree with another root name give false, not a difference.
    EXPECT_FALSE (p.comparePreset (nullptr));
    EXPECT_FALSE (p.comparePreset (xml ("<TalvorPatch><Properties>" + valueXml ("level", "0.9") + "</Properties></TalvorPatch>")));

    auto file = p.writePreset (true);
    // A change of 1e-4 after writing makes the same file differ.
    p.setParameter (HostParameter::compressor, 0.4322f);
    EXPECT_TRUE (p.comparePreset (std::move (file)));

    // The bank and program layouts hold no Value directly under Properties.
    p.setParameter (HostParameter::level, 0.9f);
    EXPECT_FALSE (p.comparePreset (p.writePreset (false)));
    EXPECT_FALSE (p.comparePreset (p.writeCurrentProgram()));

    struct Case
    {
        int index;
        float current;
        std::string values;
        bool differs;
    };
    const Case cases[] = {
        {1, 0.3f, valueXml ("compressorType", "1"), false}, // 0.3 is kept as the 0.5 it acts as
        {1, 0.3f, valueXml ("compressorType", "2"), true},
        {1, 0.5f, valueXml ("compressorType", "1"), false},
        {3, 0.2f, valueXml ("compressor", "0.20000"), false},
        {3, 0.2f, valueXml ("compressor", "0.200005"), false}, // below 1e-5 apart
        {3, 0.2f, valueXml ("compressor", "0.20002"), true},
        {0, 0.0f, R"(<Value property="onBypass">TRUE</Value>)", false},
        {2, 1.0f, R"(<Value property="linkOn"> true </Value>)", false},
        {2, -0.5f, R"(<Value property="linkOn">false</Value>)", false}, // kept as 0
        {2, 0.5f, R"(<Value property="linkOn">false</Value>)", true},
        {4, 0.5f, valueXml ("releases", "0.9") + valueXml ("release", "0.5"), false},
        {5, 0.5f, valueXml ("level", "nan"), false},
    };
    for (const auto& c : cases)
    {
        Processor q;
        q.setParameter (c.index, c.current);
        EXPECT_EQ (q.comparePreset (xml (presetFile (kOwnAttributes, c.values))), c.differs) << c.values;
    }

    // The comparison itself takes the stored value as it is.
    {
        Processor q;
        q.programs[0].values[0][HostParameter::compressorType] = 0.3f;
        // The stored 0.3 is compared with the 0.5 that "1" reads as, so the two differ.
        EXPECT_TRUE (q.comparePreset (xml (presetFile (kOwnAttributes, valueXml ("compressorType", "1")))));
    }

    // Compared against the active channel's values, not liveValues.
    Processor q;
    // Channel B is made active with 0.9 while liveValues still hold the default 0.2.
    q.programs[0].activeChannel = 1;
    q.programs[0].values[1][HostParameter::compressor] = 0.9f;
    // The file's 0.2 matches liveValues but not channel B's 0.9, so it differs.
    EXPECT_TRUE (q.comparePreset (xml (presetFile (kOwnAttributes, valueXml ("compressor", "0.2")))));
    EXPECT_FALSE (q.comparePreset (xml (presetFile (kOwnAttributes, valueXml ("compressor", "0.9")))));
}

TEST (PatchXml, PresetPathsFromOutsideStayInsideThePresetFolder)
{
    const auto folder = Processor::getUserPresetFolder();
    const auto inside = folder.getFullPathName();
    // Backslashes become slashes and empty or "." parts drop; a path that climbs out or is
    // absolute outside the folder keeps only its file name; one inside the folder becomes
    // relative; a name starting with '~' gets "./" in front; empty, over-long or nameless paths
    // become Init.trmp.
    const std::pair<juce::String, juce::String> cases[] = {
        {"Init.trmp", "Init.trmp"},
        {"Sub/Deep/My Preset.trmp", "Sub/Deep/My Preset.trmp"},
        {"Sub\\Win.trmp", "Sub/Win.trmp"},
        {"./Sub//A.trmp", "Sub/A.trmp"},
        {"../../../.bashrc", ".bashrc"},
        {"Sub/../../x.trmp", "x.trmp"},
        {"Sub/..", "Init.trmp"},
        {"/etc/passwd", "passwd"},
        {"~/evil.trmp", "evil.trmp"},
        {"~", "./~"},
        {"/tmp/~other", "./~other"},
        {"~user/x.trmp", "x.trmp"},
        {"~user.trmp", "./~user.trmp"},
        {"./~user.trmp", "./~user.trmp"},
        {"Sub/~x.trmp", "Sub/~x.trmp"},
        {inside + "/~in.trmp", "./~in.trmp"},
        {juce::String::repeatedString ("a", PresetPath::maxLength), juce::String::repeatedString ("a", PresetPath::maxLength)},
        {juce::String::repeatedString ("a", PresetPath::maxLength + 1), "Init.trmp"},
        {"C:\\Users\\me\\Presets\\Win.trmp", "Win.trmp"},
        {"\\\\server\\share\\x.trmp", "x.trmp"},
        {inside + "/Sub/Abs.trmp", "Sub/Abs.trmp"},
        {inside + "/../Other/x.trmp", "x.trmp"},
        {inside + "-sibling/x.trmp", "x.trmp"},
        {"a" + inside + "/x.trmp", "x.trmp"},
        {"", "Init.trmp"},
        {"/", "Init.trmp"},
        {"..", "Init.trmp"},
    };

    // Each safe form is its own: a path read back and saved again settles.
    for (const auto& [stored, expected] : cases)
    {
        // Sanitising the result again returns it unchanged, so a path read, saved and read again
        // stays the same.
        EXPECT_EQ (PatchXml::sanitisePresetPath (stored, folder), expected) << stored;
        EXPECT_EQ (PatchXml::sanitisePresetPath (expected, folder), expected) << stored;
        // Every result must resolve to a child of the preset folder.
        EXPECT_TRUE (folder.getChildFile (expected).isAChildOf (folder)) << stored;
    }

    // A name the window sets is kept in the same form, and stays through
    // saving and restoring twice.
    {
        Processor first;
        // setPresetPath applies the same rules as the readers, so the window and host state store
        // the same form.
        first.setPresetPath (2, 0, "~user.trmp");
        first.setPresetPath (2, 1, juce::String::repeatedString ("b", PresetPath::maxLength + 1));
        EXPECT_EQ (first.getPresetPath (2, 0), "./~user.trmp");
        EXPECT_EQ (first.getPresetPath (2, 1), "Init.trmp");
        juce::MemoryBlock firstState, secondState;
        first.getStateInformation (firstState);
        Processor second;
        second.setStateInformation (firstState.getData(), (int) firstState.getSize());
        second.getStateInformation (secondState);
        EXPECT_EQ (second.getPresetPath (2, 0), "./~user.trmp");
        // The whole state chunk is byte-identical after one restore and save.
        EXPECT_TRUE (secondState == firstState);
    }

    // Through host state: the stored path is replaced by its safe form.
    Processor source;
    // setPresetPath stores these in their sanitised form, and the state written from them is read
    // back with the same result.
    source.setPresetPath (0, 0, "../../escape.trmp");
    source.setPresetPath (0, 1, "/tmp/outside/b.trmp");
    juce::MemoryBlock state;
    source.getStateInformation (state);
    Processor target;
    target.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (target.getPresetPath (0, 0), "escape.trmp");
    EXPECT_EQ (target.getPresetPath (0, 1), "b.trmp");

    // The program chunk reader applies the same path rules.
    source.getCurrentProgramStateInformation (state);
    target.setCurrentProgramStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (target.getPresetPath (0, 0), "escape.trmp");
}

TEST (PatchXml, ParserGuardsRefuseHostileText)
{
    Processor p;
    const Snapshot before (p);

    // Each text goes to both chunk readers and to parseDocument, and none may give a tree.
    auto feed = [&p] (const std::string& text)
    {
        const auto chunk = TestSupport::chunkFromText (text);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        p.setCurrentProgramStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (PatchXml::parseDocument (juce::String (text)), nullptr) << text.substr (0, 60);
    };

    // Far deeper than the parser's recursion could survive.
    std::string deep;
    // 200000 nested start tags.
    for (int i = 0; i < 200000; ++i)
        deep += "<talvorPatch>";
    feed (deep);

    std::string deepSelfClosingTrick;
    // The '/>' sits inside a quoted attribute value, so none of these 100 elements closes itself
    // and the nesting only deepens.
    for (int i = 0; i < 100; ++i)
        deepSelfClosingTrick += "<a x='/>'>";
    feed (deepSelfClosingTrick);

    // An entity defined through itself, and an entity declaration inside an element.
    feed (R"(<!DOCTYPE talvorPatch [<!ENTITY a "&a;&a;">]><talvorPatch>&a;</talvorPatch>)");
    feed ("<talvorPatch><!ENTITY x 'y'><Properties/></talvorPatch>");
    // The framework's parser never returns from these: a processing
    // instruction followed by text inside an element, also when an earlier
    // attribute error hid it inside what looks like a quoted value.
    feed ("<talvorPatch><DeviceName><?pi?>text</DeviceName></talvorPatch>");
    feed (R"(<talvorPatch><Preset><Value a="x><Value b="y" c="z">0.5<?pi?>0</Value></Preset></talvorPatch>)");
    feed ("<talvorPatch><Value></Channel></talvorPatch>"); // mismatched closing tag
    feed ("<talvorPatch><-1 a='b'/></talvorPatch>");       // not a name

    // A bank padded with spaces to the size limit, so the whole text is larger than
    // maxDocumentBytes.
    std::string huge = kHeader + " activePreset=\"1\">";
    huge += std::string ((size_t) PatchXml::maxDocumentBytes, ' ');
    huge += "</Properties></talvorPatch>";
    feed (huge);

    // None of the refused texts changed any field of the processor.
    EXPECT_TRUE (Snapshot (p) == before);

    // The format's own depth and the usual extras still parse.
    EXPECT_NE (PatchXml::parseDocument ("<?xml version=\"1.0\"?><!-- c --><talvorPatch><a><b><c><d><e/></d></c></b></a><![CDATA[<x>]]></talvorPatch>"), nullptr);

    // A chunk whose length field exceeds the data reads what is there; bytes
    // after the document are refused, a broken sequence inside is harmless.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    juce::MemoryBlock longer (state);
    // The second 32-bit word, the length field, is set far beyond the data.
    reinterpret_cast<juce::uint32*> (longer.getData())[1] = 0x7fffffff;
    EXPECT_NE (PatchXml::parseStateChunk (longer.getData(), (int) longer.getSize()), nullptr);
    const std::string broken = "<talvorPatch/>\xf4";
    // The size passed covers the header and the text, so the stray byte after the document is part
    // of what is read.
    EXPECT_EQ (PatchXml::parseStateChunk (TestSupport::chunkFromText (broken).getData(), (int) broken.size() + 8), nullptr);
    for (const std::string brokenInside : {"<talvorPatch>\xf4</talvorPatch>\n", "<talvorPatch a='\xe0\x80'>\xc0\xff\xed\xa0\x80</talvorPatch>"})
    {
        auto tree = PatchXml::parseStateChunk (TestSupport::chunkFromText (brokenInside).getData(), (int) brokenInside.size() + 8);
        ASSERT_NE (tree, nullptr);
        // Each broken sequence inside the document reads as U+FFFD rather than failing the parse.
        EXPECT_TRUE (tree->getAllSubText().containsChar (0xfffd));
    }
    // A broken lead byte just before the end would step over the terminator.
    const std::string leadAtEnd = "<talvorPatch>\xf4>";
    EXPECT_EQ (PatchXml::parseStateChunk (TestSupport::chunkFromText (leadAtEnd).getData(), (int) leadAtEnd.size() + 8), nullptr);
}

TEST (PatchXml, PresetFilesParseFromDisk)
{
    const auto dir = juce::File::createTempFile ("patchxml");
    ASSERT_TRUE (dir.createDirectory());

    Processor p;
    p.setParameter (HostParameter::release, 0.8f);
    const auto file = dir.getChildFile ("A.trmp");
    // Written as UTF-8 and wrapped at 60 columns, the way a preset file is saved.
    ASSERT_TRUE (p.writePreset (true)->writeToFile (file, "", "UTF-8", 60));

    Processor q;
    EXPECT_EQ (q.readPreset (PatchXml::parseFile (file), true), 1);
    EXPECT_EQ (q.getParameter (HostParameter::release), 0.8f);
    // A file read from disk compares equal to the settings it came from.
    EXPECT_FALSE (q.comparePreset (PatchXml::parseFile (file)));

    const auto utf16 = dir.getChildFile ("B.trmp");
    juce::FileOutputStream out (utf16);
    // The same document as UTF-16 with a byte-order mark must read the same way.
    out.writeText (juce::String (presetFile (kOwnAttributes, valueXml ("release", "0.3"))), true, true, nullptr);
    out.flush();
    EXPECT_EQ (q.readPreset (PatchXml::parseFile (utf16), true), 1);
    EXPECT_EQ (q.getParameter (HostParameter::release), 0.3f);

    // Broken UTF-8 in a file reads as in host state: each stray byte as
    // U+FFFD, never as some other character. With the UTF-8 byte-order
    // mark too.
    const std::string broken = "<r a=\"x\x81y\xc0\">x\x81y\xed\xa0\x80</r>";
    // Here the size covers the header, the text and the closing zero.
    const auto fromState = PatchXml::parseStateChunk (TestSupport::chunkFromText (broken).getData(), (int) broken.size() + 9);
    ASSERT_NE (fromState, nullptr);
    // Each stray byte in the attribute becomes one U+FFFD.
    EXPECT_EQ (fromState->getAttributeValue (0), juce::String::fromUTF8 ("x\xef\xbf\xbdy\xef\xbf\xbd"));
    for (const std::string& mark : {std::string(), std::string ("\xef\xbb\xbf")})
    {
        const auto brokenFile = dir.getChildFile ("broken.trmp");
        ASSERT_TRUE (brokenFile.replaceWithData ((mark + broken).data(), mark.size() + broken.size()));
        const auto fromFile = PatchXml::parseFile (brokenFile);
        ASSERT_NE (fromFile, nullptr);
        EXPECT_EQ (fromFile->getAttributeValue (0), fromState->getAttributeValue (0));
        EXPECT_EQ (fromFile->getAllSubText(), fromState->getAllSubText());
    }

    // A missing file and a folder both give no tree.
    EXPECT_EQ (PatchXml::parseFile (dir.getChildFile ("missing.trmp")), nullptr);
    EXPECT_EQ (PatchXml::parseFile (dir), nullptr);

    // A named pipe would block the reader forever.
    const auto pipe = dir.getChildFile ("pipe.trmp");
    // A named pipe with no writer: parseFile must return no tree instead of waiting for one.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (PatchXml::parseFile (pipe), nullptr);
    dir.deleteRecursively();
}

TEST (PatchXml, APresetPathSwappedForANamedPipeWhileBeingReadNeverBlocks)
{
    // Another process swaps the preset for a named pipe and back, as fast as
    // it can: a reader that checks the path and then opens it can find the
    // pipe in between and wait for a writer forever.
    const auto dir = juce::File::createTempFile ("patchxmlswap");
    ASSERT_TRUE (dir.createDirectory());
    const auto path = dir.getChildFile ("swapped.trmp").getFullPathName().toStdString();
    const auto regular = dir.getChildFile ("regular").getFullPathName().toStdString();
    const auto fifo = dir.getChildFile ("fifo").getFullPathName().toStdString();
    const auto staged = dir.getChildFile ("staged").getFullPathName().toStdString();

    // The regular file holds a valid preset file with no values.
    ASSERT_TRUE (dir.getChildFile ("regular").replaceWithText (presetFile (kOwnAttributes, "")));
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0644), 0);
    // The read path starts as a hard link to the regular file.
    ASSERT_EQ (::link (regular.c_str(), path.c_str()), 0);

    std::atomic<bool> stop{false};
    std::thread swapper ([&]
                         {
        // Hard links keep the pipe reachable under its own name, so a reader
        // stuck on it can be released at the end.
        for (int i = 0; ! stop.load(); ++i)
        {
            ::unlink (staged.c_str());
            // link and rename replace the path in one step, alternating between the pipe and the
            // regular file; staged is unlinked first because link fails when its target exists.
            if (::link ((i % 2 == 0 ? fifo : regular).c_str(), staged.c_str()) == 0)
                ::rename (staged.c_str(), path.c_str());
        } });

    // 3000 reads on their own thread, so a blocked read cannot stop the test from reaching its
    // deadline.
    auto reads = std::async (std::launch::async, [&]
                             {
        int trees = 0;
        for (int i = 0; i < 3000; ++i)
            if (PatchXml::parseFile (juce::File (path)) != nullptr)
                ++trees;
        return trees; });

    // Twenty seconds is far longer than 3000 reads of a small file take unless one of them is
    // stuck.
    const bool finished = reads.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    stop = true;
    swapper.join();

    if (! finished)
    {
        // Release the stuck reader so that the test program can go on.
        while (reads.wait_for (std::chrono::milliseconds (10)) != std::future_status::ready)
        {
            // A non-blocking open for writing succeeds only while a reader has the pipe open;
            // opening and closing it ends the stuck read.
            const int writer = ::open (fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }
    }

    EXPECT_TRUE (finished) << "a read blocked on the named pipe";
    // At least one read must have caught the regular file, so the reads were not all refused.
    EXPECT_GT (reads.get(), 0) << "the regular file was never read";
    dir.deleteRecursively();
}
