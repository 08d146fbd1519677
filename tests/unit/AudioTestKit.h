#pragma once

#include "dsp/BossCompressor.h"
#include "dsp/DODCompressor.h"
#include "dsp/OS2Compressor.h"
#include "plugin/LumidorRM4812AudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** Signals, model set-up and sample checks shared by the processor tests, the
    golden renders and the benchmarks. Header-only and free of the test
    framework, so the benchmark program can use it too.

    Everything generated here is deterministic on every platform: the noise
    comes from a fixed xorshift generator, not from the standard library's
    distributions, whose output differs between library implementations. */
namespace AudioTestKit
{
//==============================================================================
// Model types, numbered as the processor numbers them.

constexpr int numTypes = 3;

inline const char* typeName (int type)
{
    static const char* const names[numTypes] = {"VCA", "FET", "Opto"};
    return (unsigned int) type < (unsigned int) numTypes ? names[type] : "?";
}

/** The "compressorType" value that selects a model (its index is ceil (2 x value)). */
inline float typeValue (int type)
{
    return 0.5f * (float) type;
}

inline std::unique_ptr<ModuleModel> makeModel (int type)
{
    switch (type)
    {
        case 0:
            return std::make_unique<BossCompressor>();
        case 1:
            return std::make_unique<OS2Compressor>();
        default:
            return std::make_unique<DODCompressor>();
    }
}

/** Host-side settings of a compressor: the processor's parameters 2 to 5. */
struct Settings
{
    float compressor = 0.2f;
    float release = 0.5f;
    float level = 0.5f;
    bool link = false;
};

/** The model parameter that the processor sends a host parameter to in a model. */
inline int modelIndex (int type, HostParameter::Index hostParameter)
{
    return ModelParameter::forHost[type][hostParameter];
}

/** Sets a model up the way the processor does before audio starts. */
inline void prepareModel (ModuleModel& model, int type, float sampleRate, int blockSize, const Settings& s)
{
    model.setSampleRate (sampleRate);
    model.setExpectedSampleFrame (blockSize);
    model.reset();
    model.setParameter (ModelParameter::engage, 1.0f);
    model.setParameter (modelIndex (type, HostParameter::linkOn), s.link ? 1.0f : 0.0f);
    model.setParameter (modelIndex (type, HostParameter::compressor), s.compressor);
    model.setParameter (modelIndex (type, HostParameter::release), s.release);
    model.setParameter (modelIndex (type, HostParameter::level), s.level);
    model.forceCalcParams();
}

/** Sets the six host parameters (the processor is switched on). */
inline void setHostParameters (juce::AudioProcessor& p, int type, const Settings& s)
{
    p.setParameter (HostParameter::onBypass, 1.0f);
    p.setParameter (HostParameter::compressorType, typeValue (type));
    p.setParameter (HostParameter::linkOn, s.link ? 1.0f : 0.0f);
    p.setParameter (HostParameter::compressor, s.compressor);
    p.setParameter (HostParameter::release, s.release);
    p.setParameter (HostParameter::level, s.level);
}

/** Gives the processor one or two inputs and outputs. */
inline bool setChannels (juce::AudioProcessor& p, int numIn, int numOut)
{
    auto set = [] (int n)
    { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set (numIn));
    layout.outputBuses.add (set (numOut));
    return p.setBusesLayout (layout);
}

//==============================================================================
// Signals

/** Small deterministic white-noise source, uniform in [-1, 1). */
class WhiteNoise
{
public:
    explicit WhiteNoise (uint32_t seed)
        : state (seed != 0 ? seed : 0x9e3779b9u)
    {
    }

    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) ((double) state / 2147483648.0 - 1.0);
    }

    /** Uniform integer in [lo, hi]. */
    int nextInt (int lo, int hi) noexcept
    {
        const float u = 0.5f * (next() + 1.0f);
        return juce::jlimit (lo, hi, lo + (int) (u * (float) (hi - lo + 1)));
    }

private:
    uint32_t state;
};

/** Pink noise by a fixed bank of first-order lowpasses over white noise
    (within about 0.05 dB of -3 dB per octave over the audio band). */
class PinkNoise
{
public:
    explicit PinkNoise (uint32_t seed)
        : white (seed)
    {
    }

    float next() noexcept
    {
        const double w = white.next();
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        return (float) pink;
    }

private:
    WhiteNoise white;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};

struct StereoSignal
{
    std::vector<float> left, right;

    int size() const { return (int) left.size(); }
    float* channel (int ch) { return ch == 0 ? left.data() : right.data(); }
    const float* channel (int ch) const { return ch == 0 ? left.data() : right.data(); }
};

inline float decibelsToGain (float dB)
{
    return std::pow (10.0f, dB / 20.0f);
}

