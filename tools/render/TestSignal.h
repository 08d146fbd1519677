#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Generated input for renders when no input file is given. */
namespace TestSignal
{
/** Names accepted by `generate`: "beat", "sine", "noise", "silence". */
bool isKnown (const juce::String& name);

/** Fills a new stereo buffer of `numSamples` at `sampleRate` with the named signal. */
juce::AudioBuffer<float> generate (const juce::String& name, double sampleRate, int numSamples);
} // namespace TestSignal
