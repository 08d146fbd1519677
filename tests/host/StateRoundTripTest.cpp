#include "HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

// Host state through the built VST3, as a host stores it in a project: the
// host's chunk holds the plug-in's component state (base64, under
// "IComponent"), which is the wrapper's bank header followed by the
// processor's own state.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::String error;
    auto plugin = HostFixture::loadVst3 (sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

/** The plug-in's component state inside a host chunk. */
juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

/** A host chunk whose component state is replaced (the controller's is kept). */
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr)
        return {};

    if (auto* element = xml->getChildByName ("IComponent"))
        xml->removeChildElement (element, true);
    xml->createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

/** Where the processor's own state (the framework's XML chunk, which starts
    with the bytes "VC2!") begins inside a component state, or -1. */
int processorChunkOffset (const juce::MemoryBlock& component)
{
    const auto* bytes = static_cast<const char*> (component.getData());
    for (int i = 0; i + 8 <= (int) component.getSize(); ++i)
        if (bytes[i] == 'V' && bytes[i + 1] == 'C' && bytes[i + 2] == '2' && bytes[i + 3] == '!')
            return i;
    return -1;
}

/** The patch XML inside a component state. */
std::unique_ptr<juce::XmlElement> patchOf (const juce::MemoryBlock& component)
{
    const int offset = processorChunkOffset (component);
    if (offset < 0)
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (component.getData()) + offset,
                                                   (int) component.getSize() - offset);
}

juce::String fiveDecimals (juce::Random& rng)
{
    return juce::String (rng.nextInt (100001) / 100000.0, 5);
}

/** A bank with every program and A/B channel different: values (already at
    the five decimals that the format keeps), types, switches, preset paths,
    active channels and the active program. The active one is switched on so
    that renders show its settings. */
juce::XmlElement randomBank (juce::Random& rng, int& activeProgram)
{
    const char* names[] = {"onBypass", "compressorType", "linkOn", "compressor", "release", "level"};
    activeProgram = rng.nextInt (12);

    juce::XmlElement root ("talvorPatch");
    root.setAttribute ("version", "1.0");
    root.createNewChildElement ("DeviceName")->addTextElement ("Lumidor RM4812");
    auto* properties = root.createNewChildElement ("Properties");
    properties->setAttribute ("deviceProductID", "placeholder"); // replaced from the plug-in's own state
    properties->setAttribute ("deviceVersion", "1.0.1");
    properties->setAttribute ("presetVersion", "1.0");
    properties->setAttribute ("activePreset", activeProgram);

    for (int p = 0; p < 12; ++p)
    {
        const int activeChannel = rng.nextInt (2);
        auto* preset = properties->createNewChildElement ("Preset");
        preset->setAttribute ("preset", p);
        preset->setAttribute ("activeChannel", activeChannel);

        for (int k = 0; k < 2; ++k)
        {
            auto* channel = preset->createNewChildElement ("Channel");
            channel->setAttribute ("channel", k);
            channel->setAttribute ("presetPath", "Random " + juce::String (p) + "/Preset " + juce::String (rng.nextInt (1000)) + ".trmp");
            const bool active = p == activeProgram && k == activeChannel;

            for (int i = 0; i < 6; ++i)
            {
                auto* value = channel->createNewChildElement ("Value");
                value->setAttribute ("property", names[i]);
                value->setAttribute ("type", i == 0 || i == 2 ? "boolean" : "number");
                juce::String text;
                if (i == 0)
                    text = active || rng.nextBool() ? "true" : "false";
                else if (i == 2)
                    text = rng.nextBool() ? "true" : "false";
                else if (i == 1)
                    text = juce::String (rng.nextInt (3));
                else
                    text = fiveDecimals (rng);
                value->addTextElement (text);
            }
        }
    }
    return root;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin)
{
    plugin.enableAllBuses();
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> all (2, (int) sampleRate / 2);
    juce::Random noise (1234);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < all.getNumSamples(); ++i)
            all.setSample (ch, i, (noise.nextFloat() * 2.0f - 1.0f) * (0.2f + 0.7f * (float) std::abs (std::sin (0.0004 * i))));

    juce::MidiBuffer midi;
    for (int pos = 0; pos < all.getNumSamples(); pos += blockSize)
    {
        const int n = std::min (blockSize, all.getNumSamples() - pos);
        float* channels[2] = {all.getWritePointer (0) + pos, all.getWritePointer (1) + pos};
        juce::AudioBuffer<float> block (channels, 2, n);
        plugin.processBlock (block, midi);
    }

    plugin.releaseResources();
    return all;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// The product id that a state's patch XML carries.
