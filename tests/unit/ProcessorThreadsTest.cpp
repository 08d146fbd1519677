#include "AllocationCounter.h"
#include "AudioTestKit.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace AudioTestKit;

// These tests run the processor the way a host does: an audio thread that
// processes and (as VST 3 hosts do) sets parameters between blocks, and the
// message thread (the test's main thread) doing what hosts and the editor do
// there. They check the output and the audio thread's allocations here, and
// the thread-sanitizer build checks the sharing itself.

namespace
{
using Clock = std::chrono::steady_clock;

/** The audio side: blocks of 32 samples of music, each preceded by new random
    parameter values, until told to stop. */
struct AudioThreadRun
{
    explicit AudioThreadRun (LumidorRM4812AudioProcessor& p)
        : processor (p)
    {
    }

    LumidorRM4812AudioProcessor& processor;
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};

    SampleCensus census;
    // Read by the message thread while the audio thread runs.
    std::atomic<long> blocks{0};
    std::atomic<long> typeChanges{0};
    std::atomic<int> frenzies{0};
    long allocations = 0;

    void run()
    {
        constexpr int hostBlock = 256;
        constexpr int slice = 32;
        const auto material = tremoloPinkNoise (48000.0, 48000, -1.0f, 21);
        juce::AudioBuffer<float> buffer (2, hostBlock);
        juce::MidiBuffer midi;
        WhiteNoise rng (77);
        int readPos = 0;
        const auto startTime = Clock::now();
        auto nextTypeChange = startTime;
        auto frenzyEnd = startTime;

        AllocationCounter counter;
        started = true;

        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, material.channel (ch) + readPos, hostBlock);
            readPos = (readPos + hostBlock) % (material.size() - hostBlock);

            // Every 400 ms, 100 ms in which all six parameters jump every slice
            // (ramps reversed before they end, the type debounce restarted
            // all the time) ...
            if (Clock::now() - startTime > std::chrono::milliseconds (400 * (frenzies + 1)))
            {
                frenzyEnd = Clock::now() + std::chrono::milliseconds (100);
                ++frenzies;
            }
            const bool frenzy = Clock::now() < frenzyEnd;

            for (int offset = 0; offset < hostBlock; offset += slice)
            {
                if (frenzy)
                {
                    for (int index = 0; index < LumidorRM4812AudioProcessor::numParameters; ++index)
                        processor.setParameter (index, 0.5f * (rng.next() + 1.0f));
                    nextTypeChange = Clock::now() + std::chrono::milliseconds (80);
                }

                // ... and otherwise the continuous parameters move every slice,
                // the switches and the type now and then, so that the type
                // debounce can expire and the on/off ramp and the model
                // crossfade really run.
                processor.setParameter (HostParameter::compressor, 0.5f * (rng.next() + 1.0f));
                processor.setParameter (HostParameter::release, 0.5f * (rng.next() + 1.0f));
                processor.setParameter (HostParameter::level, 0.5f * (rng.next() + 1.0f));
                if (rng.nextInt (0, 50) == 0)
                    processor.setParameter (HostParameter::linkOn, (float) rng.nextInt (0, 1));
                if (rng.nextInt (0, 400) == 0)
                    processor.setParameter (HostParameter::onBypass, rng.nextInt (0, 3) == 0 ? 0.0f : 1.0f);
                // The type waits for 50 ms of audio without a further change
                // before the model switch starts; it moves every 80 ms of wall
                // time, in which this thread plays more audio than that.
                if (Clock::now() >= nextTypeChange)
                {
                    processor.setParameter (HostParameter::compressorType, 0.5f * (rng.next() + 1.0f));
                    nextTypeChange = Clock::now() + std::chrono::milliseconds (80);
                    ++typeChanges;
                }

                float* channels[2] = {buffer.getWritePointer (0) + offset, buffer.getWritePointer (1) + offset};
                juce::AudioBuffer<float> sliceBuffer (channels, 2, slice);
                processor.processBlock (sliceBuffer, midi);
            }

