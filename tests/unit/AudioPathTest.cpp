#include "AllocationCounter.h"
#include "FakeModel.h"
#include "plugin/LumidorRM4812AudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Processor = LumidorRM4812AudioProcessor;

constexpr int onParam = HostParameter::onBypass;
constexpr int typeParam = HostParameter::compressorType;
constexpr int linkParam = HostParameter::linkOn;
constexpr int compParam = HostParameter::compressor;
constexpr int releaseParam = HostParameter::release;
constexpr int levelParam = HostParameter::level;

/** A processor driven by three gain models: VCA x2, FET x3, Opto x4. */
struct Rig
{
    FakeModel vca{2.0f};
    FakeModel fet{3.0f};
    FakeModel opto{4.0f};
    FakeModel* fakes[3]{&vca, &fet, &opto};
    Processor p;
    juce::MidiBuffer midi;
    int debounce = 0;
    bool played = false;

    Rig() { p.replaceModels (&vca, &fet, &opto); }

    void prepare (double rate = 44100.0, int block = 512)
    {
        p.prepareToPlay (rate, block);
        debounce = Processor::debounceLengthForRate (rate);
        played = false;
    }

    /** One block of `n` samples, every channel holding `value`. */
    juce::AudioBuffer<float> run (int n, float value = 1.0f, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, n);
        p.processBlock (buffer, midi);
        played = true;
        return buffer;
    }

    /** Sets the type, lets the message thread's timer see it, and plays the
        debounce: the switch starts with the next block. (A type set before
        the first block after a preparation plays from that block, so a block
        is played first when none has been.) */
    void chooseType (float value)
    {
        if (! played)
            run (16);
        p.setParameter (typeParam, value);
        p.timerCallback();
        run (debounce);
    }

    /** Moves a knob and plays a block, so that the idle models no longer
        hold the settings they were prepared with. */
    void moveKnob (float compressor = 0.35f)
    {
        p.setParameter (compParam, compressor);
        run (64);
    }

    void clearCounts()
    {
        for (auto* f : fakes)
            f->clearCounts();
    }
};

void setLayout (Processor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    ASSERT_TRUE (p.setBusesLayout (layout));
}

bool isCleanSample (float x)
{
    return std::isfinite (x) && (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min());
}
} // namespace

//==============================================================================
TEST (AudioPath, RampLengthFollowsTheHostRate)
{
    const struct
    {
        double rate;
        int length;
    } cases[] = {
        {22050.0, 1024},
        {32000.0, 1024},
        {34049.99, 1024},
        {34050.0, 2048},
        {44100.0, 2048},
        {48000.0, 2048},
        {67999.0, 2048},
        {68000.0, 4096},
        {96000.0, 4096},
        {135999.0, 4096},
        {136000.0, 8192},
        {192000.0, 8192},
    };
    for (const auto& c : cases)
        EXPECT_EQ (Processor::rampLengthForRate (c.rate), c.length) << c.rate;
}

