/*
 * Exercises the VCA's tanh table, the pre-VCA filter and BossCompressor, which joins them with the
 * transistor detector, and finally the plugin processor. The VCA maps the difference between
 * unfiltered and filtered signal through an interpolated tanh table and scales it by the control
 * current. The filter must get a rate, be designed with calc and be restored with resetBuffer
 * before it passes signal. BossCompressor is prepared in a fixed order by prepareModel, whose
 * forceCalcParams runs a warm-up after each reset. resetBuffer returns the detector, the filter
 * memories and both control currents to the warmed-up snapshot, and the restart tests rely on
 * this.
 */
#include "SignalMeasures.h"
#include "dsp/BossCompressor.h"
#include "dsp/BossPreVCAFilter.h"
#include "dsp/BossVCA.h"
#include "plugin/LumidorRM4812AudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using SignalMeasures::rms;

// A byte comparison, so -0.0 and 0.0 differ and a restore must match to the bit.
bool bitEqual (const BossPreVCAFilter::Snapshot& a, const BossPreVCAFilter::Snapshot& b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}
} // namespace

TEST (BossVCA, TableHoldsTanhOverItsRange)
{
    BossVCA vca;
    const double* t = vca.getTable();
    ASSERT_NE (t, nullptr);

    // Entry k holds tanh (-32 + k / 1024), so the table spans -32 to +32 in steps of 1/1024. Entry
    // 32768 is the centre at 0, and 65536 is the top, where tanh (32) rounds to exactly 1.0 in
    // double.
    EXPECT_EQ (t[0], std::tanh (-32.0));
    EXPECT_EQ (t[32768], 0.0);
    EXPECT_EQ (t[65536], 1.0);
    for (int k : {1, 1000, 31744, 32767, 32769, 33792, 40000, 65535})
        EXPECT_EQ (t[k], std::tanh (-32.0 + k / 1024.0)) << "entry " << k;

    // Every instance reads the same values.
    BossVCA other;
    // The whole table is compared against a second instance, entry by entry.
    EXPECT_EQ (std::memcmp (t, other.getTable(), sizeof (double) * BossVCA::tableSize), 0);
}

TEST (BossVCA, ProcessInterpolatesAndClampsAtTheEnds)
{
    BossVCA vca;
    const double* t = vca.getTable();
    const double control = 3.0e-5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double difference; // unfiltered - filtered
        double expected;
    };
    // With the factor 20, a difference of +/-1.6 reaches exactly the table ends at +/-32. Larger
    // differences and the infinities clamp there, and NaN gives the bottom entry. In the last case
    // 20 d = 0.5 / 1024 puts the index at 32768.5, so the result is the mean of entries 32768 and
    // 32769.
    const Case cases[] = {
        {0.0, 0.0},
        {1.6, -(t[65536] * control)},
        {2.0, -(t[65536] * control)},
        {1e300, -(t[65536] * control)},
        {inf, -(t[65536] * control)},
        {-1.6, -(t[0] * control)},
        {-3.0, -(t[0] * control)},
        {-1e300, -(t[0] * control)},
        {-inf, -(t[0] * control)},
        {nan, -(t[0] * control)},
        // Half-way between entries 32768 and 32769: x = 32768.5.
        {0.5 / 1024.0 / 20.0, -(0.5 * t[32768] + 0.5 * t[32769]) * control},
    };

    for (const auto& c : cases)
    {
        // Holding filtered at 0.25 shows that only the difference enters, not the signal level.
        const double filtered = 0.25;
        EXPECT_EQ (vca.process (filtered, filtered + c.difference, control), c.expected) << "difference " << c.difference;
    }

    // The value follows tanh (20 x difference), negated, within the interpolation error.
    for (double d = -1.5; d <= 1.5; d += 0.01)
        EXPECT_NEAR (vca.process (0.0, d, 1.0), -std::tanh (20.0 * d), 1e-6) << "difference " << d;
}

