#pragma once

#include "ParameterNames.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** One program: two alternative settings (A/B channels) of the six host
    parameters and the preset file last chosen on each channel.

    The numbers are atomics because hosts read and write them from their own
    threads (VST 3 even from the audio thread) while the editor and the state
    calls use them on the message thread. The preset paths are strings and
    are only reached through the processor's locked accessors, never from the
    audio thread. */
struct ProgramSlot
{
    static constexpr int numChannels = 2;
    static constexpr int numValues = HostParameter::count;

    std::atomic<int> activeChannel{0};
    juce::String presetPath[numChannels];
    std::atomic<float> values[numChannels][numValues]{};
};
