/*
 * Times single filter elements on white noise at twice a 44100 Hz host rate, one 1024-sample block
 * per iteration. runMono and runStereo build a filter, set its rate, reset it and apply a per-type
 * setup lambda. They then drive it sample by sample over a fresh copy of the same noise.
 * SZBase2xGliding does the same but swaps coefficient sets before every block; throughput is
 * reported as items per second.
 */
#include "dsp/OnePole.h"
#include "dsp/OnePoleHighpass.h"
#include "dsp/OnePoleV2.h"
#include "dsp/SZBase2s.h"
#include "dsp/SZBase2x.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr float elementRate = 88200.0f; // a 44100 Hz host, oversampled twice
constexpr int blockSize = 1024;

// Fixed seed 1 gives every benchmark identical noise; it holds 2 × blockSize values so stereo
// takes its left channel from the first half and its right from the second, while mono uses only
// the first half.
std::vector<double> noiseBlock()
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> v (blockSize * 2);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

template <typename Filter, typename Setup>
void runMono (benchmark::State& state, Setup setup)
{
    Filter filter;
    filter.setSampleRate (elementRate);
    filter.reset();
    setup (filter);
    const auto input = noiseBlock();
    std::vector<double> work (blockSize);

    for (auto _ : state)
    {
        // process takes each sample by reference, so this copy keeps every pass on the same input
        // instead of the previous pass's output.
        std::copy (input.begin(), input.begin() + blockSize, work.begin());
        for (auto& s : work)
            filter.process (s);
        benchmark::DoNotOptimize (work.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

template <typename Filter, typename Setup>
void runStereo (benchmark::State& state, Setup setup)
{
    Filter filter;
    filter.setSampleRate (elementRate);
    filter.reset();
    setup (filter);
    const auto input = noiseBlock();
    std::vector<double> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        std::copy (input.begin(), input.begin() + blockSize, left.begin());
        std::copy (input.begin() + blockSize, input.end(), right.begin());
        for (int i = 0; i < blockSize; ++i)
            filter.process (left[(size_t) i], right[(size_t) i]);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    // Counts frames, not samples: a stereo iteration handles 2048 values but reports 1024 items.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Two three-entry coefficient sets, denominator then numerator in each setCoeffs call; the gliding
// benchmark alternates between the pre set and the lp set.
const double preDen[3] = {1.002e6, 17180.3, 0.3};
const double preNum[3] = {1e6, 15150.0, 0.0};
const double lpDen[3] = {1.0, 2e-5, 4e-10};
const double lpNum[3] = {1.0, 0.0, 0.0};

auto onePoleSetup = [] (OnePole& f)
{ f.setFrequency (100.0f); };
auto highpassSetup = [] (OnePoleHighpass& f)
{ f.setFrequency (10.0f); };
auto biquadSetup = [] (SZBase2s& f)
{ f.setCoeffs (preDen, preNum); };

// Keeps the glide running for the whole measurement by redesigning every block.
void SZBase2xGliding (benchmark::State& state)
{
    SZBase2x filter;
    filter.setSampleRate (elementRate);
    filter.reset();
    filter.setCoeffs (preDen, preNum);
    const auto input = noiseBlock();
    std::vector<double> work (blockSize);
    bool flip = false;

    for (auto _ : state)
    {
        // flip starts false, so the first iteration gets the lp set, the second the pre set, and
        // so on, leaving the filter a new target every block.
        flip = ! flip;
        filter.setCoeffs (flip ? lpDen : preDen, flip ? lpNum : preNum);
        std::copy (input.begin(), input.begin() + blockSize, work.begin());
        for (auto& s : work)
            filter.process (s);
        benchmark::DoNotOptimize (work.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

void OnePoleMono (benchmark::State& s) { runMono<OnePole> (s, onePoleSetup); }
void OnePoleStereo (benchmark::State& s) { runStereo<OnePole> (s, onePoleSetup); }
void OnePoleV2Mono (benchmark::State& s) { runMono<OnePoleV2> (s, onePoleSetup); }
void OnePoleHighpassMono (benchmark::State& s) { runMono<OnePoleHighpass> (s, highpassSetup); }
void OnePoleHighpassStereo (benchmark::State& s) { runStereo<OnePoleHighpass> (s, highpassSetup); }
void SZBase2sMono (benchmark::State& s) { runMono<SZBase2s> (s, biquadSetup); }
void SZBase2sStereo (benchmark::State& s) { runStereo<SZBase2s> (s, biquadSetup); }

BENCHMARK (OnePoleMono);
BENCHMARK (OnePoleStereo);
BENCHMARK (OnePoleV2Mono);
BENCHMARK (OnePoleHighpassMono);
BENCHMARK (OnePoleHighpassStereo);
BENCHMARK (SZBase2sMono);
BENCHMARK (SZBase2sStereo);
BENCHMARK (SZBase2xGliding);

BENCHMARK_MAIN();