TEST (BossPreVCAFilter, StartsFromItsRestMemoriesAndSilentUntilDesigned)
{
    BossPreVCAFilter filter;
    const BossPreVCAFilter::Snapshot rest{{4.379321e-05, 4.79275355e-05, 4.1385613e-05, 4.74026703e-05, 4.379321e-05, 4.79275355e-05, 4.1385613e-05, 4.74026703e-05}};
    // Before setSampleRate and calc the memories already hold these rest values, the same four for
    // each channel, and process turns 0.7 into 0.0.
    EXPECT_TRUE (bitEqual (filter.getMemories(), rest));
    EXPECT_TRUE (bitEqual (filter.getSnapshot(), rest));

    double x = 0.7;
    filter.process (x);
    EXPECT_EQ (x, 0.0);
}

TEST (BossPreVCAFilter, DesignAndSnapshotRoundTrip)
{
    BossPreVCAFilter filter;
    // The order matters: setSampleRate, then calc for the coefficients, then resetBuffer to load
    // the memories from the snapshot.
    filter.setSampleRate (88200.0f);
    filter.calc();
    filter.resetBuffer();

    // DC gain of the prototype: 1e6 / 1.002e6.
    double left = 0.0, right = 0.0;
    // 100000 samples of constant input let the output settle on the DC gain, about 0.998. The two
    // channels use different levels, so each must keep its own memories.
    for (int n = 0; n < 100000; ++n)
    {
        left = 1.0;
        right = -0.5;
        filter.process (left, right);
    }
    EXPECT_NEAR (left, 1e6 / 1.002e6, 1e-9);
    EXPECT_NEAR (right, -0.5e6 / 1.002e6, 1e-9);

    // Memories in the snapshot's order: y1, y2, x1, x2 per channel.
    double a = 0.1, b = 0.2;
    filter.process (a, b);
    double c = 0.3, d = 0.4;
    filter.process (c, d);
    filter.writeBufferValues();
    const auto saved = filter.getSnapshot();
    // process writes its output over its arguments, so a and c now hold outputs. y1 is the latest
    // output c and y2 the one before, a; x1 and x2 are the last two inputs, 0.3 and 0.1. The right
    // channel repeats the pattern from index 4.
    EXPECT_EQ (saved.values[0], c);
    EXPECT_EQ (saved.values[1], a);
    EXPECT_EQ (saved.values[2], 0.3);
    EXPECT_EQ (saved.values[3], 0.1);
    EXPECT_EQ (saved.values[4], d);
    EXPECT_EQ (saved.values[5], b);
    EXPECT_EQ (saved.values[6], 0.4);
    EXPECT_EQ (saved.values[7], 0.2);

    // Processing on and restoring gives back the same memories and the same output.
    double first = 0.9;
    // first is the output just after the saved state. resetBuffer must bring the memories back so
    // that the same input 0.9 gives the same output to the bit.
    filter.process (first);
    for (int n = 0; n < 100; ++n)
    {
        double s = std::sin (n * 0.1);
        filter.process (s);
    }
    filter.resetBuffer();
    EXPECT_TRUE (bitEqual (filter.getMemories(), saved));
    double again = 0.9;
    filter.process (again);
    EXPECT_EQ (again, first);
}

