#include "plugin/LumidorRM4812AudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// Renders through the processor with the real models while the type switches
// between them. Where the incoming model is prepared (by the message thread's
// timer ahead of the switch, or by the audio thread when the switch is due)
// and whether the host says it renders offline must not change one bit. The
// one exception: a knob moved while the debounce of a switch to the VCA model
// runs, after the timer prepared that model ahead, makes the switch prepare
// it again, and its warm-up starts from where the first one left it.

namespace
{
using Processor = LumidorRM4812AudioProcessor;

constexpr int typeParam = HostParameter::compressorType;
constexpr int linkParam = HostParameter::linkOn;
constexpr int compParam = HostParameter::compressor;
constexpr int levelParam = HostParameter::level;

/** At block `atBlock`: `knobs` (if any), then the type set to `type` (if not NaN). */
struct Step
{
    int atBlock;
    float type;
    std::function<void (Processor&)> knobs;
};

/** How the render runs: whether the message thread's timer runs after each
    type change or before every block (as it would in real time, preparing
    models ahead), and whether the host says it renders offline. */
struct Mode
{
    const char* name;
    bool timerAfterTypeChange, timerEveryBlock, offline;
};

std::vector<float> render (double rate, int block, int numBlocks, const std::vector<Step>& steps, const Mode& mode)
{
    Processor p;
    p.setParameter (compParam, 0.7f);
    p.setNonRealtime (mode.offline);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<float> out;
    std::uint32_t noise = 12345u;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (const auto& step : steps)
        {
            if (step.atBlock != b)
                continue;
            if (step.knobs)
                step.knobs (p);
            if (! std::isnan (step.type))
            {
                p.setParameter (typeParam, step.type);
                if (mode.timerAfterTypeChange)
                    p.timerCallback();
            }
        }
        if (mode.timerEveryBlock)
            p.timerCallback();

        for (int i = 0; i < block; ++i)
        {
            const int t = b * block + i;
            noise = noise * 1664525u + 1013904223u;
            const float n = ((float) (noise >> 8) / 16777216.0f - 0.5f) * 0.3f;
            const float tone = 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t / rate);
            buffer.setSample (0, i, tone + n);
            buffer.setSample (1, i, ((t / 4000) % 2 == 0 ? 0.8f : 0.1f) * tone - n);
        }

        p.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
    }
    return out;
}
} // namespace

TEST (ModelSwitchRender, OutputAcrossTypeSwitchesIsTheSameWhereverTheModelsArePrepared)
{
    const float none = std::nanf ("");
    const struct
    {
        const char* name;
        double rate;
        int block;
        int numBlocks;
        std::vector<Step> steps;
        float toleranceWhenPreparedAhead;
    } cases[] = {
        {"each model in turn, 48k/64", 48000.0, 64, 700, {{20, 0.5f, {}}, {200, 1.0f, {}}, {380, 0.0f, {}}, {560, 0.5f, {}}}, 0.0f},
        {"away and back within the fade, 80k/512", 80000.0, 512, 60, {{5, 1.0f, {}}, {13, 0.0f, {}}, {30, 1.0f, {}}}, 0.0f},
        {"a third model chosen during the fade, knobs moving, 96k/333",
         96000.0,
         333,
         160,
         {{3, none, [] (Processor& p)
           { p.setParameter (compParam, 0.2f); p.setParameter (linkParam, 1.0f); }},
          {5, 0.5f, {}},
          {20, 1.0f, {}},
          {30, none, [] (Processor& p)
           { p.setParameter (levelParam, 0.8f); }},
          {50, 0.0f, {}},
          {53, none, [] (Processor& p)
           { p.setParameter (compParam, 0.3f); }},
          {80, 0.5f, [] (Processor& p)
           { p.setParameter (compParam, 0.9f); }},
          {90, 0.0f, {}},
          {120, 1.0f, {}},
          {125, none, [] (Processor& p)
           { p.setParameter (compParam, 0.4f); }}},
         1e-5f},
    };
    const Mode modes[] = {
        {"prepared by the audio thread", false, false, false},
        {"prepared ahead after each type change", true, false, false},
        {"timer before every block", false, true, false},
        {"told offline", false, false, true},
        {"told offline, timer before every block", false, true, true},
    };

    // The first switch lands a debounce (50 ms of audio) after the block in
    // which the type changed: the first sample that differs from a render
    // without it.
    {
        const auto& c = cases[0];
        const auto withSwitches = render (c.rate, c.block, c.numBlocks, c.steps, modes[0]);
        const auto vcaOnly = render (c.rate, c.block, c.numBlocks, {}, modes[0]);
        int firstDifference = -1;
        for (int t = 0; t < c.block * c.numBlocks && firstDifference < 0; ++t)
        {
            const size_t at = (size_t) (t / c.block * 2 * c.block + t % c.block); // left channel
            if (withSwitches[at] != vcaOnly[at])
                firstDifference = t;
        }
        EXPECT_EQ (firstDifference, 20 * c.block + Processor::debounceLengthForRate (c.rate));
    }

    for (const auto& c : cases)
    {
        const auto reference = render (c.rate, c.block, c.numBlocks, c.steps, modes[0]);
        for (const auto& mode : modes)
        {
            const auto out = render (c.rate, c.block, c.numBlocks, c.steps, mode);
            ASSERT_EQ (out.size(), reference.size());
            const bool preparedAhead = ! mode.offline && (mode.timerAfterTypeChange || mode.timerEveryBlock);
            const float tolerance = preparedAhead ? c.toleranceWhenPreparedAhead : 0.0f;
            float largest = 0.0f;
            for (size_t i = 0; i < out.size(); ++i)
                largest = std::max (largest, std::abs (out[i] - reference[i]));
            EXPECT_LE (largest, tolerance) << c.name << ", " << mode.name;
            if (tolerance == 0.0f)
            {
                EXPECT_EQ (0, std::memcmp (out.data(), reference.data(), out.size() * sizeof (float))) << c.name << ", " << mode.name;
            }
        }
    }
}
