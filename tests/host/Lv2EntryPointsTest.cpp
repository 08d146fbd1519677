#include "RawLv2Host.h"

#include <gtest/gtest.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

// The built LV2 called as hosts call it, for what the framework's host does
// not show: which features and options an instance needs, what it does with
// the maximum block length a host gives, the status of a restore, and the
// events it sends back.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

/** How a host gives the maximum block length (or does not). */
struct BlockLengthOption
{
    enum Kind
    {
        none,
        int32,
        int64AsInt, // a 64-bit count under atom:Int, as one widely used editor gives it
        int64AsLong
    };
    Kind kind = int32;
    int64_t value = 256;
};

/** One instance, with its audio, atom and parameter ports connected to
    buffers that the test owns. */
class Lv2Instance
{
public:
    Lv2Instance (const Lv2Library& libraryIn, BlockLengthOption blockLength, bool withOptions = true, bool bounded = true)
        : library (libraryIn)
    {
        const auto intUrid = UridMap::map (&uridMap, blockLength.kind == BlockLengthOption::int64AsLong ? LV2_ATOM__Long : LV2_ATOM__Int);
        const auto key = UridMap::map (&uridMap, LV2_BUF_SIZE__maxBlockLength);
        const auto size = blockLength.kind == BlockLengthOption::int32 ? sizeof (int32_t) : sizeof (int64_t);
        value32 = (int32_t) blockLength.value;
        value64 = blockLength.value;
        if (blockLength.kind != BlockLengthOption::none)
            options[0] = {LV2_OPTIONS_INSTANCE, 0, key, (uint32_t) size, intUrid, size == sizeof (int32_t) ? (const void*) &value32 : (const void*) &value64};

        int n = 0;
        features[n++] = &mapFeature;
        if (withOptions)
            features[n++] = &optionsFeature;
        if (bounded)
            features[n++] = &boundedFeature;
        features[n] = nullptr;

        handle = library.descriptor->instantiate (library.descriptor, sampleRate, library.bundlePath.toRawUTF8(), features);
        if (handle == nullptr)
            return;

        for (int c = 0; c < numChannels; ++c)
        {
            library.descriptor->connect_port (handle, (uint32_t) library.portIndex ("audio_in_" + juce::String (c + 1)), nullptr);
            library.descriptor->connect_port (handle, (uint32_t) library.portIndex ("audio_out_" + juce::String (c + 1)), nullptr);
        }
        inputEvents.atom = {sizeof (LV2_Atom_Sequence_Body), UridMap::map (&uridMap, LV2_ATOM__Sequence)};
        library.descriptor->connect_port (handle, (uint32_t) library.portIndex ("in"), &inputEvents);
        library.descriptor->connect_port (handle, (uint32_t) library.portIndex ("out"), outputEvents.data());
        library.descriptor->activate (handle);
    }

    ~Lv2Instance()
    {
        if (handle != nullptr)
        {
            library.descriptor->deactivate (handle);
            library.descriptor->cleanup (handle);
        }
    }

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    /** Runs `length` samples of the input from `offset` on in one call. */
    void run (const std::vector<float>& input, std::vector<float>& output, size_t offset, uint32_t length)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            library.descriptor->connect_port (handle, (uint32_t) library.portIndex ("audio_in_" + juce::String (c + 1)), const_cast<float*> (input.data() + offset));
            library.descriptor->connect_port (handle, (uint32_t) library.portIndex ("audio_out_" + juce::String (c + 1)), (c == 0 ? output.data() : scratch (input.size()).data()) + offset);
        }
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputEvents.data());
        out->atom = {(uint32_t) (outputEvents.size() - sizeof (LV2_Atom)), 0};
        library.descriptor->run (handle, length);
    }

    /** Connects the control input port with this symbol to a value the host writes. */
    void connectControl (const char* symbol, float* value)
    {
        library.descriptor->connect_port (handle, (uint32_t) library.portIndex (symbol), value);
    }

    /** How many patch:Set messages the last run sent to the host. */
    int patchSetsSent()
    {
        const auto* out = reinterpret_cast<const LV2_Atom_Sequence*> (outputEvents.data());
        const auto objectUrid = UridMap::map (&uridMap, LV2_ATOM__Object);
        const auto setUrid = UridMap::map (&uridMap, LV2_PATCH__Set);
        int count = 0;
        const auto* next = reinterpret_cast<const uint8_t*> (&out->body + 1);
        const auto* end = reinterpret_cast<const uint8_t*> (&out->body) + out->atom.size;
        while (next + sizeof (LV2_Atom_Event) <= end)
        {
            const auto* event = reinterpret_cast<const LV2_Atom_Event*> (next);
            if (event->body.type == objectUrid && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == setUrid)
                ++count;
            next += sizeof (LV2_Atom_Event) + ((event->body.size + 7u) & ~7u);
        }
        return count;
    }

    LV2_State_Status save (Lv2StateStore& store)
    {
        return state()->save (handle, Lv2StateStore::store, &store, 0, features);
    }

    LV2_State_Status restore (Lv2StateStore& store)
    {
        return state()->restore (handle, Lv2StateStore::retrieve, &store, 0, features);
    }

    LV2_URID urid (const char* uri) { return UridMap::map (&uridMap, uri); }

    const Lv2Library& library;
    UridMap uridMap;
    LV2_Handle handle = nullptr;

