/*
 * Checks BossTransistorRectifier on its own: its exponential approximation, the ends and tapers of
 * sustain and release, rest behaviour, the sustain glide, snapshot restore, mono/stereo agreement,
 * recovery after extreme input and the hold voltage's response to a burst. Each detector is set up
 * through prepare, so its settings are in force before any processing. processEnvelope takes the
 * base and collector drive directly and returns the left control current in its first argument.
 * processRectifier takes a voltage, runs the transistor stages itself and returns the control
 * current in place. States are compared byte for byte as CircuitState.
 */
#include "dsp/BossTransistorBTableReader.h"
#include "dsp/BossTransistorCTableReader.h"
#include "dsp/BossTransistorRectifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using State = BossTransistorRectifier::CircuitState;

// memcmp is stricter than ==: 0.0 and -0.0 differ, and a NaN matches only an identical NaN, so a
// restore must reproduce each bit.
bool bitEqual (const State& a, const State& b)
{
    return std::memcmp (&a, &b, sizeof (State)) == 0;
}

// A detector at an element rate of 88200 Hz (host 44100 Hz) with the given settings in force.
void prepare (BossTransistorRectifier& r, float release, float sustain, float rate = 88200.0f)
{
    r.setSampleRate (rate);
    r.setRelease (release);
    r.setComp (sustain);
    // After this call the sustain resistance sits on its setting at once; a later calcSustain
    // alone glides to it instead, as SustainGlideLandsOnTarget shows.
    r.forceCalcParams();
}
} // namespace

// fastExp (z) must track exp (40 z) from slightly below: at z = 0.1 it gives 54.49 against e^4 =
// 54.598, a ratio near 0.998, and exactly 1.0 at zero.
TEST (TransistorRectifier, FastExponential)
{
    EXPECT_EQ (BossTransistorRectifier::fastExp (0.0), 1.0);
    const double e = BossTransistorRectifier::fastExp (0.1);
    EXPECT_NEAR (e, 54.49, 0.01);
    EXPECT_LT (e, std::exp (4.0));
    EXPECT_NEAR (e / std::exp (4.0), 0.998, 0.0005);
}

TEST (TransistorRectifier, SustainAndReleaseEnds)
{
    struct Case
    {
        float setting;
        float sustainOhms;
        double releaseSiemens;
    };
    // Setting 0 gives 1027 kohm of sustain and a 10 kohm release path; setting 1 gives 27 kohm and
    // 160 kohm. Exact equality means each taper must land on its end values without rounding
    // drift.
    const Case cases[] = {{0.0f, 1027000.0f, 1.0 / 10000.0}, {1.0f, 27000.0f, 1.0 / 160000.0}};

    for (const auto& c : cases)
    {
        BossTransistorRectifier r;
        prepare (r, c.setting, c.setting);
        EXPECT_EQ (r.getSustainTaper(), c.setting) << "setting " << c.setting;
        EXPECT_EQ (r.getSustainResistance(), c.sustainOhms) << "setting " << c.setting;
        EXPECT_EQ (r.getReleaseConductance(), c.releaseSiemens) << "setting " << c.setting;

        // calcRelease alone gives the same conductance.
        BossTransistorRectifier fresh;
        // This detector has no sample rate or sustain set, so its release conductance can depend
        // only on the release setting.
        fresh.setRelease (c.setting);
        fresh.calcRelease();
        EXPECT_EQ (fresh.getReleaseConductance(), c.releaseSiemens) << "setting " << c.setting;
    }
}

