/*
 * Measures what CompressorFrame costs around a circuit that does nothing: EmptyCircuitModel gives
 * every circuit hook an empty body, so the time per block is the frame's own work. It runs through
 * runModelBlocks on one second of uniform noise, once mono and once stereo.
 */
#include "dsp/CompressorFrame.h"

#include "ModelBlockLoop.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
/** The frame around an empty circuit: what oversampling, level ramp and link
    cost by themselves, before any model's circuit. */
class EmptyCircuitModel : public CompressorFrame<EmptyCircuitModel>
{
public:
    static constexpr const char* parameterNames[numParameters] = {"Bypass", "LinkOn", "Comp", "Release", "Level"};
    static constexpr float outputGain = 1.0f;

    EmptyCircuitModel() { initialiseModel(); }

    void setCircuitSampleRate (float) noexcept {}
    void resetCircuitBuffer() noexcept {}
    void resetCircuitCoeffs() noexcept {}
    void setCircuitParameter (int, float) noexcept {}
    void calcCircuitParameter (int) noexcept {}
    void forceCalcCircuit() noexcept {}
    void processCircuit (double&) noexcept {}
    void processCircuitDetect (double&, double&) noexcept {}
    void processCircuitOutput (double&, double&) noexcept {}
};

void modelFrame (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const bool stereo = state.range (0) != 0;
    EmptyCircuitModel model;
    model.setSampleRate (44100.0f);
    model.setExpectedSampleFrame (blockSize);
    model.reset();
    // Only index 1, named LinkOn in parameterNames, is set; forceCalcParams then applies it.
    model.setParameter (1, 1.0f);
    model.forceCalcParams();

    // One second of noise, the same on both channels.
    std::mt19937 rng (1);
    // Noise between -0.5 and 0.5 from seed 1, so every run feeds the frame the same samples.
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> input (44100);
    for (auto& s : input)
        s = dist (rng);

    runModelBlocks (state, model, input, input, blockSize, 44100.0, stereo);
}
} // namespace

BENCHMARK (modelFrame)->Arg (0)->Arg (1)->ArgNames ({"stereo"});