private:
    const LV2_State_Interface* state() const
    {
        return static_cast<const LV2_State_Interface*> (library.descriptor->extension_data (LV2_STATE__interface));
    }

    std::vector<float>& scratch (size_t size)
    {
        secondChannel.resize (size);
        return secondChannel;
    }

    int32_t value32 = 0;
    int64_t value64 = 0;
    LV2_Options_Option options[2]{};
    const LV2_Feature mapFeature{LV2_URID__map, &uridMap.feature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[4]{};
    LV2_Atom_Sequence inputEvents{};
    std::vector<uint8_t> outputEvents = std::vector<uint8_t> (1 << 16);
    std::vector<float> secondChannel;
};

/** A tone that the compressor works on, loud enough to be compressed. */
std::vector<float> testSignal (size_t length)
{
    std::vector<float> signal (length);
    for (size_t i = 0; i < length; ++i)
        signal[i] = 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / sampleRate);
    return signal;
}

/** The address space this process may take from now on is limited to what
    it has plus `headroom`, until the guard goes: an instance that tried to
    allocate for a block of 2^31 - 1 samples (tens of gigabytes, which ends a
    host through the out-of-memory killer) meets an allocation failure here. */
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit (rlim_t headroom)
    {
        getrlimit (RLIMIT_AS, &previous);
        long pages = 0;
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        rlimit limited = previous;
        limited.rlim_cur = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + headroom;
        active = pages > 0 && setrlimit (RLIMIT_AS, &limited) == 0;
    }

    ~AddressSpaceLimit()
    {
        if (active)
            setrlimit (RLIMIT_AS, &previous);
    }

    AddressSpaceLimit (const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator= (const AddressSpaceLimit&) = delete;

    bool active = false;

private:
    rlimit previous{};
};
} // namespace

