/*
 * Measures two table readers: stereo per-sample lookups over one fixed block of drive, and a full
 * rebuild of the TABBD table. Each reader is configured by prepare before any timing starts.
 */
#include "dsp/BossTransistorBTableReader.h"
#include "dsp/DODTABBDTableReader.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr float readerRate = 88200.0f;
constexpr int blockSize = 1024;

// The fixed seed 7 gives every run the same 1024 values between -12 and 12.
std::vector<double> drive()
{
    // Spans the grid and both clamped ends.
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-12.0, 12.0);
    std::vector<double> v (blockSize);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

template <typename Reader>
void prepare (Reader& reader, const char* name)
{
    // The rate, table and oversampling are set first; calc and fillTableData then build the table
    // from them.
    reader.setSampleRate (readerRate);
    reader.setTable (name, false);
    reader.setOversampling (0);
    reader.calc();
    reader.fillTableData();
}

void TransistorLookupStereo (benchmark::State& state)
{
    BossTransistorBTableReader reader;
    prepare (reader, "TransistorB");
    const auto input = drive();

    for (auto _ : state)
    {
        double sum = 0.0;
        // Steps over pairs: 1024 samples make 512 stereo frames, so every input sample is used
        // once per iteration.
        for (int i = 0; i + 1 < blockSize; i += 2)
        {
            double l = input[(size_t) i], r = input[(size_t) i + 1];
            reader.process (l, r);
            sum += l + r;
        }
        // Observing the sum keeps the compiler from dropping the lookups whose results would
        // otherwise go unused.
        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void TabbdLookupStereo (benchmark::State& state)
{
    DODTABBDTableReader reader;
    prepare (reader, "TABBD");
    const auto input = drive();

    for (auto _ : state)
    {
        double sum = 0.0;
        for (int i = 0; i + 1 < blockSize; i += 2)
        {
            double l = input[(size_t) i], r = input[(size_t) i + 1];
            double nl = -l, nr = -r;
            reader.getOutput (l, r, nl, nr);
            sum += l + r;
        }
        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// A reload of the largest image, as happens on a rate change.
void TabbdReload (benchmark::State& state)
{
    DODTABBDTableReader reader;
    prepare (reader, "TABBD");
    float rate = readerRate;

    for (auto _ : state)
    {
        // Alternates between 88200 and 176400 Hz, so each iteration reloads at a rate different
        // from the one before.
        rate = rate == readerRate ? 2.0f * readerRate : readerRate;
        reader.setSampleRate (rate);
        reader.calc();
        reader.fillTableData();
    }
}
} // namespace

BENCHMARK (TransistorLookupStereo);
BENCHMARK (TabbdLookupStereo);
BENCHMARK (TabbdReload);
