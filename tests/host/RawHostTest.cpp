/*
 * Calls the built LV2 and VST3 bundles through their raw C entry points and COM-style interfaces,
 * and checks the status each call returns, including while allocations fail. RawLv2Host loads the
 * library with dlopen, instantiates it with URID map, options and bounded-block features, and
 * saves or restores state into an Lv2StateStore. RawVst3Host and RawVst3Processing take the audio
 * effect class from RawVst3Module's factory and drive its component and audio processor. Each call
 * made inside an AllocationFailure scope goes through returnsNormally, so an escaping exception
 * shows up as a test failure instead of ending the test program. State saved before and after is
 * then compared to show nothing changed.
 */
#include "AllocationCounter.h"
#include "HostFixture.h"
#include "RawLv2Host.h"
#include "RawVst3Module.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// The built bundles called directly, the way a host calls them, for what the
// framework's hosting classes do not show: the status a call returns, and
// calls made while operator new throws. A host calls the plug-in through C
// functions (LV2) or COM-style interfaces (VST3), and a C++ exception that
// left one of them would end the host's process: whatever the plug-in's code
// throws must come back as the call's failure, and the plug-in must keep its
// state.

namespace
{
// Used as the LV2 maxBlockLength option and as the VST3 maximum block in the interface test, so
// both formats are prepared for 256-sample blocks.
constexpr int blockSize = 256;

/** An in-memory stream; writes go into storage reserved up front. */
class MemoryStream final : public Steinberg::IBStream,
                           public Steinberg::ISizeableStream
{
public:
    // Reserving 4 MiB lets a state written while allocations fail fit without the vector growing,
    // so any failure comes from the plug-in, not from the stream.
    MemoryStream() { bytes.reserve (1 << 22); }
    // A read-back stream over given bytes, starting at position 0; it reserves nothing extra, so
    // writing past its content may allocate.
    explicit MemoryStream (std::vector<char> content)
        : bytes (std::move (content))
    {
    }

    // The static_casts matter: with two interface bases the IBStream and ISizeableStream
    // subobjects sit at different addresses, and FUnknown is answered with the IBStream one. No
    // reference is added because the count is fixed.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual (iid, Steinberg::IBStream::iid) || iidEqual (iid, Steinberg::FUnknown::iid))
            *obj = static_cast<Steinberg::IBStream*> (this);
        else if (iidEqual (iid, Steinberg::ISizeableStream::iid))
            *obj = static_cast<Steinberg::ISizeableStream*> (this);
        else
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }
        return Steinberg::kResultOk;
    }

    // Lives on the test's stack.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        // The remaining byte count is worked out in 64 bits and floored at 0, so a position past
        // the end reads nothing. Example: size 10, position 8, 5 asked gives n = 2; position 12
        // gives 10 - 12 = -2, so n = 0.
        const auto n = (Steinberg::int32) std::max<Steinberg::int64> (0, std::min<Steinberg::int64> (numBytes, (Steinberg::int64) bytes.size() - position));
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        // Returns kResultOk even on a short read; the caller learns the shortfall only from
        // numBytesRead.
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        // Everything after the current position is dropped before appending, so a write after a
        // backward seek replaces the tail. Example: 10 bytes, position 4, write 2 gives 6 bytes. A
        // position past the end pads with zero bytes.
        bytes.resize ((size_t) position);
        bytes.insert (bytes.end(), static_cast<char*> (buffer), static_cast<char*> (buffer) + numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        // Mode set counts from 0, mode current from position, and any other mode from the end. A
        // negative result clamps to 0; positions past the end are kept.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position
                                                                      : (Steinberg::int64) bytes.size();
        position = std::max<Steinberg::int64> (0, base + pos);
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        *pos = position;
        return Steinberg::kResultTrue;
    }

    // Reports the whole content size, not what is left to read from the current position.
    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = (Steinberg::int64) bytes.size();
        return Steinberg::kResultOk;
    }

    // Resizing is refused, so a caller that tries it must cope with kNotImplemented.
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kNotImplemented; }

    // Public so tests can compare saved bytes directly and copy them into a fresh stream.
    std::vector<char> bytes;
    Steinberg::int64 position = 0;
};

/** Runs a call into the plug-in; false when an exception came out of it (in a
    host written in C, that ends the process). */