juce::String productIdOf (const juce::MemoryBlock& state)
{
    return patchOf (componentState (state))->getChildByName ("Properties")->getAttributeValue (0);
}

bool stateHoldsPatchXml (juce::AudioPluginInstance& plugin)
{
    auto patch = patchOf (componentState (saveState (plugin)));
    return patch != nullptr && patch->hasTagName ("talvorPatch") && patch->getChildByName ("Properties") != nullptr;
}
} // namespace

TEST (StateInVst3Host, RandomBankRoundTripsByteForByteAndSoundsTheSame)
{
    auto original = loadVst3();
    ASSERT_NE (original, nullptr);
    ASSERT_TRUE (stateHoldsPatchXml (*original)) << "the state holds no patch XML";

    const auto freshState = saveState (*original);
    const auto productId = productIdOf (freshState);

    for (int seed = 1; seed <= 3; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random rng (seed);
        int activeProgram = 0;
        auto bank = randomBank (rng, activeProgram);
        bank.getChildByName ("Properties")->setAttribute ("deviceProductID", productId);

        // The plain processor chunk as component state: the wrapper hands
        // state without its bank header straight to the processor.
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (bank, chunk);
        auto a = loadVst3();
        ASSERT_NE (a, nullptr);
        const auto randomState = withComponentState (freshState, chunk);
        a->setStateInformation (randomState.getData(), (int) randomState.getSize());
        EXPECT_EQ (a->getCurrentProgram(), activeProgram);

        const auto saved = saveState (*a);
        auto savedPatch = patchOf (componentState (saved));
        ASSERT_NE (savedPatch, nullptr);
        EXPECT_TRUE (savedPatch->isEquivalentTo (&bank, false))
            << "saved:\n"
            << savedPatch->toString() << "\nloaded:\n"
            << bank.toString();

        auto b = loadVst3();
        ASSERT_NE (b, nullptr);
        b->setStateInformation (saved.getData(), (int) saved.getSize());
        const auto restored = saveState (*b);
        EXPECT_TRUE (componentState (restored) == componentState (saved)) << "component state differs after restore";
        EXPECT_EQ (b->getCurrentProgram(), a->getCurrentProgram());
        for (int p = 0; p < 12; ++p)
            EXPECT_EQ (b->getProgramName (p), a->getProgramName (p)) << "program " << p;

        const auto renderA = render (*a);
        const auto renderB = render (*b);
        EXPECT_TRUE (sameSamples (renderA, renderB)) << "the restored instance sounds different";
    }
}

