// Time of the audio block that starts a switch to another model, at 48 kHz in
// 64-sample stereo blocks, against an ordinary block of the same settings.
//
//   switchBlock/<from>/<to>/ahead:1   the incoming model was prepared by the
//                                     message thread's timer when the type
//                                     changed (as in real time)
//   switchBlock/<from>/<to>/ahead:0   a knob moved between the timer and the
//                                     switch, so the block prepares the model
//                                     itself (reset and, for the VCA model,
//                                     its warm-up), as every switch does in a
//                                     render faster than real time
//   steadyBlock/<type>                 an ordinary block
//
// Each iteration times one block (manual time); the debounce, the timer and
// the fade that follows are not timed.

#include "plugin/LumidorRM4812AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 64;

void fill (juce::AudioBuffer<float>& buffer, int& offset)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (float) (0.4 * std::sin (0.031 * (offset + i) + ch)));
    offset += buffer.getNumSamples();
}

double timeBlock (LumidorRM4812AudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto start = std::chrono::steady_clock::now();
    p.processBlock (buffer, midi);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
    return std::chrono::duration<double> (end - start).count();
}

void switchBlock (benchmark::State& state)
{
    const float types[] = {(float) state.range (0) * 0.5f, (float) state.range (1) * 0.5f};
    const bool ahead = state.range (2) != 0;

    LumidorRM4812AudioProcessor p;
    p.setParameter (HostParameter::compressorType, types[0]);
    p.setParameter (HostParameter::compressor, 0.7f);
    p.prepareToPlay (hostRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;
    float knob = 0.7f;

    // Blocks go at the pace of real time, as in a host playing live: a render
    // that runs ahead of the clock leaves every preparation to the audio thread.
    const auto wallStart = std::chrono::steady_clock::now();
    const auto keepPace = [&]
    {
        std::this_thread::sleep_until (wallStart + std::chrono::microseconds ((long long) (offset * 1.0e6 / hostRate)));
    };
    const auto play = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            fill (buffer, offset);
            p.processBlock (buffer, midi);
        }
    };
    play (1); // the first block after a preparation plays whatever type it finds

    // One switch with its fade; returns the time of the block in which it
    // lands, a debounce (counted in samples) after the type was set.
    const auto switchTo = [&] (float type, bool preparedAhead)
    {
        keepPace();
        p.setParameter (HostParameter::compressorType, type);
        p.timerCallback();

        if (! preparedAhead)
        {
            knob = knob == 0.7f ? 0.71f : 0.7f;
            p.setParameter (HostParameter::compressor, knob);
        }

        play (LumidorRM4812AudioProcessor::debounceLengthForRate (hostRate) / blockSize);
        fill (buffer, offset);
        const double seconds = timeBlock (p, buffer, midi);
        play (40);
        return seconds;
    };

    for (auto _ : state)
    {
        state.SetIterationTime (switchTo (types[1], ahead));
        switchTo (types[0], true);
    }
}

void steadyBlock (benchmark::State& state)
{
    LumidorRM4812AudioProcessor p;
    p.setParameter (HostParameter::compressorType, (float) state.range (0) * 0.5f);
    p.setParameter (HostParameter::compressor, 0.7f);
    p.prepareToPlay (hostRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        fill (buffer, offset);
        state.SetIterationTime (timeBlock (p, buffer, midi));
    }
}
} // namespace

BENCHMARK (switchBlock)
    ->ArgNames ({"from", "to", "ahead"})
    ->Args ({1, 0, 1})
    ->Args ({1, 0, 0})
    ->Args ({0, 1, 1})
    ->Args ({0, 1, 0})
    ->Args ({1, 2, 1})
    ->Args ({1, 2, 0})
    ->UseManualTime()
    ->Iterations (20)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true)
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (steadyBlock)->ArgName ("type")->DenseRange (0, 2)->UseManualTime()->Unit (benchmark::kMicrosecond);