template <typename Call>
bool returnsNormally (Call&& call)
{
    // catch (...) also takes exceptions not derived from std::exception. Results are written
    // through the lambda's captures, so a status is only set when the call returned.
    try
    {
        call();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Accepts either code these interface calls use to report success; anything else counts as
// failure.
bool succeeded (Steinberg::tresult result)
{
    return result == Steinberg::kResultOk || result == Steinberg::kResultTrue;
}
} // namespace

/** The built LV2 loaded and instantiated the way a host does it, with the
    features the plug-in needs and nothing that allocates behind its back. */
class RawLv2Host : public ::testing::Test
{
protected:
    // The bundle path gets a trailing slash because LV2 passes bundle paths ending in a separator.
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than mid-test,
    // and RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    void SetUp() override
    {
        library = libraryIn (HostFixture::bundleFromEnvironment ("RM4812_LV2", RM4812_LV2_BUNDLE));
        bundlePath = library.getParentDirectory().getFullPathName() + "/";
        handle = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << ::dlerror();
        const auto getDescriptor = reinterpret_cast<LV2_Descriptor_Function> (::dlsym (handle, "lv2_descriptor"));
        ASSERT_NE (getDescriptor, nullptr);
        // Index 0 is the first plug-in the library describes; only that one is tested.
        descriptor = getDescriptor (0);
        ASSERT_NE (descriptor, nullptr);

        // The options must be filled before instantiate below, since the features array handed to
        // it points at them. The one option gives maxBlockLength as an atom Int, read from the
        // member through its address; the all-zero entry ends the list.
        options[0] = {LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), UridMap::map (&uridMap, LV2_ATOM__Int), &maxBlockLength};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};

        instance = instantiate();
        ASSERT_NE (instance, nullptr);
        // The state interface comes from extension_data; save and restore go through it, so SetUp
        // stops if it is absent.
        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        ASSERT_NE (state, nullptr);
    }

    // cleanup must run before dlclose because its code lives in the library; both are guarded
    // because SetUp may have stopped at a failed assertion.
    void TearDown() override
    {
        if (instance != nullptr)
            descriptor->cleanup (instance);
        if (handle != nullptr)
            ::dlclose (handle);
    }

    // Always 48 kHz with the fixture's features; SetUp and the allocation test both create
    // instances through it.
    LV2_Handle instantiate() const
    {
        return descriptor->instantiate (descriptor, 48000.0, bundlePath.toRawUTF8(), features);
    }

    // Flags 0; Lv2StateStore::store receives each property with the store as its handle.
    LV2_State_Status save (Lv2StateStore& store) const
    {
        return state->save (instance, Lv2StateStore::store, &store, 0, features);
    }

    LV2_State_Status restore (Lv2StateStore& store) const
    {
        return state->restore (instance, Lv2StateStore::retrieve, &store, 0, features);
    }

    juce::File library;
    void* handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    UridMap uridMap;
    // Declared before the options and features that take its address, so those pointers are valid
    // for the fixture's lifetime.
    const int32_t maxBlockLength = blockSize;
    LV2_Options_Option options[2]{};
    const LV2_Feature mapFeature{LV2_URID__map, &uridMap.feature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // The null entry ends the list as LV2 requires; every pointer in it refers to members of this
    // fixture, which is never copied.
    const LV2_Feature* const features[4] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};
    juce::String bundlePath;
    LV2_Handle instance = nullptr;
    const LV2_State_Interface* state = nullptr;
};