TEST (StateInVst3Host, DamagedStateChangesNothing)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (stateHoldsPatchXml (*plugin)) << "the state holds no patch XML";

    // Move the plug-in away from its defaults first, so that a reset to the
    // defaults would show as a change.
    juce::Random rng (99);
    int activeProgram = 0;
    auto bank = randomBank (rng, activeProgram);
    const auto fresh = saveState (*plugin);
    bank.getChildByName ("Properties")->setAttribute ("deviceProductID", productIdOf (fresh));
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (bank, chunk);
    const auto good = withComponentState (fresh, chunk);
    plugin->setStateInformation (good.getData(), (int) good.getSize());

    const auto before = saveState (*plugin);
    const auto component = componentState (before);
    const int xmlStart = processorChunkOffset (component);
    ASSERT_GT (xmlStart, 0);
    const int xmlLength = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + xmlStart + 4);

    // The hosting class hands the bytes under "IComponent" to the plug-in's
    // IComponent::setState as they stand, so each damaged state below reaches
    // the wrapper's reader unchanged.
    //
    // The component state as the wrapper writes it: a 16-byte "VstW" header, a
    // 160-byte bank header whose last field is the length of what follows, our
    // XML chunk, then the wrapper's own trailer, which ends in a 64-bit length
    // and a 15-character tag. Every length is big-endian in the headers and
    // little-endian in the trailer.
    constexpr int bankHeaderEnd = 176;
    constexpr int bankLengthAt = 172;
    ASSERT_EQ (xmlStart, bankHeaderEnd);
    const int size = (int) component.getSize();
    const int trailerLengthAt = size - 15 - 8;

    auto withBigEndian = [&] (int offset, juce::uint32 value)
    {
        auto damaged = component;
        const juce::uint32 bytes = juce::ByteOrder::swapIfLittleEndian (value);
        std::memcpy (static_cast<char*> (damaged.getData()) + offset, &bytes, 4);
        return damaged;
    };

    auto expectUnchanged = [&] (const juce::String& name, const juce::MemoryBlock& damaged)
    {
        SCOPED_TRACE (name.toStdString());
        const auto hostChunk = withComponentState (before, damaged);
        plugin->setStateInformation (hostChunk.getData(), (int) hostChunk.getSize());
        const bool unchanged = componentState (saveState (*plugin)) == component;
        EXPECT_TRUE (unchanged) << "the state changed";
        EXPECT_EQ (plugin->getCurrentProgram(), activeProgram);
        return unchanged;
    };

    // Cut at every byte: inside both headers, inside our XML and inside the trailer.
    for (int keep = 0; keep < size; ++keep)
        if (! expectUnchanged ("cut to " + juce::String (keep) + " bytes", juce::MemoryBlock (component.getData(), (size_t) keep)))
            break;

    // Lengths that claim more than the chunk holds (or are negative).
    for (juce::uint32 length : {(juce::uint32) (size - 8 + 1), 0x7ffffff8u, 0xfffffff8u})
        expectUnchanged ("header length " + juce::String::toHexString ((juce::int64) length), withBigEndian (4, length));
    for (juce::uint32 length : {(juce::uint32) (size - bankHeaderEnd + 1), 0x7fffffffu, 0xffffffffu})
        expectUnchanged ("bank chunk length " + juce::String::toHexString ((juce::int64) length), withBigEndian (bankLengthAt, length));
    for (juce::int64 length : {(juce::int64) size, (juce::int64) 0x7fffffffffffffff, (juce::int64) -1})
    {
        auto damaged = component;
        const auto bytes = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (damaged.getData()) + trailerLengthAt, &bytes, 8);
        expectUnchanged ("trailer length " + juce::String (length), damaged);
    }
    {
        // Our own XML chunk's length field.
        auto lying = component;
        const juce::uint32 huge = 0x7ffffff0u;
        std::memcpy (static_cast<char*> (lying.getData()) + xmlStart + 4, &huge, 4);
        expectUnchanged ("oversized XML length field", lying);
    }

    // The wrapper's own private data (its bypass state, a small value tree
    // between our XML and the trailer) damaged while the lengths around it
    // stay right: counts that would make the value-tree reader loop for
    // minutes, ask for gigabytes or recurse until the stack runs out.
    {
        juce::int64 privateLength = 0;
        std::memcpy (&privateLength, static_cast<const char*> (component.getData()) + trailerLengthAt, 8);
        privateLength = juce::ByteOrder::swapIfBigEndian (privateLength);
        ASSERT_GT (privateLength, 0);
        const int privateStart = trailerLengthAt - (int) privateLength;

        auto withPrivateData = [&] (const juce::MemoryBlock& privateData)
        {
            juce::MemoryOutputStream out;
            out.write (component.getData(), (size_t) privateStart);
            out.write (privateData.getData(), privateData.getSize());
            out.writeInt64 ((juce::int64) privateData.getSize());
            out.write (static_cast<const char*> (component.getData()) + size - 15, 15);
            auto damaged = out.getMemoryBlock();
            // The bank's byte size and its chunk length cover the trailer too.
            const auto growth = (juce::int64) damaged.getSize() - size;
            for (int offset : {20, bankLengthAt})
            {
                auto* field = static_cast<char*> (damaged.getData()) + offset;
                const auto length = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) ((juce::int64) juce::ByteOrder::bigEndianInt (field) + growth));
                std::memcpy (field, &length, 4);
            }
            return damaged;
        };

        auto tree = [] (auto&& writeBody)
        {
            juce::MemoryOutputStream out;
            out.writeString ("JUCEPrivateData");
            writeBody (out);
            return out.getMemoryBlock();
        };

        // The same state with its private data rewritten as it stands loads:
        // the lengths above are the ones the wrapper expects.
        const auto rebuilt = withPrivateData (juce::MemoryBlock (static_cast<const char*> (component.getData()) + privateStart, (size_t) privateLength));
        ASSERT_TRUE (rebuilt == component) << "the private data is not where the wrapper keeps it";

        expectUnchanged ("private data: two billion properties", withPrivateData (tree ([] (auto& out)
                                                                                        { out.writeCompressedInt (0x7fffffff); })));
        expectUnchanged ("private data: two billion children", withPrivateData (tree ([] (auto& out)
                                                                                      {
            out.writeCompressedInt (0);
            out.writeCompressedInt (0x7fffffff); })));
        expectUnchanged ("private data: children nested 200000 deep", withPrivateData (tree ([] (auto& out)
                                                                                             {
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
            for (int i = 0; i < 200000; ++i)
            {
                out.writeString ("a");
                out.writeCompressedInt (0);
                out.writeCompressedInt (1);
            } })));
        expectUnchanged ("private data: an array of two billion values", withPrivateData (tree ([] (auto& out)
                                                                                                {
            out.writeCompressedInt (1);
            out.writeString ("Bypass");
            out.writeCompressedInt (6);
            out.writeByte (7);
            out.writeCompressedInt (0x7fffffff); })));
    }

    // Random bytes after valid headers whose lengths match them.
    juce::Random noise (7);
    for (int length : {1, 8, 64, xmlLength, size})
    {
        juce::MemoryBlock damaged (component.getData(), (size_t) bankHeaderEnd);
        damaged.setSize ((size_t) (bankHeaderEnd + length));
        noise.fillBitsRandomly (static_cast<char*> (damaged.getData()) + bankHeaderEnd, (size_t) length);
        const juce::uint32 lengths[] = {juce::ByteOrder::swapIfLittleEndian ((juce::uint32) (bankHeaderEnd - 8 + length)),
                                        juce::ByteOrder::swapIfLittleEndian ((juce::uint32) length)};
        std::memcpy (static_cast<char*> (damaged.getData()) + 20, &lengths[0], 4);
        std::memcpy (static_cast<char*> (damaged.getData()) + bankLengthAt, &lengths[1], 4);
        expectUnchanged ("random bytes after the headers: " + juce::String (length), damaged);
    }
    {
        juce::MemoryBlock garbage (component.getSize());
        noise.fillBitsRandomly (garbage.getData(), garbage.getSize());
        expectUnchanged ("random bytes", garbage);
    }
    {
        // Headers intact, the XML text scrambled.
        auto scrambled = component;
        auto* bytes = static_cast<char*> (scrambled.getData());
        for (int i = xmlStart + 8; i < xmlStart + 8 + xmlLength; ++i)
            bytes[i] = (char) (32 + noise.nextInt (95));
        expectUnchanged ("scrambled XML text", scrambled);
    }

    // A whole preset file in place of the state (a host that hands the file
    // over as it stands), with its chunk list or its one entry out of range.
    {
        juce::MemoryOutputStream file;
        file.write ("VST3", 4);
        file.writeInt (1);
        file.writeRepeatedByte ('0', 32);
        file.writeInt64 (48);
        file.write ("List", 4);
        file.writeInt (1);
        file.write ("Comp", 4);
        file.writeInt64 (76); // where the component state starts
        file.writeInt64 (size);
        file.write (component.getData(), component.getSize());
        const auto preset = file.getMemoryBlock();

        auto listPastTheEnd = preset;
        const juce::uint32 farOffset = juce::ByteOrder::swapIfBigEndian (0x7fffff00u);
        std::memcpy (static_cast<char*> (listPastTheEnd.getData()) + 40, &farOffset, 4);
        expectUnchanged ("preset file, chunk list past the end", listPastTheEnd);

        for (juce::int64 offset : {(juce::int64) -100, (juce::int64) 76 + 1, (juce::int64) 0x7ffffffffffffff0})
        {
            auto entryOutOfRange = preset;
            const auto bytes = juce::ByteOrder::swapIfBigEndian (offset);
            std::memcpy (static_cast<char*> (entryOutOfRange.getData()) + 60, &bytes, 8);
            expectUnchanged ("preset file, entry at " + juce::String (offset), entryOutOfRange);
        }
    }

    // And a host chunk that is not a host chunk at all.
    const char junk[] = "not a state";
    plugin->setStateInformation (junk, (int) sizeof (junk));
    plugin->setStateInformation (nullptr, 0);
    EXPECT_TRUE (componentState (saveState (*plugin)) == component);

    // The intact state through the same route does load, so the cases above
    // reached the plug-in and were refused for their damage.
    plugin->setStateInformation (fresh.getData(), (int) fresh.getSize());
    ASSERT_FALSE (componentState (saveState (*plugin)) == component);
    plugin->setStateInformation (before.getData(), (int) before.getSize());
    EXPECT_TRUE (componentState (saveState (*plugin)) == component);
}

