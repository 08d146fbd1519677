#pragma once

#include "BossTransistorBTableReader.h"
#include "BossTransistorCTableReader.h"
#include "DspBase.h"

/** Level detector of the VCA model.

    Once per sub-sample the lowpassed VCA output drives a two-output transistor
    stage (two table lookups); its emitter output is the audio, and both outputs
    feed, through coupling capacitors, two transistors that discharge a hold
    capacitor which a release resistor recharges towards the supply. The hold
    voltage, through the sustain resistance, sets the VCA's control current by a
    cube-root law.

    The circuit is solved by Newton's method each sub-sample (three node
    voltages, then the control current), starting from the previous solution
    (the node solve from a predicted point standing for its first step, see
    setPredictedStart()).
    A solve that meets a non-finite value stops and keeps its last finite
    iterate, so the state never holds NaN or infinity. */
class BossTransistorRectifier : public DspBase
{
public:
    /** The signal state of one channel. */
    struct ChannelState
    {
        double bPrevious;   // previous collector-side table output, V
        double cPrevious;   // previous emitter-side table output, V
        double nodeB;       // base voltage of the transistor driven from b, V
        double nodeC;       // base voltage of the transistor driven from c, V
        double holdVoltage; // hold capacitor voltage, V
    };

    /** Everything resetBuffer() restores from the snapshot. */
    struct CircuitState
    {
        ChannelState left;
        ChannelState right;
        double controlCurrentLeft;  // A
        double controlCurrentRight; // A
    };

    BossTransistorRectifier();

    void setSampleRate (float rate) override;
    void resetBuffer() override;
    void resetCoeffs() override;
    /** Release and sustain computed in full, without a glide. */
    void calc() override;

    void setRelease (float value) noexcept { release = value; }
    void setComp (float value) noexcept;
    void calcRelease() noexcept;
    /** Starts a glide of the sustain resistance to the value set by setComp(). */
    void calcSustain() noexcept;
    /** Release and sustain at their values at once; used after a reset. */
    void forceCalcParams() noexcept;

    /** Captures the signal state that later resetBuffer() calls restore. */
    void writeBufferValues() noexcept { snapshot = state; }

    /** In: the lowpassed VCA output voltage. Out: v holds the new control
        current, out the stage's audio output. */
    void processRectifier (double& v, double& out) noexcept;
    void processRectifier (double& vLeft, double& vRight, double& outLeft, double& outRight) noexcept;

    /** The circuit solve for this sub-sample's table outputs b and c; b
        receives the new control current. The mono form runs on the left state
        and copies the result to the right channel. */
    void processEnvelope (double& b, double& c) noexcept;
    void processEnvelope (double& bLeft, double& bRight, double& cLeft, double& cRight) noexcept;

    /** (1 + 40 z / 4096)^4096: close to exp(40 z) for |40 z| well below 4096,
        at the cost of one multiply-add and twelve squarings. The circuit
        solves take every junction exponential from here, on one channel
        (double) or on two side by side (a two-lane vector of doubles). */
    template <typename V>
    __attribute__ ((always_inline)) static V fastExp (V z) noexcept
    {
        fastExpInPlace (z);
        return z;
    }

    /** fastExp() of each argument, in place. The arguments are squared
        side by side in one loop, so that their latencies overlap. Always
        inlined, so that a solve compiles as if the loop were written in it:
        as a call it would count against the solve's own inlining budget,
        which the mono node solve then exceeds. */
    template <typename... V>
    __attribute__ ((always_inline)) static void fastExpInPlace (V&... z) noexcept
    {
        // z * (40 / 4096) equals (z * 40) / 4096 exactly: the scaling is a power of two.
        ((z = z * 0.009765625 + 1.0), ...);
        for (int k = 0; k < 12; ++k)
            ((z = z * z), ...);
    }