            census.add (buffer.getReadPointer (0), hostBlock);
            census.add (buffer.getReadPointer (1), hostBlock);
            ++blocks;
        }

        allocations = counter.getCount();
    }
};

/** Runs `messageThreadStep` on this (the message) thread every 2 ms or so,
    as a timer would, while an audio thread plays, until both have done
    enough: the message thread five busy and quiet phases, the audio thread
    its blocks, two parameter frenzies and the model switches. The pacing is
    wall time; the amount of work is not, so a slow (sanitizer) build does
    the same work, only longer. */
template <typename Step>
void playUntilEnoughRan (AudioThreadRun& audio, Step messageThreadStep)
{
    constexpr int minSteps = 400;
    constexpr long minBlocks = 500;
    constexpr long minTypeChanges = 8;
    constexpr int minFrenzies = 2;

    std::thread audioThread ([&audio]
                             { audio.run(); });
    while (! audio.started.load())
        std::this_thread::yield();

    const auto enough = [&audio] (int steps)
    {
        return steps >= minSteps && audio.blocks.load() >= minBlocks && audio.typeChanges.load() >= minTypeChanges
               && audio.frenzies.load() >= minFrenzies;
    };

    // Only a hang gets near this.
    const auto giveUp = Clock::now() + std::chrono::seconds (120);
    int step = 0;
    for (; ! enough (step) && Clock::now() < giveUp; ++step)
    {
        messageThreadStep (step);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    audio.stop = true;
    audioThread.join();
    EXPECT_TRUE (enough (step)) << "gave up after " << step << " steps, " << audio.blocks.load() << " blocks";
}

bool quietPhase (int step)
{
    return (step / 40) % 2 == 1;
}

/** What the editor's 50 ms timer does with the refresh flags. */
void pollFlagsLikeTheEditor (LumidorRM4812AudioProcessor& p)
{
    if (p.parametersChanged.exchange (false))
    {
        for (int i = 0; i < LumidorRM4812AudioProcessor::numParameters; ++i)
            (void) p.getParameter (i);
        p.presetChanged = false;
        p.channelChanged = false;
    }
}

/** The editor's A/B switch: one switch of the channel and the values that
    play, through the processor, then the editor's refresh flags. */
void switchChannelLikeTheEditor (LumidorRM4812AudioProcessor& p)
{
    p.setActiveChannel (1 - p.programs[p.getCurrentProgram()].activeChannel.load());
    p.presetChanged = true;
    p.parametersChanged = true;
    p.updateHostDisplay();
}

void randomisePrograms (LumidorRM4812AudioProcessor& p, uint32_t seed)
{
    WhiteNoise rng (seed);
    for (auto& program : p.programs)
    {
        program.activeChannel = rng.nextInt (0, 1);
        for (auto& channel : program.values)
            for (auto& value : channel)
                value = 0.5f * (rng.next() + 1.0f);
    }
}

void expectCleanAndAllocationFree (const AudioThreadRun& audio)
{
    EXPECT_GT (audio.blocks.load(), 50) << "the audio thread hardly ran";
    EXPECT_GT (audio.typeChanges.load(), 5) << "too few model switches to have run a crossfade";
    EXPECT_TRUE (audio.census.clean()) << audio.census;
    EXPECT_EQ (audio.allocations, 0) << "the audio thread allocated";
}
} // namespace

TEST (ProcessorThreads, AutomationProgramChangesAndABSwitchesWhilePlaying)
{
    LumidorRM4812AudioProcessor p;
    randomisePrograms (p, 5);
    p.prepareToPlay (48000.0, 256);

    AudioThreadRun audio{p};
    WhiteNoise rng (9);

    playUntilEnoughRan (audio, [&] (int step)
                        {
                   // The timer, which prepares the chosen model ahead, as the
                   // framework would run it here.
                   p.timerCallback();

                   // Program changes and A/B switches resend the type, which
                   // restarts its debounce: they pause every other 40 steps
                   // (over 80 ms) so that model switches get to run too.
                   if (quietPhase (step))
                       return;

                   if (step % 7 == 0)
                       p.setCurrentProgram (rng.nextInt (0, 11));
                   if (step % 5 == 0)
                       switchChannelLikeTheEditor (p);
                   if (step % 3 == 0)
                       pollFlagsLikeTheEditor (p); });

    expectCleanAndAllocationFree (audio);
}