TEST (TransistorRectifier, SettledCircuitStaysAtRest)
{
    BossTransistorRectifier r;
    prepare (r, 0.5f, 0.2f);
    // Release is linear in its setting: 10 kohm + 0.5 x 150 kohm = 85 kohm. Sustain is not: a
    // straight 1 Mohm span would give 827 kohm at 0.2, against about 675 kohm here.
    EXPECT_EQ (r.getReleaseConductance(), 1.0 / 85000.0);
    EXPECT_NEAR (r.getSustainResistance(), 674852.0, 1.0);

    const State start = BossTransistorRectifier::initialState();
    ASSERT_TRUE (bitEqual (r.getState(), start));

    // 1 Mohm x 10 nF is 10 ms, which is 882 sub-samples at 88200 Hz; by then the bases should be
    // near e^-1, about 0.37, of their start.
    const int tenMilliseconds = 882;

    for (int n = 0; n < 2000; ++n)
    {
        // Feeding back the state's own last inputs makes the input steps zero, so only the
        // circuit's own currents move the nodes.
        double b = start.left.bPrevious;
        double c = start.left.cPrevious;
        r.processEnvelope (b, c);
        const auto& s = r.getState();

        EXPECT_NEAR (s.left.holdVoltage, 8.999999989945133, 1e-12) << "sub-sample " << n;
        EXPECT_LE (r.getLastNodeIterations(), 2) << "sub-sample " << n;

        // The bases decay towards 0 with the 1 Mohm x 10 nF time constant.
        if (n + 1 == tenMilliseconds)
        {
            EXPECT_NEAR (s.left.nodeB / start.left.nodeB, std::exp (-1.0), 0.05);
            EXPECT_NEAR (s.left.nodeC / start.left.nodeC, std::exp (-1.0), 0.05);
        }

        EXPECT_EQ (b, s.controlCurrentLeft);
        if (n == 0)
        {
            EXPECT_NEAR (b, 1.1593e-05, 0.0001e-05);
            // The first control solve needs 20 to 24 Newton iterations; afterwards the current
            // barely moves and one iteration meets the stop rule.
            EXPECT_GE (r.getLastControlIterations(), 20);
            EXPECT_LE (r.getLastControlIterations(), 24);
        }
        else
        {
            EXPECT_EQ (r.getLastControlIterations(), 1) << "sub-sample " << n;
            EXPECT_NEAR (b, 1.1593e-05, 0.0001e-05) << "sub-sample " << n;
        }

        // The mono solve mirrors its result into the right channel.
        EXPECT_TRUE (std::memcmp (&s.left, &s.right, sizeof (s.left)) == 0);
        EXPECT_EQ (s.controlCurrentLeft, s.controlCurrentRight);
    }
}

TEST (TransistorRectifier, StageOutputsFeedAudioAndDetector)
{
    BossTransistorBTableReader tableB;
    BossTransistorCTableReader tableC;
    for (NL1TableReader* t : {(NL1TableReader*) &tableB, (NL1TableReader*) &tableC})
    {
        t->setSampleRate (88200.0f);
        t->setTable (t == &tableB ? "TransistorB" : "TransistorC", false);
        t->setOversampling (0);
        t->calc();
        t->fillTableData();
    }

    BossTransistorRectifier r;
    prepare (r, 0.2f, 0.2f);

    for (double v : {-12.0, -1.0, 0.0, 0.4, 1.5, 3.0, 12.0})
    {
        // The reference applies a 2.75 V offset before both tables. Exact equality below means the
        // audio output is the C stage's output itself, and the stored previous inputs are the two
        // stage outputs.
        double b = v + 2.75, c = v + 2.75;
        tableB.process (b);
        tableC.process (c);

        double control = v, out = 0.0;
        r.processRectifier (control, out);
        EXPECT_EQ (out, c) << "input " << v;
        EXPECT_EQ (r.getState().left.bPrevious, b) << "input " << v;
        EXPECT_EQ (r.getState().left.cPrevious, c) << "input " << v;
        EXPECT_EQ (control, r.getState().controlCurrentLeft) << "input " << v;
        EXPECT_GT (control, 0.0) << "input " << v;
    }
}