TEST (AudioPath, TypeValueSelectsTheNearestModel)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float value;
        int model;
    } cases[] = {
        {0.0f, 0},
        {0.001f, 1},
        {0.25f, 1},
        {0.5f, 1},
        {0.5001f, 2},
        {1.0f, 2},
        {-0.5f, 0},
        {7.0f, 2},
        {inf, 2},
        {-inf, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (Processor::modelIndexForType (c.value, -1), c.model) << c.value;
    EXPECT_EQ (Processor::modelIndexForType (std::nanf (""), 1), 1);
}

TEST (AudioPath, UnpreparedOrReleasedProcessorLeavesAudioAlone)
{
    Rig r;
    auto out = r.run (256, 0.25f);
    EXPECT_EQ (out.getSample (0, 0), 0.25f);
    EXPECT_EQ (out.getSample (1, 255), 0.25f);

    r.prepare();
    EXPECT_EQ (r.run (64).getSample (0, 10), 2.0f);

    r.p.releaseResources();
    r.clearCounts();
    out = r.run (256, 0.25f);
    EXPECT_EQ (out.getSample (0, 100), 0.25f);
    EXPECT_EQ (out.getSample (1, 200), 0.25f);
    for (auto* f : r.fakes)
        EXPECT_EQ (f->processCalls(), 0);

    r.prepare();
    EXPECT_EQ (r.run (64).getSample (1, 63), 2.0f);
}

TEST (AudioPath, PreparationHandsEveryModelTheCurrentSettings)
{
    Rig r;
    r.p.setParameter (linkParam, 1.0f);
    r.p.setParameter (compParam, 0.3f);
    r.p.setParameter (releaseParam, 0.6f);
    r.p.setParameter (levelParam, 0.7f);
    r.prepare (48000.0, 512);

    for (auto* f : r.fakes)
    {
        EXPECT_EQ (f->getSampleRate(), 48000.0f);
        EXPECT_EQ (f->getExpectedSampleFrame(), Processor::minWorkBufferSize);
        EXPECT_EQ (f->resets, 1);
        EXPECT_EQ (f->forceCalcs, 1);
        EXPECT_EQ (f->values[0], 1.0f); // the models' own engage stays engaged
        EXPECT_EQ (f->values[1], 1.0f);
        EXPECT_EQ (f->values[4], 0.7f);
    }
    // The VCA model calls its compression setting "Sustain" and keeps it after "Release".
    EXPECT_EQ (r.vca.values[3], 0.3f);
    EXPECT_EQ (r.vca.values[2], 0.6f);
    for (auto* f : {&r.fet, &r.opto})
    {
        EXPECT_EQ (f->values[2], 0.3f);
        EXPECT_EQ (f->values[3], 0.6f);
    }

    // A large host block size gives work buffers of that size.
    r.prepare (48000.0, 32768);
    for (auto* f : r.fakes)
        EXPECT_EQ (f->getExpectedSampleFrame(), 32768);

    // A host or a state file may send anything: NaN and Inf change nothing,
    // the rest is held to 0..1.
    r.p.setParameter (compParam, std::nanf (""));
    r.p.setParameter (releaseParam, 3.0f);
    r.p.setParameter (levelParam, -std::numeric_limits<float>::infinity());
    r.prepare();
    EXPECT_EQ (r.vca.values[3], 0.3f);
    EXPECT_EQ (r.vca.values[2], 1.0f);
    EXPECT_EQ (r.opto.values[4], 0.7f);
}

TEST (AudioPath, ChangedParametersReachOnlyThePlayingModel)
{
    Rig r;
    r.prepare();
    r.clearCounts();

    r.run (64);
    for (auto* f : r.fakes)
        for (int i = 0; i < FakeModel::numParameters; ++i)
            EXPECT_EQ (f->sets[i] + f->calcs[i], 0) << "unchanged values are not sent again";

    r.p.setParameter (compParam, 0.9f);
    r.p.setParameter (linkParam, 1.0f);
    r.run (64);
    EXPECT_EQ (r.vca.values[3], 0.9f);
    EXPECT_EQ (r.vca.values[1], 1.0f);
    EXPECT_EQ (r.vca.calcs[3], 1);
    EXPECT_EQ (r.vca.calcs[1], 1);

    // The idle models are left alone (the message thread may be preparing
    // one); a model switched to gets every setting when it is prepared.
    for (auto* f : {&r.fet, &r.opto})
        for (int i = 0; i < FakeModel::numParameters; ++i)
            EXPECT_EQ (f->sets[i] + f->calcs[i], 0);

    r.chooseType (0.5f);
    EXPECT_EQ (r.fet.values[2], 0.9f);
    EXPECT_EQ (r.fet.values[1], 1.0f);
    EXPECT_EQ (r.fet.values[0], 1.0f);

    // Non-finite values never reach a model; finite ones outside 0..1 are held to it.
    r.clearCounts();
    r.p.setParameter (releaseParam, std::nanf (""));
    r.p.setParameter (levelParam, std::numeric_limits<float>::infinity());
    r.run (64);
    r.run (64);
    for (auto* f : r.fakes)
        EXPECT_EQ (f->sets[2] + f->sets[3] + f->sets[4], 0);

    r.p.setParameter (levelParam, 5.0f);
    r.run (64);
    EXPECT_EQ (r.vca.values[4], 1.0f);
    EXPECT_EQ (r.vca.calcs[4], 1);
}

TEST (AudioPath, BlocksUpToAndBeyondTheWorkBuffersAreProcessedWholeWithoutAllocating)
{
    const struct
    {
        int preparedBlock, block, longestModelCall;
    } cases[] = {
        {512, 16384, 16384},
        {32768, 32768, 32768},
        {512, 20000, 16384},
        {512, 40000, 16384},
        // Whatever maximum a host announces, no more than maxBlockSize samples
        // are prepared (2^31 - 1 would otherwise take all memory).
        {2 * Processor::maxBlockSize, Processor::maxBlockSize + 1000, Processor::maxBlockSize},
        {std::numeric_limits<int>::max(), Processor::maxBlockSize + 1000, Processor::maxBlockSize},
    };

    for (const auto& c : cases)
    {
        Rig r;
        r.prepare (44100.0, c.preparedBlock);

        juce::AudioBuffer<float> buffer (2, c.block);
        for (int i = 0; i < c.block; ++i)
        {
            buffer.setSample (0, i, (float) (i % 100) * 0.01f);
            buffer.setSample (1, i, -(float) (i % 50) * 0.01f);
        }
        const juce::AudioBuffer<float> input (buffer);

        // Crossfade and on/off ramp run across the slice borders as well.
        r.chooseType (0.5f);
        r.clearCounts();
        r.p.setParameter (onParam, 0.0f);
        {
            AllocationCounter counter;
            r.p.processBlock (buffer, r.midi);
            EXPECT_EQ (counter.getCount(), 0) << c.block;
        }

        // The outgoing model plays the first slice, in which its fade ends; the
        // incoming one plays every sample.
        EXPECT_EQ (r.vca.longestBlock, c.longestModelCall) << c.block;
        EXPECT_EQ (r.vca.samplesProcessed, c.longestModelCall) << c.block;
        EXPECT_EQ (r.fet.samplesProcessed, c.block) << c.block;
        EXPECT_LE (r.fet.longestBlock, c.longestModelCall) << c.block;
        // Past the fades only the dry input remains, to the last sample.
        EXPECT_EQ (buffer.getSample (0, c.block - 1), input.getSample (0, c.block - 1)) << c.block;
        EXPECT_EQ (buffer.getSample (1, c.block - 1), input.getSample (1, c.block - 1)) << c.block;
    }
}

TEST (AudioPath, MonoInAndOutUsesTheMonoEntry)
{
    Rig mono;
    setLayout (mono.p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono());
    mono.prepare();
    EXPECT_EQ (mono.run (32, 0.5f, 1).getSample (0, 31), 1.0f);
    EXPECT_EQ (mono.vca.monoCalls, 1);
    EXPECT_EQ (mono.vca.stereoCalls, 0);
}

TEST (AudioPath, OffFromTheStartPassesEveryBlockUntouchedAndCallsNoModel)
{
    Rig r;
    r.p.setParameter (onParam, 0.0f);
    r.prepare();
    r.clearCounts();

    juce::Random random (7);
    for (int block = 0; block < 5; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 333);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 333; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        const juce::AudioBuffer<float> input (buffer);

        r.p.setParameter (compParam, 0.1f * (float) block); // waits until switched on
        r.p.processBlock (buffer, r.midi);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch), 333 * sizeof (float)));
    }
    for (auto* f : r.fakes)
    {
        EXPECT_EQ (f->processCalls(), 0);
        EXPECT_EQ (f->sets[2] + f->sets[3], 0);
    }

    r.p.setParameter (onParam, 1.0f);
    r.run (16);
    EXPECT_EQ (r.vca.values[3], 0.4f);
}