//==============================================================================
namespace
{
// The processor's preparation order.
void prepareModel (BossCompressor& m, float rate = 44100.0f, float release = 0.2f, float sustain = 0.2f, int block = 512)
{
    m.setSampleRate (rate);
    m.setExpectedSampleFrame (block);
    m.reset();
    // Index 1 is the link (off here), 2 the release and 3 the sustain, as the other tests use
    // them. reset comes before forceCalcParams so that this call runs the warm-up.
    const float values[5] = {1.0f, 0.0f, release, sustain, 0.5f};
    for (int i = 0; i < 5; ++i)
        m.setParameter (i, values[i]);
    m.forceCalcParams();
}

bool sameState (const BossCompressor& a, const BossCompressor& b)
{
    const auto& ra = a.getRectifier().getState();
    const auto& rb = b.getRectifier().getState();
    const auto fa = a.getPreVcaFilter().getMemories();
    const auto fb = b.getPreVcaFilter().getMemories();
    // Both live control currents are compared exactly as well, so a restart must restore them
    // along with the detector and the filter.
    return std::memcmp (&ra, &rb, sizeof (ra)) == 0 && std::memcmp (&fa, &fb, sizeof (fa)) == 0
           && a.getControl (0) == b.getControl (0) && a.getControl (1) == b.getControl (1);
}

std::vector<float> sine (int length, double frequency, double amplitude, double rate = 44100.0)
{
    std::vector<float> v ((size_t) length);
    for (int n = 0; n < length; ++n)
        v[(size_t) n] = (float) (amplitude * std::sin (2.0 * M_PI * frequency * n / rate));
    return v;
}

void processMono (BossCompressor& m, std::vector<float>& v, int block = 512)
{
    // The last block may be shorter: 4410 samples in blocks of 512 are eight full blocks and one
    // of 314.
    for (size_t start = 0; start < v.size(); start += (size_t) block)
        m.process (v.data() + start, (int) std::min ((size_t) block, v.size() - start));
}

void processStereo (BossCompressor& m, std::vector<float>& l, std::vector<float>& r, int block = 512)
{
    // Only the left buffer's size sets the blocks, so the right must be at least as long.
    for (size_t start = 0; start < l.size(); start += (size_t) block)
        m.process (l.data() + start, r.data() + start, (int) std::min ((size_t) block, l.size() - start));
}

/** Lets a test put any value into the live control currents. */
struct ControlProbe : public BossCompressor
{
    void setControls (double left, double right)
    {
        // The members are written directly, so a value set after prepareModel is what the next
        // block starts from.
        controlLeft = left;
        controlRight = right;
    }
};
} // namespace

TEST (BossCompressor, WarmupRunsOncePerCoefficientReset)
{
    BossCompressor m;
    // Before any preparation the model reports no warm-up, and its control current sits at
    // restingControlCurrent.
    EXPECT_EQ (m.getWarmupCount(), 0);
    EXPECT_EQ (m.getControl (0), BossCompressor::restingControlCurrent);

    prepareModel (m);
    // After the warm-up, the detector snapshot and both control snapshots equal the live values,
    // so resetBuffer returns to this point.
    EXPECT_EQ (m.getWarmupCount(), 3001);
    const auto settled = m.getRectifier().getState();
    const auto snapshot = m.getRectifier().getSnapshot();
    EXPECT_EQ (std::memcmp (&settled, &snapshot, sizeof (settled)), 0);
    EXPECT_EQ (m.getControlSnapshot (0), m.getControl (0));
    EXPECT_EQ (m.getControlSnapshot (1), m.getControl (1));
    // 3000 silent sub-samples moved the circuit away from its initial rest values.
    const auto initial = BossTransistorRectifier::initialState();
    EXPECT_NE (std::memcmp (&settled, &initial, sizeof (settled)), 0);

    // A second forceCalcParams without resetCoeffs runs no warm-up and keeps the snapshot.
    m.forceCalcParams();
    EXPECT_EQ (m.getWarmupCount(), 3001);
    const auto after = m.getRectifier().getState();
    EXPECT_EQ (std::memcmp (&after, &settled, sizeof (after)), 0);

    // resetCoeffs re-arms it: the next forceCalcParams warms up again from the restored state.
    m.reset();
    EXPECT_EQ (m.getWarmupCount(), 0);
    m.forceCalcParams();
    EXPECT_EQ (m.getWarmupCount(), 3001);
    const auto again = m.getRectifier().getSnapshot();
    // This warm-up starts from the restored snapshot, not the initial state, so its result differs
    // in bits but only slightly: hold voltages within 1e-6 V.
    EXPECT_NE (std::memcmp (&again, &snapshot, sizeof (again)), 0);
    EXPECT_NEAR (again.left.holdVoltage, snapshot.left.holdVoltage, 1e-6);
}