// The state saved first is the baseline that both the failed restore and the final comparison use.
TEST_F (RawLv2Host, EntryPointsFailWithoutEndingTheHostWhenAllocationsThrow)
{
    Lv2StateStore saved;
    ASSERT_EQ (save (saved), LV2_STATE_SUCCESS);
    ASSERT_FALSE (saved.properties.empty());

    LV2_Handle second = nullptr;
    LV2_State_Status restoreStatus = LV2_STATE_SUCCESS, saveStatus = LV2_STATE_SUCCESS;
    Lv2StateStore savedWhileFailing;
    // Reserved so pushing a property does not need this vector to grow while allocations fail.
    savedWhileFailing.properties.reserve (16);
    // calls and returned share indices, so the failure message names the call that threw.
    const char* const calls[] = {"instantiate", "state restore", "state save", "activate"};
    bool returned[4]{};
    {
        // Allocations fail only inside this scope; activate returns nothing, so only whether it
        // returned normally is checked.
        AllocationFailure failure;
        returned[0] = returnsNormally ([&]
                                       { second = instantiate(); });
        returned[1] = returnsNormally ([&]
                                       { restoreStatus = restore (saved); });
        returned[2] = returnsNormally ([&]
                                       { saveStatus = save (savedWhileFailing); });
        returned[3] = returnsNormally ([&]
                                       { descriptor->activate (instance); });
    }
    // Deactivated after the scope, whatever the activate attempt did, so the instance is left
    // inactive for the state checks.
    descriptor->deactivate (instance);

    for (size_t i = 0; i < std::size (calls); ++i)
        EXPECT_TRUE (returned[i]) << calls[i] << ": an exception left the plug-in";
    // A failed instantiate must be reported by a null handle; the cleanup below only runs if that
    // expectation failed.
    EXPECT_EQ (second, nullptr);
    EXPECT_NE (restoreStatus, LV2_STATE_SUCCESS);
    EXPECT_NE (saveStatus, LV2_STATE_SUCCESS);
    if (second != nullptr)
        descriptor->cleanup (second);

    // The plug-in kept its state, and works again once memory is there.
    Lv2StateStore after;
    // Properties are compared index by index, which relies on save writing them in the same order
    // each time; the key's URI names the one that differs.
    ASSERT_EQ (save (after), LV2_STATE_SUCCESS);
    ASSERT_EQ (after.properties.size(), saved.properties.size());
    for (size_t i = 0; i < saved.properties.size(); ++i)
        EXPECT_EQ (after.properties[i].value, saved.properties[i].value) << uridMap.uriOf (saved.properties[i].key);
    EXPECT_EQ (restore (saved), LV2_STATE_SUCCESS);
}

// The framework's host drops the status of a restore: here a state string
// whose byte count does not agree with its text must be reported as refused.
TEST_F (RawLv2Host, StateStringWhoseLengthDisagreesWithItsTextIsRefused)
{
    // The property whose key ends in "StateString" holds a decimal byte count, a dot, then the
    // text, as the split below reads it.
    Lv2StateStore saved;
    ASSERT_EQ (save (saved), LV2_STATE_SUCCESS);
    auto* stateString = [&]() -> Lv2StateStore::Property*
    {
        for (auto& property : saved.properties)
            if (juce::String (uridMap.uriOf (property.key)).endsWith ("StateString"))
                return &property;
        return nullptr;
    }();
    ASSERT_NE (stateString, nullptr);
    const auto good = stateString->value;
    const auto dot = good.find ('.');
    ASSERT_NE (dot, std::string::npos);
    const auto length = std::stoll (good.substr (0, dot));
    const auto body = good.substr (dot + 1);

    // If good were "40." followed by 40 characters, the damaged values are a huge count over one
    // character, "41." and "39." over the same text, and "40." over the text without its first
    // character; each must be refused.
    for (const auto& damaged : {std::string ("4294967295.A"),
                                std::to_string (length + 1) + "." + body,
                                std::to_string (length - 1) + "." + body,
                                std::to_string (length) + "." + body.substr (1)})
    {
        stateString->value = damaged;
        EXPECT_NE (restore (saved), LV2_STATE_SUCCESS) << damaged.substr (0, 24);
    }

    // Restoring the intact value shows the refusals came from the damaged text, not from a broken
    // store.
    stateString->value = good;
    EXPECT_EQ (restore (saved), LV2_STATE_SUCCESS);
}