TEST (AudioPath, SwitchingOffFadesToExactlyTheDryInputOverOneRampLength)
{
    for (const double rate : {32000.0, 44100.0, 96000.0})
    {
        Rig r;
        r.prepare (rate, 512);
        const int length = Processor::rampLengthForRate (rate);
        EXPECT_EQ (r.run (64).getSample (0, 0), 2.0f);

        r.p.setParameter (onParam, 0.0f);
        // Wet is x2, dry x1, so the output is 1 + mix.
        const int total = length + 100;
        int done = 0;
        while (done < total)
        {
            const int n = juce::jmin (300, total - done);
            const auto out = r.run (n);
            for (int i = 0; i < n; ++i, ++done)
            {
                const float mix = juce::jmax (0.0f, 1.0f - (float) (done + 1) / (float) length);
                ASSERT_NEAR (out.getSample (0, i), 1.0f + mix, 1e-5f) << rate << " sample " << done;
                ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));
                if (done >= length - 1)
                {
                    ASSERT_EQ (out.getSample (0, i), 1.0f) << rate << " sample " << done;
                }
            }
        }

        // Now every block leaves by the early exit without running a model.
        const int calls = r.vca.processCalls();
        EXPECT_EQ (r.run (64, 0.3f).getSample (1, 5), 0.3f);
        EXPECT_EQ (r.vca.processCalls(), calls);
    }
}

TEST (AudioPath, SwitchingOnClearsThePlayingModelsSignalStateFirstAndFadesIn)
{
    Rig r;
    r.p.setParameter (onParam, 0.0f);
    r.prepare();
    r.run (64);
    r.clearCounts();

    r.p.setParameter (onParam, 1.0f);
    const auto out = r.run (3000);
    EXPECT_EQ (r.vca.bufferResets, 1);
    EXPECT_EQ (r.vca.callsAtLastBufferReset, 0);

    // An idle model is reset when it is prepared to play.
    for (auto* f : {&r.fet, &r.opto})
        EXPECT_EQ (f->bufferResets, 0);

    for (int i = 0; i < 3000; ++i)
    {
        const float mix = juce::jmin (1.0f, (float) (i + 1) / 2048.0f);
        ASSERT_NEAR (out.getSample (0, i), 1.0f + mix, 1e-5f) << i;
    }
    EXPECT_EQ (out.getSample (0, 2047), 2.0f);
}