TEST (TransistorRectifier, SustainGlideLandsOnTarget)
{
    BossTransistorRectifier r;
    prepare (r, 0.2f, 0.0f);
    // Right after forceCalcParams the resistance already sits at 1027 kohm. calcSustain with a new
    // setting then starts a 256-step glide that falls on every call, stays above the target until
    // the last step and lands exactly on it.
    ASSERT_EQ (r.getSustainLength(), 256);
    ASSERT_EQ (r.getSustainResistance(), 1027000.0f);

    r.setComp (0.7f);
    r.calcSustain();
    const float target = r.getSustainTarget();
    ASSERT_LT (target, 1027000.0f);

    float previous = r.getSustainResistance();
    for (int n = 1; n <= 256; ++n)
    {
        double v = 0.0, out = 0.0;
        r.processRectifier (v, out);
        const float now = r.getSustainResistance();
        EXPECT_LT (now, previous) << "call " << n;
        if (n < 256)
        {
            EXPECT_GT (now, target) << "call " << n;
        }
        previous = now;
    }
    EXPECT_EQ (r.getSustainResistance(), target);

    double v = 0.0, out = 0.0;
    r.processRectifier (v, out);
    EXPECT_EQ (r.getSustainResistance(), target);

    // A stereo call advances the glide once, not once per channel.
    r.setComp (0.2f);
    r.calcSustain();
    double l = 0.0, rr = 0.0, ol = 0.0, orr = 0.0;
    // 255 stereo calls leave the glide one step short and the 256th lands it; advancing once per
    // channel would have landed it after 128.
    for (int n = 0; n < 255; ++n)
        r.processRectifier (l, rr, ol, orr);
    EXPECT_NE (r.getSustainResistance(), r.getSustainTarget());
    r.processRectifier (l, rr, ol, orr);
    EXPECT_EQ (r.getSustainResistance(), r.getSustainTarget());
}

TEST (TransistorRectifier, GlideLengthFollowsElementRate)
{
    // The length is a power of two that grows with the rate in steps: 88200 and 96000 Hz share
    // 256, while 192000 Hz doubles it.
    const std::pair<float, int> cases[] = {{32000.0f, 64}, {44100.0f, 128}, {88200.0f, 256}, {96000.0f, 256}, {192000.0f, 512}};
    for (const auto& [rate, length] : cases)
    {
        BossTransistorRectifier r;
        r.setSampleRate (rate);
        EXPECT_EQ (r.getSustainLength(), length) << "rate " << rate;
    }
}

TEST (TransistorRectifier, SnapshotRestoresBitExactly)
{
    BossTransistorRectifier r;
    prepare (r, 0.3f, 0.6f);

    // Drive it away from rest with a burst, then capture.
    for (int n = 0; n < 500; ++n)
    {
        double l = 3.0 * std::sin (n * 0.05), rr = -2.0 * std::sin (n * 0.03), ol = 0.0, orr = 0.0;
        r.processRectifier (l, rr, ol, orr);
    }
    // writeBufferValues copies the live state into the snapshot that resetBuffer and reset later
    // restore.
    r.writeBufferValues();
    const State captured = r.getState();
    EXPECT_TRUE (bitEqual (r.getSnapshot(), captured));

    for (int n = 0; n < 300; ++n)
    {
        double l = 5.0, rr = 1.0, ol = 0.0, orr = 0.0;
        r.processRectifier (l, rr, ol, orr);
    }
    ASSERT_FALSE (bitEqual (r.getState(), captured));

    r.resetBuffer();
    EXPECT_TRUE (bitEqual (r.getState(), captured));
    r.reset();
    EXPECT_TRUE (bitEqual (r.getState(), captured));

    // Before any capture the detector restores its rest state.
    BossTransistorRectifier fresh;
    prepare (fresh, 0.3f, 0.6f);
    double v = 4.0, out = 0.0;
    fresh.processRectifier (v, out);
    fresh.resetBuffer();
    EXPECT_TRUE (bitEqual (fresh.getState(), BossTransistorRectifier::initialState()));
}

