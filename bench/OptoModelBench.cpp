#include "dsp/DODCompressor.h"

#include "ModelBlockLoop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float hostRate = 48000.0f;

/** Music-like material at a level the detector works on: partials, noise and
    a slow swell, so the LDR moves between dark and lit. */
std::vector<float> material (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> dist (0.0f, 0.05f);
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / (double) hostRate;
        const double swell = 0.6 + 0.4 * std::sin (2.0 * M_PI * 0.7 * t);
        v[(size_t) i] = (float) (swell * (0.3 * std::sin (2.0 * M_PI * 110.0 * t) + 0.15 * std::sin (2.0 * M_PI * 1320.0 * t))) + dist (rng);
    }
    return v;
}

/** Reports the real-time factor: seconds of audio processed per second. */
void optoModel (benchmark::State& state)
{
    const bool stereo = state.range (0) != 0;
    DODCompressor model;
    model.setSampleRate (hostRate);
    model.setExpectedSampleFrame (blockSize);
    model.reset();
    const float values[] = {1.0f, 1.0f, 0.6f, 0.3f, 0.5f};
    for (int i = 0; i < 5; ++i)
        model.setParameter (i, values[i]);
    model.forceCalcParams();

    const int length = (int) hostRate * 4;
    runModelBlocks (state, model, material (length, 1), material (length, 2), blockSize, hostRate, stereo);
}
} // namespace

BENCHMARK (optoModel)->Arg (0)->Arg (1)->ArgNames ({"stereo"});