    /** (5.445^(1 - v) - 1) / -4.445 + 1 in single precision: 0 at 0, 1 at 1. */
    static float taper (float v) noexcept;

    // Read-only views of the state and of the solves' effort; only the tests read them.
    const CircuitState& getState() const noexcept { return state; }
    const CircuitState& getSnapshot() const noexcept { return snapshot; }
    double getReleaseConductance() const noexcept { return releaseConductance; }
    float getSustainTaper() const noexcept { return sustainTaper; }
    float getSustainResistance() const noexcept { return sustainCurrent; }
    float getSustainTarget() const noexcept { return sustainTarget; }
    int getSustainLength() const noexcept { return sustainLength; }
    /** Newton iterations of the last solve (node voltages, control current); for a
        stereo solve those of the right channel. */
    int getLastNodeIterations() const noexcept { return lastNodeIterations; }
    int getLastControlIterations() const noexcept { return lastControlIterations; }

    /** Channel solves since construction that ended at their iteration bound
        instead of on their stop rule. Only the tests read it: the check of the
        predicted start against the plain one needs to know that its material
        reaches the bound. */
    struct BoundStops
    {
        long long node = 0;
        long long control = 0;
    };
    const BoundStops& getBoundStops() const noexcept { return boundStops; }

    /** The state right after construction, which resetBuffer() restores until
        the first writeBufferValues(): a silent circuit at rest. */
    static CircuitState initialState() noexcept;

private:
    void updateRateProducts() noexcept;
    void advanceSustainGlide() noexcept;

    BossTransistorBTableReader transistorB;
    BossTransistorCTableReader transistorC;

    float release = 0.0f;
    float sustainTaper = 0.0f;
    float sustainTarget = 1.0f;  // ohm
    float sustainCurrent = 1.0f; // ohm
    float sustainStep = 0.0f;
    int sustainCounter = 0;
    int sustainLength = 0;

    CircuitState state;
    CircuitState snapshot;

    // Backward-Euler step over each capacitance: T / C.
    double stepOverCouplingC = 0.0;
    double stepOverHoldC = 0.0;
    double releaseConductance = 0.0;

public:
    /** Circuit constants times the step factors (T / Cc for the bases, T / Ch
        for the hold node), recomputed with the rate and the release. */
    struct Products
    {
        double kBGb = 0.0;
        double kBId = 0.0;
        double kBIsF = 0.0;
        double kBIsR = 0.0;
        double kB40Id = 0.0;
        double kB40IsF = 0.0;
        double kB40IsR = 0.0;
        double kHIs = 0.0;
        double kHIsR = 0.0;
        double kH40Is = 0.0;
        double kH40IsR = 0.0;
        double releaseTerm = 0.0; // release conductance times T / Ch
    };

private:
    Products products;

    int lastNodeIterations = 0;
    int lastControlIterations = 0;
    BoundStops boundStops;

public:
    /** What a node solve leaves for the next one's starting point, per
        channel (lane 0 left, lane 1 right): the Jacobian of its last step,
        its drives and the change of its solution; `ready` only where that
        solve met its stop rule. Cleared by resetBuffer(), so that the first
        solve after it starts from the previous solution. */
    struct Prediction
    {
        typedef double Pair __attribute__ ((vector_size (16)));
        using PairMask = decltype (Pair{} < Pair{});

        Pair j11{}, j13{}, j22{}, j23{}, j31{}, j32{}, j33{};
        Pair driveB{}, driveC{};
        Pair stepB{}, stepC{}, stepH{};
        PairMask ready{};
    };

    /** True (the default): each node solve starts from the predicted point
        where there is one; false: from the previous solution. Both give the
        result of the solve from the previous solution; the choice is there
        only so that tests can hold them side by side (the engine never turns
        the prediction off). */
    void setPredictedStart (bool shouldPredict) noexcept { predictedStart = shouldPredict; }

private:
    Prediction prediction;
    bool predictedStart = true;
};