namespace
{
struct PresetEntry
{
    const char* id;
    juce::int64 offset;
    juce::int64 size;
};

/** A preset file holding the given component states, then a chunk list of
    the given entries (offsets are relative to the first state). */
juce::MemoryBlock presetFile (std::initializer_list<const juce::MemoryBlock*> states, const std::vector<PresetEntry>& entries)
{
    constexpr int headerSize = 48;
    juce::int64 dataSize = 0;
    for (auto* state : states)
        dataSize += (juce::int64) state->getSize();

    juce::MemoryOutputStream file;
    file.write ("VST3", 4);
    file.writeInt (1);
    file.writeRepeatedByte ('0', 32);
    file.writeInt64 (headerSize + dataSize); // where the chunk list starts
    for (auto* state : states)
        file.write (state->getData(), state->getSize());
    file.write ("List", 4);
    file.writeInt ((int) entries.size());
    for (const auto& entry : entries)
    {
        file.write (entry.id, 4);
        file.writeInt64 (headerSize + entry.offset);
        file.writeInt64 (entry.size);
    }
    return file.getMemoryBlock();
}
} // namespace

// A state shaped like a preset file names its component state in a chunk list.
// A crafted list can name the same bytes thousands of times: only the first
// entry that lies inside the file is loaded, once.
TEST (StateInVst3Host, PresetFileLoadsOnlyItsFirstValidComponentEntry)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (stateHoldsPatchXml (*plugin)) << "the state holds no patch XML";

    const auto fresh = saveState (*plugin);
    const auto productId = productIdOf (fresh);

    // Two different component states as the wrapper writes them.
    auto componentFor = [&] (int seed)
    {
        juce::Random rng (seed);
        int activeProgram = 0;
        auto bank = randomBank (rng, activeProgram);
        bank.getChildByName ("Properties")->setAttribute ("deviceProductID", productId);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (bank, chunk);
        const auto hostChunk = withComponentState (fresh, chunk);
        plugin->setStateInformation (hostChunk.getData(), (int) hostChunk.getSize());
        return componentState (saveState (*plugin));
    };
    const auto first = componentFor (21);
    const auto other = componentFor (22);
    ASSERT_FALSE (first == other);
    const auto firstSize = (juce::int64) first.getSize();
    const auto otherSize = (juce::int64) other.getSize();

    constexpr int numEntries = 10000;
    auto list = [&] (std::vector<PresetEntry> head, const char* restId)
    {
        while ((int) head.size() < numEntries)
            head.push_back ({restId, firstSize, otherSize});
        return head;
    };

    // Loads a preset file as component state into a new instance, in the best
    // time of a few tries; gives the component state it ends with.
    auto load = [&] (const juce::MemoryBlock& preset, double& bestMs)
    {
        const auto hostChunk = withComponentState (fresh, preset);
        juce::MemoryBlock result;
        bestMs = 1.0e9;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            auto instance = loadVst3();
            if (instance == nullptr)
                return result;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            instance->setStateInformation (hostChunk.getData(), (int) hostChunk.getSize());
            bestMs = std::min (bestMs, juce::Time::getMillisecondCounterHiRes() - start);
            result = componentState (saveState (*instance));
        }
        return result;
    };

    // One component entry among entries of other kinds, the same size of file.
    double oneEntryMs = 0.0;
    const auto oneEntry = load (presetFile ({&first, &other}, list ({{"Comp", 0, firstSize}}, "Cont")), oneEntryMs);
    ASSERT_TRUE (oneEntry == first) << "a preset file with one component entry did not load";

    struct Case
    {
        const char* name;
        std::vector<PresetEntry> entries;
    };
    const Case cases[] = {
        {"every entry a component entry", list ({{"Comp", 0, firstSize}}, "Comp")},
        {"an entry past the end first", list ({{"Comp", (juce::int64) 1 << 40, firstSize}, {"Comp", 0, firstSize}}, "Comp")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        double ms = 0.0;
        const auto loaded = load (presetFile ({&first, &other}, c.entries), ms);
        EXPECT_TRUE (loaded == first) << "the state is not the first valid entry's";
        // Loose on purpose: loading every entry takes seconds.
        EXPECT_LT (ms, 10.0 * oneEntryMs + 250.0) << "one entry loads in " << oneEntryMs << " ms";
    }
}