TEST (ProcessorThreads, StateCallsAndRefreshFlagsWhilePlaying)
{
    LumidorRM4812AudioProcessor p;
    randomisePrograms (p, 6);
    p.prepareToPlay (48000.0, 256);

    juce::MemoryBlock bank, program;
    p.getStateInformation (bank);
    p.getCurrentProgramStateInformation (program);

    AudioThreadRun audio{p};
    WhiteNoise rng (10);

    playUntilEnoughRan (audio, [&] (int step)
                        {
                   p.timerCallback();
                   pollFlagsLikeTheEditor (p);
                   if (quietPhase (step))
                       return;

                   juce::MemoryBlock saved;
                   switch (step % 6)
                   {
                       case 0:
                           p.getStateInformation (saved);
                           break;
                       case 1:
                           p.setStateInformation (bank.getData(), (int) bank.getSize());
                           break;
                       case 2:
                           p.getCurrentProgramStateInformation (saved);
                           break;
                       case 3:
                           p.setCurrentProgramStateInformation (program.getData(), (int) program.getSize());
                           break;
                       case 4:
                           p.setPresetPath (rng.nextInt (0, 11), rng.nextInt (0, 1), "Folder/Preset " + juce::String (step) + ".trmp");
                           (void) p.getProgramName (rng.nextInt (0, 11));
                           break;
                       default:
                           switchChannelLikeTheEditor (p);
                           break;
                   } });

    expectCleanAndAllocationFree (audio);
}

TEST (ProcessorThreads, EditorOpensAndClosesWhilePlaying)
{
    // Hosts open and close the window while the audio runs and while their own
    // threads change parameters and programs. The window is never put on
    // screen, so this runs without a display (the thread-sanitizer run too).
    LumidorRM4812AudioProcessor p;
    randomisePrograms (p, 7);
    p.prepareToPlay (48000.0, 256);

    AudioThreadRun audio{p};
    std::thread audioThread ([&audio]
                             { audio.run(); });
    while (! audio.started.load())
        std::this_thread::yield();

    std::atomic<bool> stopHost{false};
    std::thread hostThread ([&p, &stopHost]
                            {
                                WhiteNoise rng (12);
                                while (! stopHost.load())
                                {
                                    p.setCurrentProgram (rng.nextInt (0, 11));
                                    p.setParameterNotifyingHost (rng.nextInt (0, 5), 0.5f * (rng.next() + 1.0f));
                                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                } });

    for (int i = 0; i < 50; ++i)
    {
        auto editor = std::make_unique<LumidorRM4812AudioProcessorEditor> (&p);

        // What its timer and its controls do while it is open: refreshes,
        // a knob, the type switch and an A/B switch.
        for (int tick = 0; tick < 4; ++tick)
        {
            editor->timerCallback();
            p.timerCallback();
        }

        TestSupport::child<juce::Slider> (*editor, "compKnob_").setValue ((i % 10) * 0.1, juce::sendNotificationSync);
        TestSupport::child<juce::Slider> (*editor, "typeKnob_").setValue ((i % 3) * 0.5, juce::sendNotificationSync);
        auto& ab = TestSupport::child<juce::Button> (*editor, "abButton_");
        ab.setToggleState (! ab.getToggleState(), juce::dontSendNotification);
        editor->buttonClicked (&ab);
        editor->timerCallback();
        editor.reset();
    }

    stopHost = true;
    hostThread.join();
    audio.stop = true;
    audioThread.join();

    EXPECT_GT (audio.blocks.load(), 50) << "the audio thread hardly ran";
    EXPECT_TRUE (audio.census.clean()) << audio.census;
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}