TEST (AudioPath, ReversingHalfWayRampsBackOverAFullRampLength)
{
    Rig r;
    r.prepare();
    r.p.setParameter (onParam, 0.0f);
    const auto half = r.run (1024);
    EXPECT_FLOAT_EQ (half.getSample (0, 1023), 1.5f);

    r.p.setParameter (onParam, 1.0f);
    const auto back = r.run (2100);
    for (int i = 0; i < 2100; ++i)
    {
        const float mix = juce::jmin (1.0f, 0.5f + 0.5f * (float) (i + 1) / 2048.0f);
        ASSERT_NEAR (back.getSample (0, i), 1.0f + mix, 1e-5f) << i;
    }
    // The ramp ends on the fully processed signal, with no residue of the dry one.
    EXPECT_EQ (back.getSample (0, 2047), 2.0f);
    EXPECT_EQ (r.run (8).getSample (1, 7), 2.0f);
}

TEST (AudioPath, TypeChangeWaitsForTheDebounceInSamplesThenCrossfadesLinearlyOverOneRampLength)
{
    // The switch lands on the same sample whatever the block size, and
    // whether the message thread prepared the incoming model ahead or the
    // block that starts the fade has to (a knob moved, so it is not ready).
    for (const bool timerRuns : {true, false})
    {
        for (const int block : {64, 333, 4096, 16384})
        {
            SCOPED_TRACE ((timerRuns ? "prepared ahead, blocks of " : "prepared by the audio thread, blocks of ") + juce::String (block));
            Rig r;
            r.prepare();
            r.moveKnob();
            r.clearCounts();

            r.p.setParameter (typeParam, 1.0f);
            if (timerRuns)
            {
                r.p.timerCallback();
                EXPECT_EQ (r.opto.resets, 1) << "the timer prepares the model at once";
                EXPECT_EQ (r.opto.forceCalcs, 1);
            }

            const int total = r.debounce + 3000;
            std::vector<float> out;
            while ((int) out.size() < total)
            {
                const int n = juce::jmin (block, total - (int) out.size());
                const auto buffer = r.run (n);
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
                    out.push_back (buffer.getSample (0, i));
                }
            }

            EXPECT_EQ (r.opto.resets, 1) << "one preparation, ahead or at the switch";
            EXPECT_EQ (r.opto.forceCalcs, 1);
            EXPECT_EQ (r.opto.values[2], 0.35f);
            for (int i = 0; i < total; ++i)
            {
                // VCA (x2) at weight p, Opto (x4) at 1 - p, from the sample on
                // which the type has held for the debounce.
                const int faded = i - r.debounce + 1;
                const float p = faded <= 0 ? 1.0f : juce::jmax (0.0f, 1.0f - (float) faded / 2048.0f);
                ASSERT_NEAR (out[(size_t) i], 2.0f * p + 4.0f * (1.0f - p), 1e-5f) << i;
            }
            EXPECT_EQ (out[(size_t) (r.debounce + 2047)], 4.0f);

            const int vcaCalls = r.vca.processCalls();
            EXPECT_EQ (r.run (64).getSample (0, 0), 4.0f);
            EXPECT_EQ (r.vca.processCalls(), vcaCalls);
            EXPECT_EQ (r.opto.resets, 1);
        }
    }
}

TEST (AudioPath, ATypeSetBeforeTheFirstBlockPlaysFromItsFirstSample)
{
    // However the type arrives between the preparation and the first block
    // (a host sets its values right before it), that block is the model's
    // alone: no debounce of the model prepared before, no fade from it.
    juce::MemoryBlock optoState;
    {
        Processor source;
        source.setParameter (typeParam, 1.0f);
        source.getStateInformation (optoState);
    }

    const struct
    {
        const char* name;
        std::function<void (Processor&)> set;
        float gain;
    } cases[] = {
        {"parameter", [] (Processor& p)
         { p.setParameter (typeParam, 0.5f); },
         3.0f},
        {"program", [] (Processor& p)
         { p.programs[3].values[0][typeParam] = 1.0f; p.setCurrentProgram (3); },
         4.0f},
        {"A/B channel", [] (Processor& p)
         { p.programs[0].values[1][typeParam] = 0.5f; p.setActiveChannel (1); },
         3.0f},
        {"host state", [&optoState] (Processor& p)
         { p.setStateInformation (optoState.getData(), (int) optoState.getSize()); },
         4.0f},
        {"the type prepared with", [] (Processor&) {}, 2.0f},
    };

    for (const auto& c : cases)
    {
        Rig r;
        r.prepare();
        r.clearCounts();
        c.set (r.p);
        r.p.timerCallback(); // the message thread leaves the models to that block

        const auto out = r.run (512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (0, i), c.gain) << c.name << " sample " << i;
        const int played = (c.gain == 3.0f ? r.fet : c.gain == 4.0f ? r.opto
                                                                    : r.vca)
                               .processCalls();
        EXPECT_EQ (played, 1) << c.name;
        EXPECT_EQ (r.vca.processCalls() + r.fet.processCalls() + r.opto.processCalls(), 1) << c.name;
        for (auto* f : r.fakes)
            EXPECT_EQ (f->resets, 0) << c.name << ": every model is ready from the preparation";

        EXPECT_EQ (r.run (3 * r.debounce).getSample (1, 3 * r.debounce - 1), c.gain) << c.name;
    }

    // A preparation that comes again (new rate or block size) starts over.
    Rig r;
    r.prepare();
    r.run (64);
    r.p.setParameter (typeParam, 1.0f);
    r.prepare (48000.0, 256);
    EXPECT_EQ (r.run (64).getSample (0, 0), 4.0f);
}