// "Restored" means something was read: a patch with the product's root but
// no "Properties" holds nothing of this plug-in, and must be refused rather
// than select a program and report success.
TEST_F (RawLv2Host, PatchWithoutPropertiesIsRefused)
{
    Lv2StateStore saved;
    ASSERT_EQ (save (saved), LV2_STATE_SUCCESS);
    const auto good = std::find_if (saved.properties.begin(), saved.properties.end(), [&] (const auto& property)
                                    { return juce::String (uridMap.uriOf (property.key)).endsWith ("StateString"); });
    ASSERT_NE (good, saved.properties.end());
    const auto intact = good->value;

    // Only the last patch, which carries a Properties element, even though empty, counts as
    // restored; the others must give exactly LV2_STATE_ERR_UNKNOWN.
    const std::pair<const char*, LV2_State_Status> cases[] = {
        {"<talvorPatch><x/></talvorPatch>", LV2_STATE_ERR_UNKNOWN},
        {"<talvorPatch><DeviceName>Lumidor RM4812</DeviceName></talvorPatch>", LV2_STATE_ERR_UNKNOWN},
        {"<talvorPatch><DeviceName>Lumidor RM4812</DeviceName><Properties/></talvorPatch>", LV2_STATE_SUCCESS},
    };

    for (const auto& [text, expected] : cases)
    {
        juce::MemoryBlock chunk;
        // The patch is wrapped by JUCE's binary XML format and base64-encoded below, the form the
        // saved value itself has; each literal here is well-formed, so parseXML returns an
        // element.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), chunk);
        good->value = chunk.toBase64Encoding().toStdString();
        EXPECT_EQ (restore (saved), expected) << text;
    }

    good->value = intact;
    EXPECT_EQ (restore (saved), LV2_STATE_SUCCESS);
}

TEST (RawVst3Host, InterfacesFailWithoutEndingTheHostWhenAllocationsThrow)
{
    using namespace Steinberg;

    RawVst3Module module;
    ASSERT_NO_FATAL_FAILURE (module.open());
    auto* factory = module.factory;
    PClassInfo componentClass{};
    // The loop keeps the last class whose category is audio effect; if none matches,
    // componentClass stays zeroed and the createInstance assertion below fails.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info{};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            componentClass = info;
    }

    Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (componentClass.cid, Vst::IComponent::iid, (void**) &component), kResultOk);
    ASSERT_NE (component, nullptr);
    // Initialized with no host context; the plug-in must work without one.
    ASSERT_TRUE (succeeded (component->initialize (nullptr)));
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);

    MemoryStream saved;
    ASSERT_TRUE (succeeded (component->getState (&saved)));

    // Realtime, 32-bit samples, 256-sample maximum at 48 kHz, used both for the failing set-up and
    // the later successful one.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, 48000.0};
    // A copy of the saved bytes, so reading it leaves saved untouched for the comparison below.
    MemoryStream toRestore (saved.bytes);
    MemoryStream savedWhileFailing;
    Vst::IComponent* second = nullptr;
    tresult createResult = kResultOk, setupResult = kResultOk, activeResult = kResultOk, setResult = kResultOk, getResult = kResultOk;
    const char* const calls[] = {"createInstance", "setupProcessing", "setActive", "setState", "getState"};
    bool returned[5]{};
    {
        // setActive here follows a set-up that has just failed, and setState reads a valid stream,
        // so each failure can only come from the allocations.
        AllocationFailure failure;
        returned[0] = returnsNormally ([&]
                                       { createResult = factory->createInstance (componentClass.cid, Vst::IComponent::iid, (void**) &second); });
        returned[1] = returnsNormally ([&]
                                       { setupResult = processor->setupProcessing (setup); });
        returned[2] = returnsNormally ([&]
                                       { activeResult = component->setActive (true); });
        returned[3] = returnsNormally ([&]
                                       { setResult = component->setState (&toRestore); });
        returned[4] = returnsNormally ([&]
                                       { getResult = component->getState (&savedWhileFailing); });
    }
    // Deactivated outside the scope so the component starts from inactive for the checks that
    // follow.
    component->setActive (false);

    for (size_t i = 0; i < std::size (calls); ++i)
        EXPECT_TRUE (returned[i]) << calls[i] << ": an exception left the plug-in";
    EXPECT_FALSE (succeeded (createResult));
    EXPECT_EQ (second, nullptr);
    EXPECT_FALSE (succeeded (setupResult));
    EXPECT_FALSE (succeeded (activeResult));
    EXPECT_FALSE (succeeded (setResult));
    EXPECT_FALSE (succeeded (getResult));

    // The plug-in kept its state, and works again once memory is there.
    MemoryStream after;
    ASSERT_TRUE (succeeded (component->getState (&after)));
    // Byte-for-byte equality shows the failed setState and getState left the plug-in's state
    // unchanged.
    EXPECT_TRUE (after.bytes == saved.bytes) << "the state changed";
    EXPECT_TRUE (succeeded (processor->setupProcessing (setup)));
    EXPECT_TRUE (succeeded (component->setActive (true)));
    EXPECT_TRUE (succeeded (component->setActive (false)));

    // Released in reverse order of acquisition: the processor reference from queryInterface, then
    // terminate before the component's release, and the module closed last because their code
    // lives in it.
    if (second != nullptr)
        second->release();
    processor->release();
    component->terminate();
    component->release();
    module.close();
}

