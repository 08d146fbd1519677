#pragma once

// The material and the block timing shared by the real-time benchmarks, so
// that the compressor models and the plain compressor they are compared with
// are measured the same way.

#include "tests/unit/AudioTestKit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace RealTimeRun
{
using AudioTestKit::StereoSignal;

constexpr double materialSeconds = 60.0;
constexpr int passes = 3;

inline const StereoSignal& material (double rate, bool music)
{
    static std::map<std::pair<int, bool>, StereoSignal> cache;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard (lock);

    auto& s = cache[{(int) rate, music}];
    if (s.size() == 0)
    {
        const int n = (int) (materialSeconds * rate);
        s = music ? AudioTestKit::tremoloPinkNoise (rate, n, -1.0f, 1) : AudioTestKit::silence (n);
    }
    return s;
}

inline double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / std::max (n, 1));
}

inline double threadCpuSeconds() noexcept
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Processes the material once per iteration (pass), block by block, timing
    each block; the block's input is copied into the work buffer first (as a host
    would hand it over) so that the material stays untouched. `Config` names the
    rate, the block size and the material (music or silence). */
template <typename Config, typename ProcessBlock>
void runBlocks (benchmark::State& state, const Config& c, ProcessBlock&& processBlock)
{
    const auto& input = material (c.rate, c.music);
    const int numBlocks = input.size() / c.block;
    std::vector<float> left ((size_t) c.block), right ((size_t) c.block);
    std::vector<double> blockTimes ((size_t) numBlocks, 1.0e30);

    for (auto _ : state)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            const double start = threadCpuSeconds();
            std::memcpy (left.data(), input.left.data() + (size_t) b * c.block, sizeof (float) * (size_t) c.block);
            std::memcpy (right.data(), input.right.data() + (size_t) b * c.block, sizeof (float) * (size_t) c.block);
            processBlock (left.data(), right.data());
            benchmark::ClobberMemory();
            blockTimes[(size_t) b] = std::min (blockTimes[(size_t) b], threadCpuSeconds() - start);
        }
    }

    const double audioSeconds = (double) numBlocks * c.block / c.rate;
    state.counters["xRT"] = benchmark::Counter (audioSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);

    // The slowest 0.1 % of the blocks against the median block.
    std::sort (blockTimes.begin(), blockTimes.end());
    const double median = blockTimes[blockTimes.size() / 2];
    const double p999 = blockTimes[std::min (blockTimes.size() - 1, (size_t) (0.999 * (double) blockTimes.size()))];
    state.counters["p999/med"] = median > 0.0 ? p999 / median : 0.0;
}
} // namespace RealTimeRun