TEST (AudioPath, ProgramAndChannelSwitchesThatChangeTheTypeFollowTheSameDebounce)
{
    const struct
    {
        const char* name;
        std::function<void (Processor&)> select;
        float gain;
    } cases[] = {
        {"program", [] (Processor& p)
         { p.setCurrentProgram (3); },
         4.0f},
        {"A/B channel", [] (Processor& p)
         { p.setActiveChannel (1); },
         3.0f},
        {"program and channel", [] (Processor& p)
         { p.selectProgram (5, 1); },
         3.0f},
    };

    for (const auto& c : cases)
    {
        Rig r;
        r.p.programs[3].values[0][typeParam] = 1.0f;
        r.p.programs[0].values[1][typeParam] = 0.5f;
        r.p.programs[5].values[1][typeParam] = 0.5f;
        r.prepare();
        r.run (100);

        c.select (r.p);
        const auto out = r.run (r.debounce + 2048);
        EXPECT_EQ (out.getSample (0, r.debounce - 1), 2.0f) << c.name;
        EXPECT_GT (std::abs (out.getSample (0, r.debounce) - 2.0f), 0.0f) << c.name;
        EXPECT_EQ (out.getSample (0, r.debounce + 2047), c.gain) << c.name;
    }
}

TEST (AudioPath, TheDebounceIsFiftyMillisecondsOfAudioAtTheCurrentRate)
{
    const struct
    {
        double rate;
        int samples;
    } cases[] = {{44100.0, 2205}, {48000.0, 2400}, {96000.0, 4800}, {22050.0, 1103}, {192000.0, 9600}};
    for (const auto& c : cases)
        EXPECT_EQ (Processor::debounceLengthForRate (c.rate), c.samples) << c.rate;

    // The same switch at 96 kHz waits twice the samples it waits at 48 kHz.
    for (const double rate : {48000.0, 96000.0})
    {
        Rig r;
        r.prepare (rate, 512);
        r.run (64);
        r.p.setParameter (typeParam, 0.5f);
        const auto out = r.run (r.debounce + 1);
        EXPECT_EQ (out.getSample (0, r.debounce - 1), 2.0f) << rate;
        EXPECT_GT (out.getSample (0, r.debounce), 2.0f) << rate;
    }
}

TEST (AudioPath, TheTimerRunsWhilePreparedAndPreparesTheChosenModelAtOnce)
{
    Rig r;
    EXPECT_FALSE (r.p.isTimerRunning());

    r.prepare();
    EXPECT_TRUE (r.p.isTimerRunning());
    EXPECT_LE (r.p.getTimerInterval(), Processor::typeChangeDelayMs / 2) << "well within the debounce";

    // Right after the preparation every model is ready: nothing to do.
    r.run (64);
    r.clearCounts();
    r.p.setParameter (typeParam, 0.5f);
    r.p.timerCallback();
    EXPECT_EQ (r.fet.resets, 0);

    // After a knob moved, the chosen model is prepared once, the others not.
    r.p.setParameter (typeParam, 0.0f);
    r.moveKnob();
    r.p.setParameter (typeParam, 0.5f);
    r.p.timerCallback();
    r.p.timerCallback();
    EXPECT_EQ (r.fet.resets, 1);
    EXPECT_EQ (r.fet.values[2], 0.35f);
    EXPECT_EQ (r.vca.resets + r.opto.resets, 0);

    r.p.releaseResources();
    EXPECT_FALSE (r.p.isTimerRunning());
}

