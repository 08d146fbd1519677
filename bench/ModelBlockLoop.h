/*
 * Shared timing loop for the model benchmarks: each iteration copies one block of both channels
 * into work buffers, runs the model in mono or stereo and advances a wrapping read position; the
 * realtime counter is a rate, so audio seconds are divided by elapsed time.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

/** Feeds a model the given material block by block, mono or stereo, and
    reports the real-time factor (seconds of audio per second of processing). */
template <typename Model>
void runModelBlocks (benchmark::State& state,
                     Model& model,
                     const std::vector<float>& left,
                     const std::vector<float>& right,
                     int blockSize,
                     double hostRate,
                     bool stereo)
{
    const int length = (int) left.size();
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    int position = 0;

    for (auto _ : state)
    {
        std::copy (left.begin() + position, left.begin() + position + blockSize, l.begin());
        std::copy (right.begin() + position, right.begin() + position + blockSize, r.begin());
        if (stereo)
            model.process (l.data(), r.data(), blockSize);
        else
            model.process (l.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        /* Wrapping at length - blockSize keeps every copy inside the material and needs length >
           blockSize; with 44100 and 512 the position goes 43520, then 44032 % 43588 = 444. */
        position = (position + blockSize) % (length - blockSize);
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / hostRate,
                                                     benchmark::Counter::kIsRate);
}
