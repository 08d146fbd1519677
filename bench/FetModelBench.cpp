#include "dsp/OS2Compressor.h"

#include "ModelBlockLoop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float hostRate = 44100.0f;

/** Music-like material: a few partials and noise at a moderate level, so the
    detector works in its ordinary range. */
std::vector<float> material (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> dist (0.0f, 0.05f);
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / (double) hostRate;
        v[(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 110.0 * t) + 0.15 * std::sin (2.0 * M_PI * 1320.0 * t)) + dist (rng);
    }
    return v;
}

/** Reports the real-time factor: seconds of audio processed per second. */
void fetModel (benchmark::State& state)
{
    const bool stereo = state.range (0) != 0;
    OS2Compressor model;
    model.setSampleRate (hostRate);
    model.setExpectedSampleFrame (blockSize);
    model.reset();
    const float values[] = {1.0f, 1.0f, 0.7f, 0.3f, 0.5f};
    for (int i = 0; i < 5; ++i)
        model.setParameter (i, values[i]);
    model.forceCalcParams();

    const int length = (int) hostRate; // one second, processed block by block
    runModelBlocks (state, model, material (length, 1), material (length, 2), blockSize, hostRate, stereo);
}
} // namespace

BENCHMARK (fetModel)->Arg (0)->Arg (1)->ArgNames ({"stereo"});
