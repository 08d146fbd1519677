// Real-time factor of each compressor model alone and of the whole processor
// on 60 s of music-like material and on 60 s of silence, and how much the
// slowest blocks stray from the typical one.
//
//   xRT       seconds of audio processed per second of CPU time (one core)
//   p999/med  99.9th-percentile block time divided by the median block time;
//             each block's time is the CPU time of the processing thread, the
//             least of the passes over the material, so that other processes
//             on a busy machine do not count against the code
//   GR_dB     gain reduction on the material at the settings used
//
// Every configuration is one benchmark named
//   RealTime/<Model|Processor>/<VCA|FET|Opto>/<mono|stereo>/<rate>/<block>/<music|silence>
// with blocks of 64 and 512 everywhere, and of 32 and 2048 through the
// stereo processor.
// so that one of them, or a family, can be chosen with --benchmark_filter.

#include "RealTimeRun.h"

using namespace AudioTestKit;
using namespace RealTimeRun;

namespace
{
constexpr float targetGainReductionDb = 10.0f;

Settings settingsWithCompressor (float compressor)
{
    Settings s;
    s.compressor = compressor;
    s.release = 0.5f;
    s.level = 0.5f;
    return s;
}

/** Gain of a model (stereo, 48 kHz) on the material scaled by `gainDb`,
    measured over the last 3 of 4 seconds. */
float measuredGainDb (int type, float compressor, float gainDb)
{
    constexpr double rate = 48000.0;
    auto model = makeModel (type);
    prepareModel (*model, type, (float) rate, 512, settingsWithCompressor (compressor));

    const auto& m = material (rate, true);
    const int n = (int) (4.0 * rate);
    const int settle = (int) (1.0 * rate);
    const float g = decibelsToGain (gainDb);
    StereoSignal io;
    io.left.assign (m.left.begin(), m.left.begin() + n);
    io.right.assign (m.right.begin(), m.right.begin() + n);
    for (auto* v : {&io.left, &io.right})
        for (auto& x : *v)
            x *= g;

    const double inRms = rms (io.left.data() + settle, n - settle) + rms (io.right.data() + settle, n - settle);
    renderModel (*model, io, 512);
    const double outRms = rms (io.left.data() + settle, n - settle) + rms (io.right.data() + settle, n - settle);
    return (float) (20.0 * std::log10 (std::max (outRms, 1.0e-30) / std::max (inRms, 1.0e-30)));
}

/** Gain reduction: the gain at 50 dB below the material (where the circuits
    barely act) minus the gain on the material itself. */
float gainReductionDb (int type, float compressor)
{
    return measuredGainDb (type, compressor, -50.0f) - measuredGainDb (type, compressor, 0.0f);
}

struct Calibration
{
    float compressor = 0.0f;
    float gainReduction = 0.0f;
};

/** The "compressor" setting that gives about 10 dB of gain reduction on the
    material, found by bisection once per model (gain reduction grows with
    the setting); the setting that comes nearest if none reaches it. */
const Calibration& calibration (int type)
{
    static Calibration results[numTypes];
    static bool done[numTypes]{};
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard (lock);

    if (! done[type])
    {
        float lo = 0.0f, hi = 1.0f;
        Calibration best{1.0f, gainReductionDb (type, 1.0f)};
        if (best.gainReduction > targetGainReductionDb)
        {
            for (int step = 0; step < 8; ++step)
            {
                const float mid = 0.5f * (lo + hi);
                const float gr = gainReductionDb (type, mid);
                if (std::abs (gr - targetGainReductionDb) < std::abs (best.gainReduction - targetGainReductionDb))
                    best = {mid, gr};
                (gr < targetGainReductionDb ? lo : hi) = mid;
            }
        }
        results[type] = best;
        done[type] = true;
    }
    return results[type];
}

struct Config
{
    bool wholeProcessor;
    int type;
    int channels;
    double rate;
    int block;
    bool music;
};

void benchmarkModel (benchmark::State& state, Config c)
{
    const auto& cal = calibration (c.type);
    auto model = makeModel (c.type);
    prepareModel (*model, c.type, (float) c.rate, c.block, settingsWithCompressor (cal.compressor));

    if (c.channels == 2)
        runBlocks (state, c, [&] (float* l, float* r)
                   { model->process (l, r, c.block); });
    else
        runBlocks (state, c, [&] (float* l, float*)
                   { model->process (l, c.block); });

    state.counters["GR_dB"] = c.music ? cal.gainReduction : 0.0f;
}

void benchmarkProcessor (benchmark::State& state, Config c)
{
    const auto& cal = calibration (c.type);
    LumidorRM4812AudioProcessor p;
    setChannels (p, c.channels, c.channels);
    setHostParameters (p, c.type, settingsWithCompressor (cal.compressor));
    p.prepareToPlay (c.rate, c.block);
    juce::MidiBuffer midi;

    runBlocks (state, c, [&] (float* l, float* r)
               {
                   float* channels[2] = { l, r };
                   juce::AudioBuffer<float> buffer (channels, c.channels, c.block);
                   p.processBlock (buffer, midi); });

    state.counters["GR_dB"] = c.music ? cal.gainReduction : 0.0f;
}

const bool registered = []
{
    for (bool wholeProcessor : {false, true})
        for (int type = 0; type < numTypes; ++type)
            for (int channels : {1, 2})
                for (double rate : {44100.0, 48000.0, 96000.0})
                    for (int block : {32, 64, 512, 2048})
                        for (bool music : {true, false})
                        {
                            // Hosts also call with very short and very long blocks: the
                            // processor runs them all, so that a gain in the model that
                            // the processor's per-block work loses shows up. The model
                            // alone keeps the two usual sizes, and the extra sizes run
                            // in stereo only, to keep the program's run time in bounds.
                            const bool usualBlock = block == 64 || block == 512;
                            if (! usualBlock && ! (wholeProcessor && channels == 2))
                                continue;

                            const Config c{wholeProcessor, type, channels, rate, block, music};
                            const auto name = juce::String ("RealTime/") + (wholeProcessor ? "Processor/" : "Model/") + typeName (type)
                                              + (channels == 2 ? "/stereo/" : "/mono/") + juce::String ((int) rate) + "/"
                                              + juce::String (block) + (music ? "/music" : "/silence");
                            benchmark::RegisterBenchmark (name.toRawUTF8(), wholeProcessor ? benchmarkProcessor : benchmarkModel, c)
                                ->Iterations (passes)
                                ->Unit (benchmark::kMillisecond);
                        }
    return true;
}();
} // namespace