// Hosts differ in what they give an instance: some bound no block length, some
// give no maximum, one gives it as a 64-bit count under atom:Int. Each is
// served, and a run longer than what the instance prepared for sounds as the
// same audio in short runs. A maximum that is no block length is refused; a
// huge one is not allocated.
TEST (Lv2EntryPoints, InstantiatesForWhatHostsGiveAndProcessesRunsOfAnyLength)
{
    Lv2Library library;
    ASSERT_NE (library.descriptor, nullptr) << ::dlerror();

    constexpr size_t length = 20000; // longer than any block the instances below prepare for, but the last
    const auto input = testSignal (length);
    std::vector<float> expected (length);
    {
        Lv2Instance reference (library, {BlockLengthOption::int32, 256});
        ASSERT_NE (reference.handle, nullptr);
        for (size_t offset = 0; offset < length; offset += 256)
            reference.run (input, expected, offset, (uint32_t) std::min<size_t> (256, length - offset));
    }
    ASSERT_GT (*std::max_element (expected.begin(), expected.end()), 0.1f) << "the reference is silent";

    struct Case
    {
        const char* name;
        BlockLengthOption option;
        bool withOptions, bounded, loads;
    };
    const Case cases[] = {
        {"32-bit maximum", {BlockLengthOption::int32, 512}, true, true, true},
        {"64-bit maximum under atom:Int", {BlockLengthOption::int64AsInt, 1 << 20}, true, true, true},
        {"64-bit maximum under atom:Long", {BlockLengthOption::int64AsLong, 4096}, true, true, true},
        {"no maximum", {BlockLengthOption::none, 0}, true, true, true},
        {"no options, no bounded block length", {BlockLengthOption::none, 0}, false, false, true},
        {"a maximum of 2^31 - 1", {BlockLengthOption::int32, INT_MAX}, true, true, true},
        {"a maximum of 0", {BlockLengthOption::int32, 0}, true, true, false},
        {"a maximum of -1", {BlockLengthOption::int32, -1}, true, true, false},
        {"a maximum of -2", {BlockLengthOption::int32, -2}, true, true, false},
        {"a maximum of INT_MIN", {BlockLengthOption::int32, INT_MIN}, true, true, false},
        {"a 64-bit maximum of -100", {BlockLengthOption::int64AsLong, -100}, true, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<Lv2Instance> instance;
        {
            AddressSpaceLimit limit (rlim_t (1) << 30);
            ASSERT_TRUE (limit.active);
            instance.emplace (library, c.option, c.withOptions, c.bounded);
        }
        EXPECT_EQ (instance->handle != nullptr, c.loads);
        if (instance->handle == nullptr)
            continue;

        std::vector<float> output (length, -2.0f);
        instance->run (input, output, 0, (uint32_t) length);
        for (size_t i = 0; i < length; ++i)
            ASSERT_NEAR (output[i], expected[i], 1.0e-6f) << "sample " << i;
    }
}

// A host that renders offline runs the plug-in as fast as it can, with the
// control values it restores set on the ports before the first run; it may
// or may not say so through the free-wheeling port.
TEST (Lv2EntryPoints, OfflineRendersPlayTheTypeFromTheFirstRunAndRepeatExactly)
{
    Lv2Library library;
    ASSERT_NE (library.descriptor, nullptr) << ::dlerror();

    constexpr size_t length = 300000;
    constexpr size_t switchAt = 240000;
    const auto input = testSignal (length);

    struct Render
    {
        size_t block; // samples per run
        float type;
        float typeFromSwitch; // the type set between the runs at switchAt (same: none)
        float freeWheeling;
    };
    const auto render = [&] (const Render& how)
    {
        Lv2Instance instance (library, {BlockLengthOption::int32, (int64_t) length});
        std::vector<float> output (length, -2.0f);
        if (instance.handle == nullptr)
            return output;

        float type = how.type, compressor = 0.8f, freeWheeling = how.freeWheeling;
        instance.connectControl ("compressorType", &type);
        instance.connectControl ("compressor", &compressor);
        instance.connectControl ("freeWheeling", &freeWheeling);
        for (size_t offset = 0; offset < length;)
        {
            if (offset == switchAt)
                type = how.typeFromSwitch;
            const size_t n = std::min (how.block, (offset < switchAt ? switchAt : length) - offset);
            instance.run (input, output, offset, (uint32_t) n);
            offset += n;
        }
        return output;
    };
    const auto firstDifference = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        const auto at = std::mismatch (a.begin(), a.end(), b.begin());
        return at.first == a.end() ? -1 : (int) (at.first - a.begin());
    };

    const auto vca = render ({64, 0.0f, 0.0f, 0.0f});
    const auto fet = render ({64, 0.5f, 0.5f, 0.0f});
    ASSERT_GT (*std::max_element (vca.begin(), vca.end()), 0.1f) << "the VCA render is silent";

    // The type set before the first run is heard in it: the models differ by
    // far more than this from the first samples on.
    float firstRunDifference = 0.0f;
    for (size_t i = 0; i < 64; ++i)
        firstRunDifference = std::max (firstRunDifference, std::abs (vca[i] - fet[i]));
    EXPECT_GT (firstRunDifference, 0.05f);

    // The same render in one long run (with the switch, two) is the same audio.
    EXPECT_EQ (firstDifference (render ({length, 0.5f, 0.5f, 0.0f}), fet), -1);

    // A switch set between two runs lands within 0.2 s, on the same sample in
    // every render, whether the host says it renders offline or not, and
    // whatever the runs' lengths.
    const auto switched = render ({64, 0.0f, 0.5f, 0.0f});
    const int lands = firstDifference (vca, switched);
    EXPECT_GE (lands, (int) switchAt);
    EXPECT_LE (lands, (int) switchAt + 9600);
    for (const Render& again : {Render{64, 0.0f, 0.5f, 0.0f}, Render{64, 0.0f, 0.5f, 1.0f}, Render{length, 0.0f, 0.5f, 1.0f}})
    {
        EXPECT_EQ (firstDifference (render (again), switched), -1)
            << "runs of " << again.block << ", free-wheeling " << again.freeWheeling;
    }
}