TEST (TransistorRectifier, StereoChannelsAreIndependent)
{
    BossTransistorRectifier mono, stereo;
    prepare (mono, 0.4f, 0.5f);
    prepare (stereo, 0.4f, 0.5f);

    for (int n = 0; n < 2000; ++n)
    {
        const double left = 4.0 * std::sin (n * 0.01);
        double m = left, mOut = 0.0;
        mono.processRectifier (m, mOut);
        // The right input is a 0 to 9 V staircase; any leak into the left would break the bitwise
        // match with the mono detector.
        double l = left, rr = (n % 7) * 1.5, lOut = 0.0, rOut = 0.0;
        stereo.processRectifier (l, rr, lOut, rOut);

        ASSERT_EQ (m, l) << "sub-sample " << n;
        ASSERT_EQ (mOut, lOut) << "sub-sample " << n;
    }
    EXPECT_TRUE (std::memcmp (&mono.getState().left, &stereo.getState().left, sizeof (BossTransistorRectifier::ChannelState)) == 0);
}

TEST (TransistorRectifier, NonFiniteSolveKeepsStateFinite)
{
    const double bad[] = {1e6, -1e6, std::nan (""), HUGE_VAL};

    for (double input : bad)
    {
        BossTransistorRectifier r;
        prepare (r, 0.2f, 0.2f);
        const State rest = BossTransistorRectifier::initialState();

        // Each extreme value goes to the base drive alone; the collector keeps its rest value.
        double b = input, c = rest.left.cPrevious;
        r.processEnvelope (b, c);
        EXPECT_TRUE (std::isfinite (b)) << "input " << input;

        // Back to ordinary drive: every state value is finite again.
        for (int n = 0; n < 4; ++n)
        {
            b = rest.left.bPrevious;
            c = rest.left.cPrevious;
            r.processEnvelope (b, c);
        }
        double values[12];
        // Pins CircuitState to exactly twelve doubles, so the byte copy covers every field and the
        // test stops compiling if the layout changes.
        static_assert (sizeof (values) == sizeof (State));
        std::memcpy (values, &r.getState(), sizeof (values));
        for (int k = 0; k < 12; ++k)
            EXPECT_TRUE (std::isfinite (values[k])) << "input " << input << " value " << k;
        EXPECT_GT (r.getState().controlCurrentLeft, 0.0) << "input " << input;
    }
}

TEST (TransistorRectifier, BurstDischargesHoldAndReleaseRecharges)
{
    // Hold voltage after a 20 ms burst, and after a further 50 ms of silence.
    auto run = [] (float release, double& afterBurst, double& afterSilence, double& controlAfterBurst)
    {
        BossTransistorRectifier r;
        prepare (r, release, 0.5f);
        // At 88200 Hz, 1764 sub-samples are 20 ms and 4410 are 50 ms; the tone is 1 kHz at 1.5 V
        // peak.
        for (int n = 0; n < 1764; ++n)
        {
            double v = 1.5 * std::sin (2.0 * M_PI * 1000.0 * n / 88200.0), out = 0.0;
            r.processRectifier (v, out);
        }
        afterBurst = r.getState().left.holdVoltage;
        controlAfterBurst = r.getState().controlCurrentLeft;
        for (int n = 0; n < 4410; ++n)
        {
            double v = 0.0, out = 0.0;
            r.processRectifier (v, out);
        }
        afterSilence = r.getState().left.holdVoltage;
    };

    double fastBurst, fastSilence, fastControl, slowBurst, slowSilence, slowControl;
    run (0.0f, fastBurst, fastSilence, fastControl);
    run (1.0f, slowBurst, slowSilence, slowControl);

    const auto rest = BossTransistorRectifier::initialState();
    // The burst must pull the hold voltage down by more than 0.5 V. With the slower release, less
    // charge flows back during the burst, so the hold voltage ends lower still.
    EXPECT_LT (fastBurst, rest.left.holdVoltage - 0.5);
    EXPECT_LT (slowBurst, fastBurst);
    EXPECT_LT (fastControl, rest.controlCurrentLeft);
    EXPECT_LT (slowControl, rest.controlCurrentLeft);

    // The faster release (10 kohm) recovers more of the way back to the supply.
    EXPECT_GT (fastSilence - fastBurst, slowSilence - slowBurst);
    EXPECT_GT (fastSilence, slowSilence);
}
