#include "plugin/LumidorRM4812AudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

// Fixed renders through the processor with the real models while the type
// switches between them: the hash of every output sample's bits, taken when
// the incoming model was prepared at the start of the switching block on the
// audio thread. Preparing it elsewhere must not change one bit.

namespace
{
using Processor = LumidorRM4812AudioProcessor;

constexpr int typeParam = HostParameter::compressorType;
constexpr int linkParam = HostParameter::linkOn;
constexpr int compParam = HostParameter::compressor;
constexpr int levelParam = HostParameter::level;

struct Step
{
    int atBlock;
    std::function<void (Processor&)> action;
};

void chooseType (Processor& p, float value)
{
    p.setParameter (typeParam, value);
    std::this_thread::sleep_for (std::chrono::milliseconds (Processor::typeChangeDelayMs + 10));
    p.timerCallback();
}

std::uint64_t renderHash (double rate, int block, int numBlocks, const std::vector<Step>& steps)
{
    Processor p;
    p.setParameter (compParam, 0.7f);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::uint64_t hash = 14695981039346656037ull;
    std::uint32_t noise = 12345u;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (const auto& step : steps)
            if (step.atBlock == b)
                step.action (p);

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
        {
            for (int i = 0; i < block; ++i)
            {
                std::uint32_t bits;
                const float x = buffer.getSample (ch, i);
                std::memcpy (&bits, &x, sizeof (bits));
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }
    return hash;
}
} // namespace

TEST (ModelSwitchRender, OutputAcrossTypeSwitchesIsBitForBitTheSame)
{
    const struct
    {
        const char* name;
        double rate;
        int block;
        int numBlocks;
        std::vector<Step> steps;
        std::uint64_t expected;
    } cases[] = {
        {"each model in turn, 48k/64", 48000.0, 64, 400, {{20, [] (Processor& p)
                                                           { chooseType (p, 0.5f); }},
                                                          {120, [] (Processor& p)
                                                           { chooseType (p, 1.0f); }},
                                                          {220, [] (Processor& p)
                                                           { chooseType (p, 0.0f); }},
                                                          {320, [] (Processor& p)
                                                           { chooseType (p, 0.5f); }}},
         0xcb2a3ed2b13e6c6eull},
        {"away and back within the fade, 44.1k/512", 44100.0, 512, 60, {{5, [] (Processor& p)
                                                                         { chooseType (p, 1.0f); }},
                                                                        {7, [] (Processor& p)
                                                                         { chooseType (p, 0.0f); }},
                                                                        {20, [] (Processor& p)
                                                                         { chooseType (p, 1.0f); }}},
         0xfa867303821d3570ull},
        {"a third model chosen during the fade, knobs moving, 96k/333", 96000.0, 333, 120, {{5, [] (Processor& p)
                                                                                             { chooseType (p, 0.5f); }},
                                                                                            {7, [] (Processor& p)
                                                                                             { chooseType (p, 1.0f); }},
                                                                                            {3, [] (Processor& p)
                                                                                             { p.setParameter (compParam, 0.2f); p.setParameter (linkParam, 1.0f); }},
                                                                                            {30, [] (Processor& p)
                                                                                             { p.setParameter (levelParam, 0.8f); }},
                                                                                            {31, [] (Processor& p)
                                                                                             { chooseType (p, 0.0f); }},
                                                                                            {60, [] (Processor& p)
                                                                                             { p.setParameter (compParam, 0.9f); chooseType (p, 0.5f); }},
                                                                                            {62, [] (Processor& p)
                                                                                             { chooseType (p, 0.0f); }},
                                                                                            {64, [] (Processor& p)
                                                                                             { chooseType (p, 1.0f); }}},
         0xadcf0c2475f53843ull},
    };

    for (const auto& c : cases)
    {
        const auto hash = renderHash (c.rate, c.block, c.numBlocks, c.steps);
        EXPECT_EQ (hash, c.expected) << c.name << ": 0x" << std::hex << hash;
    }
}
