#include "dsp/BossTransistorRectifier.h"
#include "dsp/BossVCA.h"

#include <benchmark/benchmark.h>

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
    const auto drive = detectorDrive ((int) elementRate);
    size_t pos = 0;

    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; ++n)
        {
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
} // namespace

BENCHMARK (rectifierStereo);
BENCHMARK (vcaLookup);