TEST (AudioPath, WhileARenderRunsAheadOfTheClockTheAudioThreadPreparesTheModels)
{
    // So that a render repeats exactly, whether the host says it is offline
    // or only runs faster than real time; back at the pace of real time, the
    // message thread prepares ahead again.
    for (const bool toldOffline : {true, false})
    {
        SCOPED_TRACE (toldOffline ? "told offline" : "faster than real time");
        Rig r;
        r.p.setNonRealtime (toldOffline);
        r.prepare();
        r.run (64);
        if (! toldOffline)
            r.run (2 * 44100);

        r.moveKnob();
        r.clearCounts();
        r.p.setParameter (typeParam, 0.5f);
        r.p.timerCallback();
        EXPECT_EQ (r.fet.resets, 0) << "the timer leaves it";
        r.run (r.debounce + 64);
        EXPECT_EQ (r.fet.resets, 1) << "prepared where the switch lands";

        if (toldOffline)
            continue;

        // Real-time play, a block every 10 ms, for over two seconds.
        for (int block = 0; block < 220; ++block)
        {
            r.run (441);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        r.moveKnob();
        r.clearCounts();
        r.p.setParameter (typeParam, 0.0f);
        r.p.timerCallback();
        EXPECT_EQ (r.vca.resets, 1) << "the timer prepares it again";
    }
}

TEST (AudioPath, ABurstOfTypeChangesGivesOneSwitchToTheLastValue)
{
    Rig r;
    r.prepare();
    r.run (64);
    r.clearCounts();

    // Each change restarts the debounce: the switch lands a debounce after
    // the block in which the last one was seen.
    for (const float v : {0.3f, 0.9f, 0.0f, 0.7f, 0.4f})
    {
        r.p.setParameter (typeParam, v);
        r.p.timerCallback();
        EXPECT_EQ (r.run (300).getSample (0, 299), 2.0f) << v;
    }
    const auto out = r.run (r.debounce + 3000);
    EXPECT_EQ (out.getSample (0, r.debounce - 300 - 1), 2.0f);
    EXPECT_GT (out.getSample (0, r.debounce - 300), 2.0f);
    EXPECT_EQ (out.getSample (0, r.debounce + 2999), 3.0f);
    EXPECT_EQ (r.opto.processCalls(), 0);
    EXPECT_EQ (r.run (16).getSample (0, 15), 3.0f);

    // A value that maps to the model already playing changes nothing.
    r.clearCounts();
    r.chooseType (0.45f);
    const auto same = r.run (256);
    EXPECT_EQ (same.getSample (0, 0), 3.0f);
    for (auto* f : r.fakes)
        EXPECT_EQ (f->resets, 0);
    EXPECT_EQ (r.vca.processCalls() + r.opto.processCalls(), 0);

    // Nor does a change that is undone within the debounce.
    r.p.setParameter (typeParam, 1.0f);
    r.run (r.debounce - 1);
    r.p.setParameter (typeParam, 0.5f);
    r.run (2 * r.debounce);
    EXPECT_EQ (r.opto.processCalls(), 0);
}

TEST (AudioPath, ChoosingThePlayingModelDuringAFadeRunsTheFadeBackWithoutAJump)
{
    // At 80 kHz the fade (4096 samples) outlasts the debounce (4000), so a
    // change back seen as the fade starts lands before it has ended.
    Rig r;
    r.prepare (80000.0, 512);
    ASSERT_LT (r.debounce, Processor::rampLengthForRate (80000.0));
    r.chooseType (1.0f);

    r.clearCounts();
    r.p.setParameter (typeParam, 0.0f);
    const auto out = r.run (r.debounce + 600);
    EXPECT_EQ (r.vca.resets + r.vca.bufferResets, 0) << "the model being heard is never reset";
    const float reached = (float) r.debounce / 4096.0f;
    for (int i = 0; i < r.debounce + 600; ++i)
    {
        // The Opto weight rises to where the change lands, then falls as fast.
        const float optoWeight = i < r.debounce ? (float) (i + 1) / 4096.0f
                                                : juce::jmax (0.0f, reached - (float) (i - r.debounce + 1) / 4096.0f);
        ASSERT_NEAR (out.getSample (0, i), 4.0f * optoWeight + 2.0f * (1.0f - optoWeight), 1e-4f) << i;
    }
    r.run (4096);
    const int optoCalls = r.opto.processCalls();
    EXPECT_EQ (r.run (64).getSample (0, 0), 2.0f);
    EXPECT_EQ (r.opto.processCalls(), optoCalls);
}

TEST (AudioPath, AThirdModelChosenDuringAFadeFollowsOnceTheFadeHasEnded)
{
    Rig r;
    r.prepare (80000.0, 512);
    r.moveKnob();
    r.clearCounts();
    r.chooseType (1.0f);
    r.p.setParameter (typeParam, 0.5f);
    r.p.timerCallback();
    EXPECT_EQ (r.fet.resets, 1) << "the idle model is prepared at once";

    // Due while the fade to Opto runs: it waits for that fade to end.
    const auto rest = r.run (r.debounce + 200);
    EXPECT_EQ (r.fet.processCalls(), 0);
    EXPECT_EQ (rest.getSample (0, r.debounce + 199), 4.0f);

    const auto next = r.run (4096);
    EXPECT_EQ (r.fet.resets, 1) << "and not again when its fade starts";
    for (int i = 0; i < 4096; ++i)
    {
        const float p = 1.0f - (float) (i + 1) / 4096.0f;
        ASSERT_NEAR (next.getSample (0, i), 4.0f * p + 3.0f * (1.0f - p), 1e-5f) << i;
    }
}

TEST (AudioPath, ParameterChangesDuringAFadeReachBothAudibleModels)
{
    Rig r;
    r.prepare();
    r.chooseType (1.0f);
    r.run (256);
    r.clearCounts();

    r.p.setParameter (releaseParam, 0.8f);
    r.run (256);
    EXPECT_EQ (r.vca.values[2], 0.8f);
    EXPECT_EQ (r.opto.values[3], 0.8f);
    EXPECT_EQ (r.vca.calcs[2], 1);
    EXPECT_EQ (r.opto.calcs[3], 1);
    EXPECT_EQ (r.fet.sets[3] + r.fet.calcs[3], 0);
}

TEST (AudioPath, AModelPreparedAheadIsPreparedAgainWhenAKnobMovedBeforeItsFade)
{
    Rig r;
    r.prepare();
    r.moveKnob (0.5f);
    r.clearCounts();

    // Prepared by the timer with the settings then, but the knob moves before
    // the switch is due: the switch prepares it again with the new settings.
    r.p.setParameter (typeParam, 0.5f);
    r.p.timerCallback();
    EXPECT_EQ (r.fet.resets, 1);
    r.p.setParameter (compParam, 0.65f);
    r.run (r.debounce + 64);
    EXPECT_EQ (r.fet.resets, 2);
    EXPECT_EQ (r.fet.forceCalcs, 2);
    EXPECT_EQ (r.fet.values[2], 0.65f);

    // Unchanged settings: the preparation ahead is used as it is.
    r.run (4096);
    r.clearCounts();
    r.chooseType (1.0f);
    r.run (64);
    EXPECT_EQ (r.opto.resets, 1);
    EXPECT_EQ (r.opto.values[2], 0.65f);

    // Chosen again while still prepared for the same settings: not prepared twice.
    r.run (4096);
    r.clearCounts();
    r.p.setParameter (typeParam, 0.0f);
    r.p.timerCallback();
    r.chooseType (0.0f);
    r.run (64);
    EXPECT_EQ (r.vca.resets, 1);
}

TEST (AudioPath, NonFiniteAudioNeverLeavesAndAPoisonedModelRecovers)
{
    Rig r;
    r.prepare();

    juce::AudioBuffer<float> buffer (2, 8);
    const float inf = std::numeric_limits<float>::infinity();
    const float in[8] = {0.5f, std::nanf (""), inf, -inf, 1e-40f, -0.25f, 0.0f, 0.125f};
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
            buffer.setSample (ch, i, in[i]);
    r.p.processBlock (buffer, r.midi);
    const float expected[8] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.25f};
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), expected[i]) << ch << " " << i;

    // A circuit that blows up is cleared; its block goes out unprocessed.
    r.clearCounts();
    r.vca.poisoned = true;
    auto out = r.run (64, 0.5f);
    EXPECT_EQ (r.vca.bufferResets, 1);
    EXPECT_EQ (out.getSample (0, 10), 0.5f);
    EXPECT_EQ (r.run (64, 0.5f).getSample (1, 10), 1.0f);

    // The same for the incoming model of a crossfade.
    r.chooseType (1.0f);
    r.run (64, 0.5f);
    r.opto.poisoned = true;
    out = r.run (64, 0.5f);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
    EXPECT_EQ (r.opto.bufferResets, 1); // ready from the preparation; then the recovery
    EXPECT_FALSE (r.opto.poisoned);
}