TEST (BossCompressor, ResetBufferRestartsFromTheWarmedUpState)
{
    for (bool stereo : {false, true})
    {
        BossCompressor fresh, used;
        prepareModel (fresh);
        prepareModel (used);

        // Play something loud, then restart the signal path.
        auto loudL = sine (4410, 440.0, 0.9);
        auto loudR = sine (4410, 220.0, 0.7);
        processStereo (used, loudL, loudR);
        ASSERT_FALSE (sameState (fresh, used));
        used.resetBuffer();
        EXPECT_TRUE (sameState (fresh, used)) << (stereo ? "stereo" : "mono");

        std::vector<float> a (2048, 0.0f), b (2048, 0.0f), ar (2048, 0.0f), br (2048, 0.0f);
        if (stereo)
        {
            processStereo (fresh, a, ar);
            processStereo (used, b, br);
        }
        else
        {
            processMono (fresh, a);
            processMono (used, b);
        }
        // After resetBuffer both models must play silence identically, sample for sample.
        EXPECT_EQ (a, b) << (stereo ? "stereo" : "mono");
        EXPECT_EQ (ar, br) << (stereo ? "stereo" : "mono");
        for (float s : a)
            ASSERT_TRUE (std::isfinite (s));
    }
}

TEST (BossCompressor, MonoAndUnlinkedStereoLeftAgree)
{
    BossCompressor mono, stereo;
    prepareModel (mono, 48000.0f, 0.3f, 0.7f);
    prepareModel (stereo, 48000.0f, 0.3f, 0.7f);

    // 9600 samples are 200 ms at 48 kHz. The left tone drops to 5 % after 100 ms, so both attack
    // and release are compared, in blocks of 480 samples (10 ms).
    auto left = sine (9600, 1000.0, 0.5, 48000.0);
    for (size_t i = 4800; i < left.size(); ++i)
        left[i] *= 0.05f;
    auto monoBuffer = left;
    auto right = sine (9600, 150.0, 0.95, 48000.0);

    processMono (mono, monoBuffer, 480);
    processStereo (stereo, left, right, 480);
    // With the link off, the loud 150 Hz right channel must not reach the left, so the stereo left
    // must equal the mono output exactly.
    EXPECT_EQ (monoBuffer, left);
}

TEST (BossCompressor, ControlCurrentIsFlooredAndVcaVoltageLimited)
{
    // The VCA sees at least 1e-20 A: a negative, a zero and the floor itself give the same output.
    {
        std::vector<float> outputs[3];
        const double controls[3] = {-1.0, 0.0, 1e-20};
        for (int k = 0; k < 3; ++k)
        {
            ControlProbe m;
            prepareModel (m);
            m.setControls (controls[k], controls[k]);
            outputs[k] = sine (64, 1000.0, 0.5);
            auto right = outputs[k];
            processStereo (m, outputs[k], right);
            // Both channels get the same tone and the same current, so left and right must match
            // as well.
            EXPECT_EQ (outputs[k], right) << "control " << controls[k];
        }
        // Equal outputs for -1, 0 and 1e-20 show that every value at or below the floor is treated
        // alike.
        EXPECT_EQ (outputs[0], outputs[2]);
        EXPECT_EQ (outputs[1], outputs[2]);
    }

    // Control currents that drive the VCA output past 12 V both end at the limit.
    {
        std::vector<float> outputs[2];
        const double controls[2] = {1e-3, 1e-1};
        for (int k = 0; k < 2; ++k)
        {
            ControlProbe m;
            prepareModel (m);
            m.setControls (controls[k], controls[k]);
            outputs[k].assign (256, 1.0f); // a step: the first sub-sample already drives the VCA hard
            processMono (m, outputs[k]);
            for (float s : outputs[k])
                ASSERT_TRUE (std::isfinite (s));
        }
        // A hundredfold larger current giving the same output means both end on the 12 V limit
        // from the first sub-sample on.
        EXPECT_EQ (outputs[0], outputs[1]);
    }
}

