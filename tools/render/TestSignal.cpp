#include "TestSignal.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** A drum loop over a quiet chord at 120 beats per minute: sharp transients on
    a sustained bed, which is what makes the three circuits sound different. */
void renderBeat (juce::AudioBuffer<float>& buffer, double rate)
{
    const int numSamples = buffer.getNumSamples();
    const int beat = (int) (rate * 0.5);
    juce::Random random (4812);
    double kickPhase = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) i / rate;
        const int inBeat = i % beat;
        const int beatIndex = i / beat;
        const double tb = (double) inBeat / rate;

        // Kick on every beat: a falling sine with a fast decay.
        const double kickFreq = 45.0 + 110.0 * std::exp (-tb * 30.0);
        kickPhase += twoPi * kickFreq / rate;
        const double kick = 0.9 * std::exp (-tb * 9.0) * std::sin (kickPhase);

        // Snare on beats 2 and 4: noise and a body tone.
        const double noise = random.nextDouble() * 2.0 - 1.0;
        const double snare = (beatIndex % 2 == 1) ? 0.6 * std::exp (-tb * 18.0) * (0.7 * noise + 0.3 * std::sin (twoPi * 190.0 * tb)) : 0.0;

        // Hi-hat on every eighth note.
        const int eighth = beat / 2;
        const double th = (double) (i % eighth) / rate;
        const double hat = 0.15 * std::exp (-th * 60.0) * noise;

        // A soft A minor chord underneath.
        const double chord = 0.08 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 261.63 * t) + std::sin (twoPi * 329.63 * t));

        const double left = 0.55 * (kick + snare + 0.8 * hat + chord);
        const double right = 0.55 * (kick + 0.9 * snare + 1.2 * hat + chord);
        buffer.setSample (0, i, (float) left);
        buffer.setSample (1, i, (float) right);
    }
}
} // namespace

bool TestSignal::isKnown (const juce::String& name)
{
    return name == "beat" || name == "sine" || name == "noise" || name == "silence";
}

juce::AudioBuffer<float> TestSignal::generate (const juce::String& name, double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();

    if (name == "beat")
    {
        renderBeat (buffer, sampleRate);
    }
    else if (name == "sine")
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = (float) (0.5 * std::sin (twoPi * 1000.0 * i / sampleRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
    }
    else if (name == "noise")
    {
        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    }

    return buffer;
}