// A restore of data that the plug-in does not load must say so (hosts tell
// the user, or try something else), and the plug-in keeps its state.
TEST (Lv2EntryPoints, RestoreRefusesWhatItDoesNotLoadAndKeepsTheState)
{
    Lv2Library library;
    ASSERT_NE (library.descriptor, nullptr) << ::dlerror();
    Lv2Instance instance (library, {});
    ASSERT_NE (instance.handle, nullptr);

    const auto stateKey = instance.urid (RM4812_LV2_URI ":StateString");
    const auto programKey = instance.urid (RM4812_LV2_URI ":Program");
    const auto stringType = instance.urid (LV2_ATOM__String);
    const auto intType = instance.urid (LV2_ATOM__Int);

    // Another format's state of the same plug-in: the VST3 component's bytes.
    juce::MemoryBlock vst3State;
    {
        juce::String error;
        auto vst3 = HostFixture::loadVst3 (sampleRate, 256, error);
        ASSERT_NE (vst3, nullptr) << error;
        juce::MemoryBlock hostState;
        vst3->getStateInformation (hostState);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        ASSERT_NE (xml, nullptr);
        auto* component = xml->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        ASSERT_TRUE (vst3State.fromBase64Encoding (component->getAllSubText().trim()));
        ASSERT_GT (vst3State.getSize(), 16u);
    }

    const auto chunkOf = [] (const juce::String& xmlText)
    {
        // The framework's state chunk around a text, as the plug-in writes one.
        juce::MemoryOutputStream chunk;
        chunk.writeInt (0x21324356);
        chunk.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1);
        chunk << xmlText;
        chunk.writeByte (0);
        return chunk.getMemoryBlock();
    };
    const auto stateString = [] (const juce::MemoryBlock& block)
    { return block.toBase64Encoding().toStdString() + std::string (1, '\0'); };
    const auto programProperty = [] (int32_t program)
    { return std::string (reinterpret_cast<const char*> (&program), sizeof (program)); };

    struct Case
    {
        const char* name;
        Lv2StateStore::Property property;
    };
    const Case refused[] = {
        {"a VST3 component state", {stateKey, stringType, stateString (vst3State)}},
        {"malformed XML", {stateKey, stringType, stateString (chunkOf ("<talvorPatch><Properties activePreset=\"3\""))}},
        {"another document", {stateKey, stringType, stateString (chunkOf ("<otherPatch><Properties/></otherPatch>"))}},
        {"program -1", {programKey, intType, programProperty (-1)}},
        {"program 12", {programKey, intType, programProperty (12)}},
    };

    // A state that differs from the defaults: program 3 active.
    Lv2StateStore program3;
    program3.properties.push_back ({programKey, intType, programProperty (3)});
    ASSERT_EQ (instance.restore (program3), LV2_STATE_SUCCESS);
    Lv2StateStore before;
    ASSERT_EQ (instance.save (before), LV2_STATE_SUCCESS);

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        Lv2StateStore store;
        store.properties.push_back (c.property);
        EXPECT_NE (instance.restore (store), LV2_STATE_SUCCESS);

        Lv2StateStore after;
        ASSERT_EQ (instance.save (after), LV2_STATE_SUCCESS);
        ASSERT_EQ (after.properties.size(), before.properties.size());
        for (size_t i = 0; i < before.properties.size(); ++i)
            EXPECT_EQ (after.properties[i].value, before.properties[i].value) << instance.uridMap.uriOf (before.properties[i].key);
    }

    // What it does load is still reported as restored.
    EXPECT_EQ (instance.restore (before), LV2_STATE_SUCCESS);
}

// The parameters are control ports, not patch properties: a program switch
// reports its values through the ports (the window writes them), and sends
// no patch:Set for a property that the description does not declare.
TEST (Lv2EntryPoints, ProgramSwitchSendsNoPatchSetForUndeclaredProperties)
{
    Lv2Library library;
    ASSERT_NE (library.descriptor, nullptr) << ::dlerror();
    ASSERT_FALSE (library.description ("dsp.ttl").contains ("patch:writable")) << "the description declares properties";

    Lv2Instance instance (library, {});
    ASSERT_NE (instance.handle, nullptr);
    const auto input = testSignal (256);
    std::vector<float> output (256);
    instance.run (input, output, 0, 256);

    const auto programKey = instance.urid (RM4812_LV2_URI ":Program");
    for (int32_t program : {3, 0, 5})
    {
        Lv2StateStore store;
        store.properties.push_back ({programKey, instance.urid (LV2_ATOM__Int), std::string (reinterpret_cast<const char*> (&program), sizeof (program))});
        ASSERT_EQ (instance.restore (store), LV2_STATE_SUCCESS);
        instance.run (input, output, 0, 256);
        EXPECT_EQ (instance.patchSetsSent(), 0) << "program " << program;
    }
}
