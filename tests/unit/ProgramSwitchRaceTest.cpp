#include "plugin/LumidorRM4812AudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

// Automation on the audio thread against program and A/B switches on the
// message thread. Each trial races one parameter change with one switch;
// whichever comes first, what plays must be what the current program's active
// channel holds, and the change must land in exactly one place: the channel
// left (it came first, and the switch then replaced it) or the channel entered.

namespace
{
using Processor = LumidorRM4812AudioProcessor;

#if defined(__SANITIZE_THREAD__)
constexpr int numTrials = 4000;
#else
constexpr int numTrials = 100000;
#endif

constexpr int compParam = HostParameter::compressor;
constexpr float automated = 0.9f;

struct Slot
{
    int program, channel;
    float value;
};

void spin (std::uint32_t& seed, unsigned range)
{
    seed = seed * 1664525u + 1013904223u;
    for (unsigned i = (seed >> 16) % range; i > 0; --i)
        std::atomic_signal_fence (std::memory_order_seq_cst);
}
} // namespace

TEST (ProcessorThreads, AutomationRacingProgramAndChannelSwitchesLandsInOnePlaceAndPlaysWhatIsShown)
{
    Processor p;
    std::atomic<int> round{-1};
    std::atomic<int> automationDone{-1};
    std::atomic<bool> quit{false};

    std::thread audio ([&]
                       {
        std::uint32_t seed = 7u;
        for (int seen = -1;;)
        {
            int r;
            while ((r = round.load()) == seen)
                if (quit.load())
                    return;
            seen = r;
            spin (seed, 200);
            p.setParameter (compParam, automated);
            automationDone.store (r);
        } });

    std::uint32_t seed = 11u;
    int wrongLive = 0, wrongPlace = 0;

    for (int t = 0; t < numTrials; ++t)
    {
        const bool programSwitch = t % 2 == 0;
        const Slot left{0, 0, 0.1f};
        const Slot entered = programSwitch ? Slot{1, 0, 0.2f} : Slot{0, 1, 0.3f};

        p.programs[0].activeChannel = 0;
        p.programs[1].activeChannel = 0;
        p.programs[left.program].values[left.channel][compParam] = left.value;
        p.programs[entered.program].values[entered.channel][compParam] = entered.value;
        p.setCurrentProgram (0);

        round.store (t);
        spin (seed, 200);

        if (programSwitch)
            p.setCurrentProgram (entered.program);
        else
            p.setActiveChannel (entered.channel);

        while (automationDone.load() != t)
            std::this_thread::yield();

        const float inLeft = p.programs[left.program].values[left.channel][compParam].load();
        const float inEntered = p.programs[entered.program].values[entered.channel][compParam].load();
        const float live = p.liveValues[compParam].load();

        if (live != p.getParameter (compParam))
            ++wrongLive;

        const bool first = inLeft == automated && inEntered == entered.value;
        const bool after = inLeft == left.value && inEntered == automated;
        if (! (first || after))
            ++wrongPlace;
    }

    quit = true;
    audio.join();

    EXPECT_EQ (wrongLive, 0) << "of " << numTrials << " trials, what played differed from the current program's values";
    EXPECT_EQ (wrongPlace, 0) << "of " << numTrials << " trials, the change landed in the program or channel left after the switch";
}
