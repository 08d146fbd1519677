/*
 * Times whole stereo blocks through LumidorRM4812AudioProcessor, once with each of its three
 * compressor types and once with IdleModel standing in for all three. The idle run shows the
 * processor's own cost. Both go through run, which prepares the processor, refills a sine buffer
 * outside the timed region and reports the real-time factor.
 */
#include "plugin/LumidorRM4812AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double hostRate = 44100.0;
constexpr int blockSize = 512;

/** A model that leaves the audio alone: what remains is the processor's own
    cost (dry copies, parameter checks, finite and subnormal scans, mixing). */
struct IdleModel : public ModuleModel
{
    float values[5]{};
    IdleModel()
    {
        parameters = values;
        parameterNum = 5;
    }
    void setParameter (int index, float value) override
    {
        // The unsigned cast turns negative indices into large values, so one comparison drops any
        // index outside 0..4.
        if ((unsigned int) index < 5u)
            values[index] = value;
    }
    void calcParameter (int) override {}
    float getDefaultParameter (int) override { return 0.0f; }
    const char* getParameterName (int) override { return ""; }
    void forceCalcParams() override {}
};

void fill (juce::AudioBuffer<float>& buffer, int offset)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (float) (0.4 * std::sin (0.031 * (offset + i) + ch)));
}

/** Real-time factor of a whole stereo block through the processor. */
void run (benchmark::State& state, LumidorRM4812AudioProcessor& p)
{
    p.prepareToPlay (hostRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        // Filling is kept out of the timing so only processBlock is measured; offset advances so
        // the sine continues across blocks.
        state.PauseTiming();
        fill (buffer, offset);
        offset += blockSize;
        state.ResumeTiming();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime"] = benchmark::Counter ((double) blockSize / hostRate * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

void processorWithModel (benchmark::State& state)
{
    LumidorRM4812AudioProcessor p;
    // DenseRange (0, 2) gives type values 0, 0.5 and 1.0.
    p.setParameter (HostParameter::compressorType, (float) state.range (0) * 0.5f);
    p.setParameter (HostParameter::compressor, 0.7f);
    run (state, p);
}

void processorOverhead (benchmark::State& state)
{
    // Declared before p, so the idle models are destroyed after the processor that was handed
    // their addresses.
    IdleModel idle[3];
    LumidorRM4812AudioProcessor p;
    p.replaceModels (&idle[0], &idle[1], &idle[2]);
    run (state, p);
}
} // namespace

BENCHMARK (processorWithModel)->ArgName ("type")->DenseRange (0, 2);
BENCHMARK (processorOverhead);
