/*
 * Benchmarks the VCA compressor model at three levels: the detector's rectifier alone at the
 * doubled element rate, the VCA lookup alone, and the whole model on one second of synthetic
 * programme. All inputs are generated before timing, and the stereo flag and sustain of the
 * whole-model runs come from the benchmark arguments.
 */
#include "dsp/BossCompressor.h"
#include "dsp/BossTransistorRectifier.h"
#include "dsp/BossVCA.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float elementRate = 96000.0f; // a 48000 Hz host, oversampled twice
constexpr int blockSize = 1024;

// Lowpassed VCA output voltages: a tone whose level moves across the
// detector's range, so the solves see attack, hold and release.
std::vector<double> detectorDrive (int length)
{
    std::vector<double> v ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        // The envelope swings between 0 and 3 at 2 Hz and the carrier is 1 kHz, so one second of
        // drive holds two full swells.
        const double envelope = 3.0 * (0.5 + 0.5 * std::sin (2.0 * M_PI * 2.0 * n / elementRate));
        v[(size_t) n] = envelope * std::sin (2.0 * M_PI * 1000.0 * n / elementRate);
    }
    return v;
}

void rectifierStereo (benchmark::State& state)
{
    BossTransistorRectifier r;
    r.setSampleRate (elementRate);
    r.setRelease (0.2f);
    r.setComp (0.6f);
    r.forceCalcParams();
    // One second of drive is 96000 samples; pos wraps to 0, so successive blocks walk through it
    // continuously across iterations.
    const auto drive = detectorDrive ((int) elementRate);
    size_t pos = 0;

    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            // The right channel gets 0.7 of the left, so the two lanes of the stereo solve see
            // different values.
            double l = drive[pos], rr = 0.7 * drive[pos], ol = 0.0, orr = 0.0;
            r.processRectifier (l, rr, ol, orr);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (ol);
            pos = pos + 1 < drive.size() ? pos + 1 : 0;
        }
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void vcaLookup (benchmark::State& state)
{
    BossVCA vca;
    const auto drive = detectorDrive (blockSize);
    for (auto _ : state)
        for (double x : drive)
            benchmark::DoNotOptimize (vca.process (0.0, x * 0.1, 1e-5));
    state.SetItemsProcessed (state.iterations() * blockSize);
}
// One second of a stereo programme at 48 kHz through the whole model; the
// "realtime" counter is seconds of audio per second of processing.
void vcaModel (benchmark::State& state)
{
    const bool stereo = state.range (0) != 0;
    // The second argument is sustain in percent: 20 becomes 0.2f.
    const float sustain = (float) state.range (1) / 100.0f;
    constexpr int hostRate = 48000;
    constexpr int block = 512;

    BossCompressor model;
    model.setSampleRate ((float) hostRate);
    model.setExpectedSampleFrame (block);
    model.reset();
    // Indices 0 to 4 follow parameterNames: Bypass, LinkOn, Release, Sustain, Level.
    const float values[5] = {1.0f, 0.0f, 0.2f, sustain, 0.5f};
    for (int i = 0; i < 5; ++i)
        model.setParameter (i, values[i]);
    model.forceCalcParams();

    // Two tones under a slow swell plus a little noise-like content.
    std::vector<float> sourceL (hostRate), sourceR (hostRate);
    for (int n = 0; n < hostRate; ++n)
    {
        const double t = (double) n / hostRate;
        const double swell = 0.05 + 0.45 * (0.5 + 0.5 * std::sin (2.0 * M_PI * 1.5 * t));
        // The last term is a chirp: the derivative of 7919 t² gives an instantaneous frequency of
        // 15838 t Hz, rising to 15838 Hz at t = 1.
        sourceL[(size_t) n] = (float) (swell * (0.6 * std::sin (2.0 * M_PI * 220.0 * t) + 0.3 * std::sin (2.0 * M_PI * 3100.0 * t) + 0.1 * std::sin (2.0 * M_PI * 7919.0 * t * t)));
        sourceR[(size_t) n] = (float) (swell * (0.6 * std::sin (2.0 * M_PI * 330.0 * t) + 0.3 * std::sin (2.0 * M_PI * 1700.0 * t)));
    }
    std::vector<float> left (block), right (block);

    for (auto _ : state)
    {
        // 48000 / 512 = 93.75, so 93 whole blocks (47616 samples) run and the last 384 samples are
        // skipped.
        for (int start = 0; start + block <= hostRate; start += block)
        {
            // A fresh copy goes in for each block because process overwrites its buffers in place.
            std::copy (sourceL.begin() + start, sourceL.begin() + start + block, left.begin());
            std::copy (sourceR.begin() + start, sourceR.begin() + start + block, right.begin());
            if (stereo)
                model.process (left.data(), right.data(), block);
            else
                model.process (left.data(), block);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
    }

    // Uses the same whole-block count: 47616 / 48000 = 0.992 seconds of audio per iteration.
    const double audioSeconds = (double) ((hostRate / block) * block) / hostRate;
    // kIsRate divides the total by elapsed time, giving seconds of audio per second of processing.
    state.counters["realtime"] = benchmark::Counter (audioSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (vcaModel)->Args ({1, 20})->Args ({1, 80})->Args ({0, 20})->Unit (benchmark::kMillisecond);
BENCHMARK (rectifierStereo);
BENCHMARK (vcaLookup);