/** The built VST3's component and audio processor, stereo buses active, set
    up and called the way a host does it. */
class RawVst3Processing : public ::testing::Test
{
protected:
    // The factory's audio effect class is created, initialized without a host context, and its
    // first audio input and output buses activated; process always sends two channels on each.
    void SetUp() override
    {
        using namespace Steinberg;

        ASSERT_NO_FATAL_FAILURE (module.open());
        auto* factory = module.factory;
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                ASSERT_EQ (factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component), kResultOk);
            }
        }
        ASSERT_NE (component, nullptr);
        ASSERT_TRUE (succeeded (component->initialize (nullptr)));
        ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);
        ASSERT_TRUE (succeeded (component->activateBus (Vst::kAudio, Vst::kInput, 0, true)));
        ASSERT_TRUE (succeeded (component->activateBus (Vst::kAudio, Vst::kOutput, 0, true)));
    }

    // Deactivation is only attempted once the processor was obtained; the module closes last
    // because the interfaces' code lives in it.
    void TearDown() override
    {
        if (processor != nullptr)
        {
            component->setActive (false);
            processor->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        module.close();
    }

    // Always realtime, 32-bit, 48 kHz; only the maximum block varies, so tests can pass sizes no
    // host should.
    Steinberg::tresult setUpProcessing (Steinberg::int32 maxBlock) const
    {
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, maxBlock, 48000.0};
        return processor->setupProcessing (setup);
    }

    /** One block of a loud sine through process: its result, and what came out. */
    struct Block
    {
        Steinberg::tresult result;
        // in is the left input and is also copied for the right; out holds the two output
        // channels.
        std::vector<float> in, out[2];

        // Exact float comparison; an empty vector counts as all equal.
        static bool allAre (const std::vector<float>& samples, float value)
        {
            for (float x : samples)
                if (x != value)
                    return false;
            return true;
        }

        bool silent() const { return allAre (out[0], 0.0f) && allAre (out[1], 0.0f); }
        // Still all 0.5 means process wrote nothing to either output.
        bool untouched() const { return allAre (out[0], untouchedOutput) && allAre (out[1], untouchedOutput); }
        // Exact equality with the input on both channels: the plug-in copied its input unchanged.
        bool passedThrough() const { return out[0] == in && out[1] == in; }
        bool finite() const
        {
            for (const auto& channel : out)
                for (float x : channel)
                    if (! std::isfinite (x))
                        return false;
            return true;
        }
    };

    // What the output buffers hold before process: a value no output has.
    static constexpr float untouchedOutput = 0.5f;

    // numSamples sizes the buffers while claimedSamples is what ProcessData reports, so a test can
    // claim a count the buffers do not match. samplesSent carries the sine's phase on: after two
    // 256-sample blocks the next starts at sample 512.
    Block process (int numSamples, Steinberg::int32 claimedSamples)
    {
        Block block;
        block.in.resize ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            block.in[(size_t) i] = 0.8f * std::sin (0.05f * (float) (samplesSent + i));
        samplesSent += numSamples;

        std::vector<float> inRight = block.in;
        block.out[0].assign ((size_t) numSamples, untouchedOutput);
        block.out[1].assign ((size_t) numSamples, untouchedOutput);
        float* inputs[] = {block.in.data(), inRight.data()};
        float* outputs[] = {block.out[0].data(), block.out[1].data()};
        Steinberg::Vst::AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inputs;
        outBus.channelBuffers32 = outputs;

        // Fields not set below keep the values ProcessData's constructor gives them, so no
        // parameter changes, events or context are sent.
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = claimedSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        block.result = processor->process (data);
        return block;
    }

    // The usual case: the claimed count equals the buffers' size.
    Block process (int numSamples) { return process (numSamples, numSamples); }

    RawVst3Module module;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    int samplesSent = 0;
};

