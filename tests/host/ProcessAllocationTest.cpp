#include "AllocationCounter.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

// The built VST3's process call, counted for heap allocations on the thread
// that makes it. The test program exports its counting allocation functions
// (tests/CMakeLists.txt), so the loaded plug-in's operator new and malloc are
// the counted ones too.

namespace
{
/** An IBStream over storage reserved up front: writing to it allocates
    nothing, so whatever is counted while the plug-in writes its state is the
    plug-in's own. Lives on the caller's stack, hence no reference counting. */
class ReservedStream final : public Steinberg::IBStream
{
public:
    explicit ReservedStream (std::size_t capacity)
        : bytes (capacity)
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IBStream::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }

        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void*, Steinberg::int32, Steinberg::int32* numRead) override
    {
        if (numRead != nullptr)
            *numRead = 0;
        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numWritten) override
    {
        const auto n = (std::size_t) juce::jlimit (0, (int) (bytes.size() - position), (int) numBytes);
        std::memcpy (bytes.data() + position, buffer, n);
        position += n;
        if (numWritten != nullptr)
            *numWritten = (Steinberg::int32) n;
        return n == (std::size_t) numBytes ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
    {
        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* where) override
    {
        if (where == nullptr)
            return Steinberg::kInvalidArgument;
        *where = (Steinberg::int64) position;
        return Steinberg::kResultOk;
    }

    std::size_t size() const noexcept { return position; }

private:
    std::vector<char> bytes;
    std::size_t position = 0;
};

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.component;
}

/** Blocks of the given sizes, in order, with parameter and program changes
    between them, processed on a thread of their own (as a host's audio thread
    would, so that the wrapper defers its message-thread work as it does in a
    host). Returns the allocations counted inside the process calls; the
    changes themselves are made outside the counted stretch, as a host's other
    threads would. */
long allocationsWhileProcessing (juce::AudioPluginInstance& plugin, const std::vector<int>& blockSizes, juce::Random& rng)
{
    long allocations = 0;

    std::thread audioThread ([&]
                             {
        const int largest = *std::max_element (blockSizes.begin(), blockSizes.end());
        juce::AudioBuffer<float> storage (2, largest);
        juce::MidiBuffer midi;
        const auto& parameters = plugin.getParameters();

        // A new thread's first parameter change touches the wrapper's
        // thread-local flag, whose storage the C library sets up on first use
        // in each thread: once per audio thread, not per block.
        // A continuous parameter is kept as set, so this change is one for
        // the plug-in too (a switch may already act as the value set).
        parameters[0]->setValue (parameters[0]->getValue());
        parameters[1]->setValue (1.0f - parameters[1]->getValue());
        const float compressor = parameters[3]->getValue();
        parameters[3]->setValue (compressor < 0.5f ? compressor + 0.25f : compressor - 0.25f);
        juce::AudioBuffer<float> first (storage.getArrayOfWritePointers(), 2, blockSizes.front());
        plugin.processBlock (first, midi);

        for (size_t block = 0; block < blockSizes.size(); ++block)
        {
            if (block % 3 == 1)
                parameters[rng.nextInt (parameters.size())]->setValue (rng.nextFloat());

            if (block % 7 == 4)
                plugin.setCurrentProgram (rng.nextInt (plugin.getNumPrograms()));

            juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, blockSizes[block]);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, rng.nextFloat() * 1.6f - 0.8f);

            AllocationCounter counter;
            plugin.processBlock (buffer, midi);
            allocations += counter.getCount();
        } });

    audioThread.join();
    return allocations;
}
} // namespace

TEST (Vst3Process, CounterSeesAllocationsMadeInsideThePlugin)
{
    // Without this, a counter that the plug-in does not call into would let
    // the zero-allocation test below pass blind.
    juce::String error;
    auto plugin = HostFixture::loadVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);

    ReservedStream stream (1 << 20);
    AllocationCounter counter;
    ASSERT_EQ (component->getState (&stream), Steinberg::kResultOk);
    const long count = counter.getCount();

    EXPECT_GT (stream.size(), 0u);
    EXPECT_GT (count, 0) << "the plug-in's allocations do not reach the test program's counter";
}

TEST (Vst3Process, AllocatesNothingAtAnyRateOrBlockSize)
{
    constexpr int preparedBlockSize = 512;
    juce::Random rng (4812);

    for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        auto plugin = HostFixture::loadPrepared (HostFixture::loadVst3, rate, preparedBlockSize);
        ASSERT_NE (plugin, nullptr);

        // Hosts also send blocks longer than they prepared for: those must
        // not allocate either.
        for (int blockSize : {1, 2, 31, 64, 256, 511, preparedBlockSize, preparedBlockSize + 1, 2 * preparedBlockSize, 8 * preparedBlockSize})
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (blockSize));
            const int numBlocks = juce::jlimit (24, 400, (int) (0.25 * rate) / blockSize);
            EXPECT_EQ (allocationsWhileProcessing (*plugin, std::vector<int> ((size_t) numBlocks, blockSize), rng), 0);
        }

        plugin->releaseResources();
    }
}

TEST (Lv2Process, AllocatesNothingWhenBlockSizesVaryWithinThePreparedSize)
{
    // Hosts that split their cycles (automation, loop points) vary the block
    // size from one call to the next: growing back up to the prepared size
    // must reuse the storage prepared for it.
    constexpr int preparedBlockSize = 512;
    const int cycle[] = {512, 1, 64, 2, 512, 31, 256, 511, 512, 100, 512};
    std::vector<int> blockSizes;
    for (int round = 0; round < 4; ++round)
        blockSizes.insert (blockSizes.end(), std::begin (cycle), std::end (cycle));

    juce::Random rng (1248);

    for (double rate : {22050.0, 48000.0, 192000.0})
    {
        SCOPED_TRACE (std::to_string ((int) rate) + " Hz");
        auto plugin = HostFixture::loadPrepared (HostFixture::loadLv2, rate, preparedBlockSize);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (allocationsWhileProcessing (*plugin, blockSizes, rng), 0);
        plugin->releaseResources();
    }
}