//==============================================================================
// The real circuits: whatever the rate, block size and control activity, the
// output is finite and free of subnormals, and processBlock never allocates.

namespace
{
/** Runs `seconds` of a test signal through `p` in blocks of `block`, calling
    `atBlock` before each block with the block's start sample; returns the
    number of unclean output samples and counts allocations into `allocations`. */
int renderAndCount (Processor& p, double rate, int block, double seconds, const std::function<void (int)>& atBlock, long& allocations)
{
    const int total = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int unclean = 0;

    for (int start = 0; start < total; start += block)
    {
        const int n = juce::jmin (block, total - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const int t = start + i;
            // A loud tone burst, then a tail that decays far into the subnormal range.
            const double env = t < total / 2 ? 0.9 : std::pow (1e-3, (double) (t - total / 2) / (0.02 * rate));
            const float x = (float) (env * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t / rate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -0.5f * x);
        }

        atBlock (start);
        AllocationCounter counter;
        p.processBlock (buffer, midi);
        allocations += counter.getCount();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                unclean += isCleanSample (buffer.getSample (ch, i)) ? 0 : 1;
    }
    return unclean;
}
} // namespace

TEST (AudioPath, RealModelsGiveCleanOutputAtEveryRateAndBlockSize)
{
    for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        for (const int block : {1, 7, 64, 333, 4096, 20000})
        {
            Processor p;
            p.prepareToPlay (rate, block);
            const int total = (int) (0.3 * rate);
            bool switched = false;
            long allocations = 0;

            const int unclean = renderAndCount (
                p,
                rate,
                block,
                0.3,
                [&] (int start)
                {
                    if (! switched && start >= total / 6)
                    {
                        switched = true;
                        p.setParameter (typeParam, 1.0f);
                        p.timerCallback();
                        p.setParameter (compParam, 1.0f);
                        p.setParameter (linkParam, 1.0f);
                    }
                    p.setParameter (onParam, (start >= total / 3 && start < total / 2) ? 0.0f : 1.0f);
                },
                allocations);

            EXPECT_EQ (unclean, 0) << rate << " Hz, blocks of " << block;
            EXPECT_EQ (allocations, 0) << rate << " Hz, blocks of " << block;
        }
    }
}