// Several hosts call process whatever setupProcessing or setActive returned.
// After a set-up that failed (here every allocation fails, as with memory
// limited), process must give silence or the input without touching buffers
// it does not have, and a later set-up that succeeds must work normally.
TEST_F (RawVst3Processing, ProcessAfterAFailedSetUpGivesSilenceOrTheInputUntilASetUpSucceeds)
{
    constexpr int block = 256;

    // A host changing the block size deactivates first; some do not.
    for (const bool deactivateFirst : {true, false})
    {
        SCOPED_TRACE (deactivateFirst ? "deactivated before the new set-up" : "set up again while active");
        // Each round first proves normal processing works at 256 samples before the failing
        // set-up.
        ASSERT_TRUE (succeeded (setUpProcessing (block)));
        ASSERT_TRUE (succeeded (component->setActive (true)));
        ASSERT_TRUE (succeeded (processor->setProcessing (true)));
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE (succeeded (process (block).result));

        processor->setProcessing (false);
        if (deactivateFirst)
            component->setActive (false);
        Steinberg::tresult setupResult = Steinberg::kResultOk, activeResult = Steinberg::kResultOk;
        {
            AllocationFailure failure;
            // The failed set-up asks for 4096 samples, more than the last successful one prepared,
            // so the 4096-sample blocks below check buffers the plug-in does not have.
            setupResult = setUpProcessing (16 * block);
            activeResult = component->setActive (true);
        }
        EXPECT_FALSE (succeeded (setupResult));
        EXPECT_FALSE (succeeded (activeResult));
        // Its result is ignored, as several hosts ignore it.
        processor->setProcessing (true);

        for (const int n : {block, 16 * block, 3, block})
        {
            for (int i = 0; i < 16; ++i)
            {
                const auto result = process (n);
                ASSERT_TRUE (result.finite()) << n;
                // Only the output is judged here, not the returned status.
                ASSERT_TRUE (result.silent() || result.passedThrough()) << "block of " << n << " after the failed set-up";
            }
        }

        processor->setProcessing (false);
        component->setActive (false);
        ASSERT_TRUE (succeeded (setUpProcessing (block)));
        ASSERT_TRUE (succeeded (component->setActive (true)));
        ASSERT_TRUE (succeeded (processor->setProcessing (true)));
        for (int i = 0; i < 8; ++i)
        {
            const auto result = process (block);
            ASSERT_TRUE (succeeded (result.result));
            EXPECT_TRUE (result.finite());
            // With a loud sine in, output equal to zero or to the input would mean the plug-in is
            // still bypassing.
            EXPECT_FALSE (result.silent() || result.passedThrough()) << "set up again, the plug-in must process";
        }
        processor->setProcessing (false);
        component->setActive (false);
    }
}

// Values no host should send are refused with a failure, not a crash, and the
// plug-in goes on working with what it had.
TEST_F (RawVst3Processing, InvalidBlockSizesAreRefused)
{
    constexpr int block = 256;
    ASSERT_TRUE (succeeded (setUpProcessing (block)));
    ASSERT_TRUE (succeeded (component->setActive (true)));
    ASSERT_TRUE (succeeded (processor->setProcessing (true)));

    // Each claim is negative while the buffers hold 256 samples; refusing must leave every output
    // sample at 0.5.
    for (const Steinberg::int32 claimed : {-1, -block, std::numeric_limits<Steinberg::int32>::min()})
    {
        const auto result = process (block, claimed);
        EXPECT_FALSE (succeeded (result.result)) << "process with " << claimed << " samples";
        EXPECT_TRUE (result.untouched()) << "process with " << claimed << " samples wrote to the output";
    }

    // A maximum block that no memory holds is refused before anything is
    // allocated (2^31 - 1 samples would bring the out-of-memory killer); a
    // large one that offline renderers use is taken.
    processor->setProcessing (false);
    component->setActive (false);
    for (const Steinberg::int32 maxBlock : {std::numeric_limits<Steinberg::int32>::max(), 1 << 30, -1})
        EXPECT_FALSE (succeeded (setUpProcessing (maxBlock))) << "maximum block " << maxBlock;
    ASSERT_TRUE (succeeded (setUpProcessing (65536)));
    ASSERT_TRUE (succeeded (component->setActive (true)));
    ASSERT_TRUE (succeeded (processor->setProcessing (true)));
    // A first block at the full 65536 maximum, then one back at 256, both must be processed
    // normally.
    for (const int n : {65536, block})
    {
        const auto result = process (n);
        EXPECT_TRUE (succeeded (result.result));
        EXPECT_TRUE (result.finite());
        EXPECT_FALSE (result.silent() || result.passedThrough()) << n;
    }
}