TEST (BossCompressor, HigherSustainCompressesMore)
{
    // A 1 kHz tone stepped from -40 to -6 dBFS: how many dB of the 34 dB step reach the output.
    const double rate = 44100.0;
    const int segment = 44100;
    auto levelRise = [&] (float sustain)
    {
        BossCompressor m;
        prepareModel (m, (float) rate, 0.2f, sustain);
        auto signal = sine (2 * segment, 1000.0, std::pow (10.0, -40.0 / 20.0), rate);
        for (int n = segment; n < 2 * segment; ++n)
            signal[(size_t) n] *= (float) std::pow (10.0, 34.0 / 20.0);
        processMono (m, signal);
        for (float s : signal)
            EXPECT_TRUE (std::isfinite (s));
        // Each level is the RMS over the last 8820 samples (200 ms) of its one-second segment,
        // after the detector has settled. A rise of the full 34 dB would mean no compression at
        // all.
        const double quiet = rms (signal, (size_t) segment - 8820, (size_t) segment);
        const double loud = rms (signal, (size_t) (2 * segment) - 8820, (size_t) (2 * segment));
        return 20.0 * std::log10 (loud / quiet);
    };

    // Starting previous at 34 demands that even sustain 0 compress somewhat and that each higher
    // setting compress more than the one before. The two ends must differ by more than 15 dB.
    double previous = 34.0;
    double lowest = 0.0, highest = 0.0;
    for (float sustain : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        const double rise = levelRise (sustain);
        EXPECT_LT (rise, previous) << "sustain " << sustain;
        previous = rise;
        (sustain == 0.0f ? lowest : highest) = rise;
    }
    EXPECT_GT (lowest - highest, 15.0);
}

TEST (BossCompressor, StaysFiniteForFullScaleSquaresAndDc)
{
    const int length = 88200;
    struct Case
    {
        const char* label;
        float (*left) (int);
        float (*right) (int);
    };
    // The squares swing at full scale. One has a period of 441 samples (100 Hz at 44.1 kHz) with
    // left and right opposite; the other has a period of 6 samples with both channels alike. The
    // DC case holds +1 and -1.
    const Case cases[] = {
        {"100 Hz squares", [] (int n)
         { return (n % 441) < 220 ? 1.0f : -1.0f; },
         [] (int n)
         { return (n % 441) < 220 ? -1.0f : 1.0f; }},
        {"8 kHz squares", [] (int n)
         { return (n % 6) < 3 ? 1.0f : -1.0f; },
         [] (int n)
         { return (n % 6) < 3 ? 1.0f : -1.0f; }},
        {"DC", [] (int)
         { return 1.0f; },
         [] (int)
         { return -1.0f; }},
    };

    for (const auto& c : cases)
    {
        for (float link : {0.0f, 1.0f})
        {
            for (float sustain : {0.0f, 1.0f})
            {
                BossCompressor stereo, mono;
                prepareModel (stereo, 44100.0f, 0.0f, sustain);
                // The stereo model uses release 0 and the mono model release 1, so both release
                // ends are covered.
                prepareModel (mono, 44100.0f, 1.0f, sustain);
                stereo.setParameter (1, link);
                // Parameter 4 is raised to 1.0 after prepareModel, and calcParameter (4) is then
                // called for that index alone.
                stereo.setParameter (4, 1.0f);
                stereo.calcParameter (4);

                std::vector<float> l ((size_t) length), r ((size_t) length);
                for (int n = 0; n < length; ++n)
                {
                    l[(size_t) n] = c.left (n);
                    r[(size_t) n] = c.right (n);
                }
                auto m = l;
                processStereo (stereo, l, r);
                processMono (mono, m);

                for (const auto* v : {&l, &r, &m})
                {
                    for (float s : *v)
                    {
                        ASSERT_TRUE (std::isfinite (s)) << c.label << " link " << link << " sustain " << sustain;
                        // Besides being finite, each output must stay below 20 in magnitude and be
                        // zero or normal, so no subnormal value survives.
                        ASSERT_LT (std::fabs (s), 20.0f) << c.label << " link " << link << " sustain " << sustain;
                        ASSERT_TRUE (s == 0.0f || std::fpclassify (s) == FP_NORMAL) << c.label;
                    }
                }
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_TRUE (std::isfinite (stereo.getControl (ch)) && stereo.getControl (ch) > 0.0) << c.label;
                if (link > 0.0f)
                {
                    // With the link on, both channels must end with the same control current even
                    // though their inputs differ.
                    EXPECT_EQ (stereo.getControl (0), stereo.getControl (1)) << c.label;
                }
            }
        }
    }
}