TEST (AudioPath, ProcessBlockNeverAllocatesWhateverTheControlsDo)
{
    Processor p;
    p.programs[3].values[0][typeParam] = 0.5f;
    p.programs[3].values[0][compParam] = 0.9f;
    p.programs[5].values[0][onParam] = 0.0f;
    p.prepareToPlay (44100.0, 512);
    long allocations = 0;

    const int unclean = renderAndCount (
        p,
        44100.0,
        512,
        2.0,
        [&p] (int start)
        {
            switch ((start / 512) % 40)
            {
                case 1:
                    p.setParameter (compParam, 0.7f);
                    p.setParameter (releaseParam, 0.1f);
                    break;
                case 3:
                    p.setParameter (levelParam, 0.9f);
                    p.setParameter (linkParam, 1.0f);
                    break;
                case 5:
                    p.setCurrentProgram (3);
                    break; // a type change by program
                case 6:
                    p.timerCallback();
                    break;
                case 9:
                    p.setParameter (typeParam, 1.0f);
                    break;
                case 10:
                    p.timerCallback();
                    break;
                case 11:
                    p.setParameter (typeParam, 0.0f);
                    break; // back during the fade
                case 12:
                    p.timerCallback();
                    break;
                case 20:
                    p.setCurrentProgram (5);
                    break; // off by program: ramp out
                case 30:
                    p.setCurrentProgram (0);
                    break; // and on again
                default:
                    break;
            }
        },
        allocations);

    EXPECT_EQ (unclean, 0);
    EXPECT_EQ (allocations, 0);
}

TEST (AudioPath, RealModelsRecoverFromGarbageInputWithinOneBlock)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float garbage[] = {std::nanf (""), inf, -inf, 1e30f, -3e38f, 1e-42f, 2e20f, 0.5f};

    for (const float type : {0.0f, 0.5f, 1.0f})
    {
        Processor p;
        p.setParameter (typeParam, type);
        p.setParameter (compParam, 0.9f);
        p.prepareToPlay (44100.0, 256);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 256);

        auto fillClean = [&buffer] (int block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (0.05 * (block * 256 + i) + ch));
        };

        for (int block = 0; block < 12; ++block)
        {
            const bool isGarbage = block >= 2 && block < 6;
            if (isGarbage)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, garbage[(i + ch + block) % 8]);
            else
                fillClean (block);
            const juce::AudioBuffer<float> input (buffer);

            p.processBlock (buffer, midi);

            int unclean = 0;
            bool differsFromInput = false;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    unclean += isCleanSample (buffer.getSample (ch, i)) ? 0 : 1;
                    differsFromInput = differsFromInput || buffer.getSample (ch, i) != input.getSample (ch, i);
                }
            EXPECT_EQ (unclean, 0) << "type " << type << ", block " << block;
            // Once the garbage has passed the circuit processes again rather
            // than being bypassed as a blown-up model.
            if (block >= 6)
            {
                EXPECT_TRUE (differsFromInput) << "type " << type << ", block " << block;
            }
        }
    }
}
