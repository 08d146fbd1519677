#include "plugin/LumidorRM4812AudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// The audio thread runs while other threads do what hosts and the editor do at
// the same time: send parameters, change programs, fire the type-change timer.
// Built with the thread sanitizer (scripts/run-tests.sh), this shows that the
// audio path shares its state safely; in a normal build it still checks that
// the output stays finite throughout.
TEST (AudioPathConcurrency, ControlThreadsRaceTheAudioThread)
{
    LumidorRM4812AudioProcessor p;
    for (int prog = 0; prog < LumidorRM4812AudioProcessor::numPrograms; ++prog)
    {
        p.programs[prog].values[0][HostParameter::compressorType] = (float) (prog % 3) * 0.5f;
        p.programs[prog].values[0][HostParameter::onBypass] = prog % 4 == 3 ? 0.0f : 1.0f;
    }
    p.prepareToPlay (44100.0, 256);

    std::atomic<bool> running{true};
    std::atomic<long> blocks{0};
    std::atomic<long> unclean{0};

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running.load())
        {
            for (int i = 0; i < 256; ++i, phase += 0.03)
            {
                buffer.setSample (0, i, (float) std::sin (phase));
                buffer.setSample (1, i, (float) std::cos (phase));
            }
            p.processBlock (buffer, midi);
            long bad = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    bad += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
            unclean += bad;
            ++blocks;
            // At about the pace of real time: a render that runs ahead of
            // the clock leaves every model preparation to the audio thread,
            // and the timer would then race it for nothing.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        } });

    // The host's parameter thread.
    std::thread parameters ([&]
                            {
        juce::Random random (1);
        while (running.load())
        {
            // Everything but the type, which the program changes below set
            // with pauses that let the debounce elapse.
            const int indices[] = { 0, 2, 3, 4, 5 };
            const int index = indices[random.nextInt (5)];
            p.setParameter (index, random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        } });

    // The message thread: program changes and the debounce timer, with pauses
    // long enough for the debounced switches to happen, until eight type
    // switches have run beside the audio (bounded for a hang).
    juce::Random random (2);
    int switches = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    while ((switches < 8 || blocks.load() < 100) && std::chrono::steady_clock::now() < giveUp)
    {
        const int program = random.nextInt (LumidorRM4812AudioProcessor::numPrograms);
        switches += program % 3 != p.getCurrentProgram() % 3 ? 1 : 0;
        p.setCurrentProgram (program);
        for (int tick = 0; tick < 8; ++tick)
        {
            p.timerCallback();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    running = false;
    audio.join();
    parameters.join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (switches, 3);
    EXPECT_EQ (unclean.load(), 0);
}
