#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

// The allocation tests of the audio path are only as good as this counter: it
// must see the allocations that real-time code is most likely to make by accident.
TEST (AllocationCounter, SeesNewVectorsFrameworkBuffersAndMalloc)
{
    {
        AllocationCounter counter;
        auto p = std::make_unique<int> (3);
        EXPECT_EQ (counter.getCount(), 1);
        std::vector<float> v (100);
        EXPECT_EQ (counter.getCount(), 2);
        counter.restart();
        EXPECT_EQ (counter.getCount(), 0);
    }

    if (AllocationCounter::countsMalloc())
    {
        AllocationCounter counter;
        juce::AudioBuffer<float> buffer (2, 512); // the framework allocates with malloc
        EXPECT_GE (counter.getCount(), 1);

        counter.restart();
        void* raw = std::malloc (64);
        raw = std::realloc (raw, 128);
        std::free (raw);
        EXPECT_EQ (counter.getCount(), 2);
    }
}

TEST (AllocationCounter, CountsOnlyTheCallingThread)
{
    std::atomic<int> stage{0};
    std::thread other ([&stage]
                       {
        while (stage.load() != 1)
            std::this_thread::yield();
        std::vector<int> v (1000);
        (void) v;
        stage.store (2); });

    AllocationCounter counter;
    stage.store (1);
    while (stage.load() != 2)
        std::this_thread::yield();
    EXPECT_EQ (counter.getCount(), 0);
    other.join();
}