TEST (BossCompressor, ProcessorPlaysTheCircuitForTheVcaType)
{
    // The processor's default type is "VCA"; host parameter 3 ("compressor") drives
    // "Sustain". A 1 kHz tone steps from -40 to -6 dBFS; the result is how many dB of
    // the 34 dB step reach the output.
    auto levelRise = [] (float compressor)
    {
        LumidorRM4812AudioProcessor p;
        p.prepareToPlay (44100.0, 512);
        p.setParameter (3, compressor);
        auto tone = sine (2 * 44100, 1000.0, std::pow (10.0, -40.0 / 20.0));
        for (size_t n = 44100; n < tone.size(); ++n)
            tone[n] *= (float) std::pow (10.0, 34.0 / 20.0);

        std::vector<float> out;
        juce::MidiBuffer midi;
        // Only full blocks are played: 88200 samples give 172 blocks, or 88064 samples, so the
        // loud window is the last 8820 of those.
        for (size_t start = 0; start + 512 <= tone.size(); start += 512)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int ch = 0; ch < 2; ++ch)
                std::copy (tone.begin() + (long) start, tone.begin() + (long) start + 512, buffer.getWritePointer (ch));
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        for (float s : out)
            EXPECT_TRUE (std::isfinite (s));

        const size_t end = out.size();
        // The quiet window is the 200 ms that ends at the step, sample 44100.
        return 20.0 * std::log10 (rms (out, end - 8820, end) / rms (out, 44100 - 8820, 44100));
    };

    const double gentle = levelRise (0.0f);
    const double hard = levelRise (1.0f);
    EXPECT_LT (gentle, 30.0);
    EXPECT_LT (hard, gentle - 15.0);
}

TEST (BossCompressor, WorksAcrossHostRates)
{
    // The circuit derives every rate-dependent quantity from the rate, so the
    // steady output level barely depends on it.
    double reference = 0.0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        BossCompressor m;
        prepareModel (m, rate, 0.2f, 0.8f);
        // The warm-up count must not depend on the rate.
        EXPECT_EQ (m.getWarmupCount(), 3001) << "rate " << rate;

        const int length = (int) rate / 2;
        auto left = sine (length, 1000.0, 0.5, rate);
        auto right = sine (length, 700.0, 0.05, rate);
        processStereo (m, left, right);

        for (const auto* v : {&left, &right})
            for (float s : *v)
                ASSERT_TRUE (std::isfinite (s)) << "rate " << rate;

        // Audible, and the louder channel is held down more than the quieter one.
        const double loud = rms (left, (size_t) length / 2, (size_t) length);
        const double quiet = rms (right, (size_t) length / 2, (size_t) length);
        EXPECT_GT (quiet, 1e-4) << "rate " << rate;
        // The inputs differ by a factor of 10 (20 dB); the loud channel must come out at less than
        // twice the quiet one.
        EXPECT_LT (loud / quiet, 2.0) << "rate " << rate;
        // 22050 Hz comes first in the list, so the reference is set before any comparison; the
        // loud level at the other rates must stay within 5 % of it.
        if (rate == 22050.0f)
            reference = loud;
        EXPECT_NEAR (loud / reference, 1.0, 0.05) << "rate " << rate;
    }
}