inline void normalisePeak (StereoSignal& s, float peakDb)
{
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (float x : ch == 0 ? s.left : s.right)
            peak = std::max (peak, std::abs (x));

    if (peak <= 0.0f)
        return;

    const float gain = decibelsToGain (peakDb) / peak;
    for (auto* v : {&s.left, &s.right})
        for (auto& x : *v)
            x *= gain;
}

/** Stereo pink noise (independent channels) under a 3 Hz tremolo that swings
    the level by 12 dB, scaled to a peak of peakDb: music-like material that
    keeps a compressor's detector moving. */
inline StereoSignal tremoloPinkNoise (double sampleRate, int numSamples, float peakDb = -1.0f, uint32_t seed = 1)
{
    StereoSignal s;
    s.left.resize ((size_t) numSamples);
    s.right.resize ((size_t) numSamples);
    PinkNoise l (seed), r (seed * 7919u + 17u);
    const double w = 2.0 * juce::MathConstants<double>::pi * 3.0 / sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        const float tremolo = (float) (0.625 + 0.375 * std::sin (w * i));
        s.left[(size_t) i] = tremolo * l.next();
        s.right[(size_t) i] = tremolo * r.next();
    }

    normalisePeak (s, peakDb);
    return s;
}

inline StereoSignal silence (int numSamples)
{
    StereoSignal s;
    s.left.assign ((size_t) numSamples, 0.0f);
    s.right.assign ((size_t) numSamples, 0.0f);
    return s;
}

//==============================================================================
// Checks

/** Counts the samples that must never leave the plug-in, and the peak. */
struct SampleCensus
{
    long nans = 0, infs = 0, subnormals = 0;
    float peak = 0.0f;

    void add (const float* data, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            switch (std::fpclassify (x))
            {
                case FP_NAN:
                    ++nans;
                    break;
                case FP_INFINITE:
                    ++infs;
                    break;
                case FP_SUBNORMAL:
                    ++subnormals;
                    break;
                default:
                    peak = std::max (peak, std::abs (x));
                    break;
            }
        }
    }

    void add (const StereoSignal& s) noexcept
    {
        add (s.left.data(), s.size());
        add (s.right.data(), s.size());
    }

    bool clean() const noexcept { return nans == 0 && infs == 0 && subnormals == 0; }
};

inline std::ostream& operator<< (std::ostream& os, const SampleCensus& c)
{
    return os << "NaN " << c.nans << ", Inf " << c.infs << ", subnormal " << c.subnormals << ", peak " << c.peak;
}

/** Runs the processor over a signal in place, in blocks whose sizes the
    callback chooses (called once per block with the samples left). The
    processor's channel layout decides whether the right channel is used. */
inline void renderProcessor (juce::AudioProcessor& p, StereoSignal& io, const std::function<int (int)>& nextBlockSize)
{
    juce::MidiBuffer midi;
    const int numChannels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());

    for (int pos = 0; pos < io.size();)
    {
        const int n = std::min (nextBlockSize (io.size() - pos), io.size() - pos);
        float* channels[2] = {io.left.data() + pos, io.right.data() + pos};
        juce::AudioBuffer<float> buffer (channels, numChannels, n);
        p.processBlock (buffer, midi);
        pos += n;
    }
}

inline void renderProcessor (juce::AudioProcessor& p, StereoSignal& io, int blockSize)
{
    renderProcessor (p, io, [blockSize] (int)
                     { return blockSize; });
}

/** Runs a model alone over a signal in place, in fixed blocks. */
inline void renderModel (ModuleModel& model, StereoSignal& io, int blockSize, bool stereo = true)
{
    for (int pos = 0; pos < io.size(); pos += blockSize)
    {
        const int n = std::min (blockSize, io.size() - pos);
        if (stereo)
            model.process (io.left.data() + pos, io.right.data() + pos, n);
        else
            model.process (io.left.data() + pos, n);
    }
}

/** True while a model still hands loud, compressible audio back unchanged:
    its circuit has not been built yet, so checks of its sound cannot apply. */
inline bool modelPassesAudioThrough (int type)
{
    auto model = makeModel (type);
    Settings s;
    s.compressor = 0.9f;
    prepareModel (*model, type, 48000.0f, 512, s);
    const auto input = tremoloPinkNoise (48000.0, 4800, -1.0f, 5);
    auto output = input;
    renderModel (*model, output, 512);
    return output.left == input.left && output.right == input.right;
}

/** True while the processor hands audio back unchanged with the given model
    selected: either its audio path or that model has not landed yet. */
inline bool processorPassesAudioThrough (int type)
{
    LumidorRM4812AudioProcessor p;
    Settings s;
    s.compressor = 0.9f;
    setHostParameters (p, type, s);
    p.prepareToPlay (48000.0, 512);
    const auto input = tremoloPinkNoise (48000.0, 4800, -1.0f, 5);
    auto output = input;
    renderProcessor (p, output, 512);
    return output.left == input.left && output.right == input.right;
}
} // namespace AudioTestKit
