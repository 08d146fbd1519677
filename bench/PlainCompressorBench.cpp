// What a plain algorithmic compressor costs on the same material, rates and
// block sizes as the circuit models in RealTimeBench.cpp, measured the same
// way: the framework's feed-forward compressor (peak detector with attack and
// release, gain from a power law above the threshold), stereo, 4:1, attack
// 10 ms, release 100 ms, its threshold set for about 10 dB of gain reduction
// on the music like the models' settings. Benchmarks are named
//   RealTime/PlainCompressor/stereo/<rate>/<block>/<music|silence>

#include "RealTimeRun.h"

// The framework's compressor and its envelope follower, compiled here from
// their own sources: the library does not include the framework's DSP module,
// and linking that module would build a second copy of the modules the
// library already holds.
#include <juce_dsp/juce_dsp.h>
#include <juce_dsp/processors/juce_BallisticsFilter.cpp>
#include <juce_dsp/widgets/juce_Compressor.cpp>

using namespace RealTimeRun;

namespace
{
constexpr float targetGainReductionDb = 10.0f;

struct Config
{
    double rate;
    int block;
    bool music;
};

void prepare (juce::dsp::Compressor<float>& c, double rate, int block, float thresholdDb)
{
    c.setThreshold (thresholdDb);
    c.setRatio (4.0f);
    c.setAttack (10.0f);
    c.setRelease (100.0f);
    c.prepare ({rate, (juce::uint32) block, 2});
}

void process (juce::dsp::Compressor<float>& c, float* left, float* right, int n)
{
    float* channels[2] = {left, right};
    juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
    c.process (juce::dsp::ProcessContextReplacing<float> (block));
}

/** Gain (stereo, 48 kHz) on the music scaled by `gainDb`, over the last 3 of 4 seconds. */
float measuredGainDb (float thresholdDb, float gainDb)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    juce::dsp::Compressor<float> c;
    prepare (c, rate, block, thresholdDb);

    const auto& m = material (rate, true);
    const int n = (int) (4.0 * rate);
    const int settle = (int) (1.0 * rate);
    const float g = AudioTestKit::decibelsToGain (gainDb);
    std::vector<float> left (m.left.begin(), m.left.begin() + n), right (m.right.begin(), m.right.begin() + n);
    for (auto* v : {&left, &right})
        for (auto& x : *v)
            x *= g;

    const double inRms = rms (left.data() + settle, n - settle) + rms (right.data() + settle, n - settle);
    for (int pos = 0; pos + block <= n; pos += block)
        process (c, left.data() + pos, right.data() + pos, block);
    const double outRms = rms (left.data() + settle, n - settle) + rms (right.data() + settle, n - settle);
    return (float) (20.0 * std::log10 (std::max (outRms, 1.0e-30) / std::max (inRms, 1.0e-30)));
}

/** The threshold for about 10 dB of gain reduction, by bisection (the
    reduction grows as the threshold falls); with the reduction it gives. */
std::pair<float, float> findThreshold()
{
    auto reduction = [] (float t)
    { return measuredGainDb (t, -50.0f) - measuredGainDb (t, 0.0f); };
    float lo = -60.0f, hi = 0.0f;
    for (int step = 0; step < 12; ++step)
    {
        const float mid = 0.5f * (lo + hi);
        (reduction (mid) > targetGainReductionDb ? lo : hi) = mid;
    }
    return {hi, reduction (hi)};
}

/** Found once, for every configuration. */
const std::pair<float, float>& calibration()
{
    static const auto result = findThreshold();
    return result;
}

void benchmarkPlainCompressor (benchmark::State& state, Config c)
{
    const auto [thresholdDb, gainReductionDb] = calibration();
    juce::dsp::Compressor<float> compressor;
    prepare (compressor, c.rate, c.block, thresholdDb);

    runBlocks (state, c, [&] (float* l, float* r)
               { process (compressor, l, r, c.block); });

    state.counters["GR_dB"] = c.music ? gainReductionDb : 0.0f;
    state.counters["threshold_dB"] = thresholdDb;
}

const bool registered = []
{
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (int block : {32, 64, 512, 2048})
            for (bool music : {true, false})
            {
                const Config c{rate, block, music};
                const auto name = juce::String ("RealTime/PlainCompressor/stereo/") + juce::String ((int) rate) + "/"
                                  + juce::String (block) + (music ? "/music" : "/silence");
                benchmark::RegisterBenchmark (name.toRawUTF8(), benchmarkPlainCompressor, c)
                    ->Iterations (passes)
                    ->Unit (benchmark::kMillisecond);
            }
    return true;
}();
} // namespace
