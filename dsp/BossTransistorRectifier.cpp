#include "BossTransistorRectifier.h"

#include "KnobTaper.h"
#include "RampLength.h"

#include <cmath>

namespace
{
// Ebers-Moll transistors (Vt = 25 mV, forward gain 300, reverse gain 11.9),
// clamp diodes and the cube-root control junction. The values are the
// circuit's own; the products with 40 are kept as given rather than
// recomputed so that every solve sees exactly the same numbers.
constexpr double isSat = 5.42e-14;              // transistor saturation current, A
constexpr double isForward = 1.806666667e-16;   // Is / forward gain
constexpr double isReverse = 4.554621849e-15;   // Is / reverse gain
constexpr double isSat40 = 2.168e-12;           // 40 Is
constexpr double isForward40 = 7.226666668e-15; // 40 IsF
constexpr double isReverse40 = 1.82184874e-13;  // 40 IsR
constexpr double baseConductance = 1e-6;        // 1 Mohm base resistor, S
constexpr double diodeSat = 2.52e-9;            // clamp diode saturation current, A
constexpr double supplyVoltage = 9.0;           // V
constexpr double couplingCapacitance = 1e-8;    // F
constexpr double holdCapacitance = 1e-5;        // F
constexpr double junctionConstant = 7.4028528e-36;
constexpr double cubeRootExponent = 0.333333; // deliberately not 1/3

constexpr double inputOffset = 2.75; // bias of the transistor stage's base, V
constexpr double stepTolerance = 1e-8;
constexpr double predictionFloor = 1e-12; // residuals below it leave the start where it is
constexpr int maxIterations = 32;

// The sustain glide keeps about the same duration at every rate, like the
// model's other ramps, but 16 times shorter.
int glideLength (float rate) noexcept
{
    return rampLengthForRate (rate, 64);
}

// Two channels side by side in one register where the target has one (the
// compiler's generic vectors fall back to scalar code elsewhere). Lane
// arithmetic is the same IEEE arithmetic as the scalar code.
typedef double Double2 __attribute__ ((vector_size (16)));
using Mask2 = decltype (Double2{} < Double2{});

inline bool anyLane (bool m) noexcept
{
    return m;
}
inline bool anyLane (Mask2 m) noexcept
{
    return (m[0] | m[1]) != 0;
}
inline bool both (bool a, bool b) noexcept
{
    return a && b;
}
inline Mask2 both (Mask2 a, Mask2 b) noexcept
{
    return a & b;
}
inline bool butNot (bool a, bool b) noexcept
{
    return a && ! b;
}
inline Mask2 butNot (Mask2 a, Mask2 b) noexcept
{
    return a & ~b;
}
inline double select (bool m, double a, double b) noexcept
{
    return m ? a : b;
}
// Lane masks are all ones or all zeros (they come from comparisons), so
// plain bit operations pick the lanes; `m ? a : b` would renormalise the mask
// lane by lane through integer registers.
inline Double2 select (Mask2 m, Double2 a, Double2 b) noexcept
{
    return (Double2) (((Mask2) a & m) | ((Mask2) b & ~m));
}
inline double absolute (double x) noexcept
{
    return std::fabs (x);
}
// Clears the sign bits, as fabs does.
inline Double2 absolute (Double2 x) noexcept
{
    return (Double2) ((Mask2) x & (Mask2){0x7fffffffffffffffLL, 0x7fffffffffffffffLL});
}
// False for NaN and both infinities; kept intact because the build never relaxes IEEE semantics.
inline bool finiteLanes (double x) noexcept
{
    return x - x == 0.0;
}
inline Mask2 finiteLanes (Double2 x) noexcept
{
    return x - x == 0.0;
}
inline int countLanes (bool m) noexcept
{
    return m ? 1 : 0;
}
inline int countLanes (Mask2 m) noexcept
{
    return (m[0] != 0 ? 1 : 0) + (m[1] != 0 ? 1 : 0);
}
inline void addIterations (bool, int* count, const int* more) noexcept
{
    count[0] += more[0];
}
inline void addIterations (Mask2, int* count, const int* more) noexcept
{
    count[0] += more[0];
    count[1] += more[1];
}
inline void countIteration (bool m, int* count, int iteration) noexcept
{
    if (m)
        count[0] = iteration;
}
inline void countIteration (Mask2 m, int* count, int iteration) noexcept
{
    if (m[0] != 0)
        count[0] = iteration;
    if (m[1] != 0)
        count[1] = iteration;
}

/** The Jacobian of the node equations; entries (1,2) and (2,1) are zero. */
template <typename V>
struct NodeJacobian
{
    V j11, j13, j22, j23, j31, j32, j33;
};

/** Solves J d = f by Cramer's rule, expanded along the zero entries. */
template <typename V>
inline void cramer (const NodeJacobian<V>& j, V f1, V f2, V f3, V& d1, V& d2, V& d3) noexcept
{
    const V minor = j.j22 * j.j33 - j.j23 * j.j32;
    const V inverseDet = 1.0 / (j.j11 * minor - j.j13 * j.j22 * j.j31);
    d1 = (f1 * minor + j.j13 * (f2 * j.j32 - j.j22 * f3)) * inverseDet;
    d2 = (j.j11 * (f2 * j.j33 - j.j23 * f3) + f1 * j.j23 * j.j31 - j.j13 * f2 * j.j31) * inverseDet;
    d3 = (j.j11 * (j.j22 * f3 - f2 * j.j32) - f1 * j.j22 * j.j31) * inverseDet;
}

/** Takes the step d in the lanes of `m`; the other lanes stay where they are. */
template <typename V, typename M>
inline void stepLanes (M m, V d1, V d2, V d3, V& vB, V& vC, V& vH) noexcept
{
    vB = select (m, vB - d1, vB);
    vC = select (m, vC - d2, vC);
    vH = select (m, vH - d3, vH);
}

/** Newton's method on the node equations of the two bases and the hold node
    (backward Euler: the coupling capacitors pass the change of their drive),
    from the starting point given in (vB, vC, vH); (vB0, vC0, vH0) is the
    previous solution. A lane of `active` stops when every step is within the
    tolerance, after 32 iterations (31 in the lanes of `stepAhead`, whose
    start already stands for the first), or when a step is not finite (an
    overflowing exponential, a singular matrix): it then keeps its last
    finite iterate. On return `active` holds the lanes stopped by their
    bound; the result is the lanes that met the stop rule. `last` receives,
    per lane, the Jacobian of the last step applied. */
template <typename V, typename M>
inline M solveNodes (const BossTransistorRectifier::Products& k, V& vB, V& vC, V& vH, V vB0, V vC0, V vH0, V driveB, V driveC, M& active, M stepAhead, int* iterations, NodeJacobian<V>& last) noexcept
{
    M met = butNot (active, active);

    for (int iteration = 1; iteration <= maxIterations && anyLane (active); ++iteration)
    {
        countIteration (active, iterations, iteration);

        V eB = vB, eBn = -vB, eC = vC, eCn = -vC, eBH = vB - vH, eCH = vC - vH;
        BossTransistorRectifier::fastExpInPlace (eB, eBn, eC, eCn, eBH, eCH);

        const V f1 = (vB - vB0) - driveB
                     + (k.kBIsR * (eBH - 1.0) + k.kBIsF * (eB - 1.0) + k.kBGb * vB - k.kBId * (eBn - 1.0));
        const V f2 = (vC - vC0) - driveC
                     + (k.kBIsR * (eCH - 1.0) + k.kBIsF * (eC - 1.0) + k.kBGb * vC - k.kBId * (eCn - 1.0));
        const V f3 = (vH0 - vH)
                     + (k.releaseTerm * (supplyVoltage - vH) - k.kHIs * (eB - eBH) - k.kHIs * (eC - eCH)
                        + k.kHIsR * (eBH - 1.0) + k.kHIsR * (eCH - 1.0));

        // Jacobian; the derivative of the fast exponential is taken as 40 times its
        // value. Entries (1,2) and (2,1) are zero: the bases meet only at the hold node.
        NodeJacobian<V> j;
        j.j11 = 1.0 + (k.kBGb + k.kB40IsR * eBH + k.kB40IsF * eB + k.kB40Id * eBn);
        j.j13 = -k.kB40IsR * eBH;
        j.j22 = 1.0 + (k.kBGb + k.kB40IsR * eCH + k.kB40IsF * eC + k.kB40Id * eCn);
        j.j23 = -k.kB40IsR * eCH;
        j.j31 = -k.kH40Is * (eB - eBH) + k.kH40IsR * eBH;
        j.j32 = -k.kH40Is * (eC - eCH) + k.kH40IsR * eCH;
        j.j33 = -1.0 - k.releaseTerm - k.kH40Is * (eBH + eCH) - k.kH40IsR * (eBH + eCH);

        V d1, d2, d3;
        cramer (j, f1, f2, f3, d1, d2, d3);

        const M apply = both (active, finiteLanes (d1 + d2 + d3));
        stepLanes (apply, d1, d2, d3, vB, vC, vH);
        last.j11 = select (apply, j.j11, last.j11);
        last.j13 = select (apply, j.j13, last.j13);
        last.j22 = select (apply, j.j22, last.j22);
        last.j23 = select (apply, j.j23, last.j23);
        last.j31 = select (apply, j.j31, last.j31);
        last.j32 = select (apply, j.j32, last.j32);
        last.j33 = select (apply, j.j33, last.j33);

        const M converged = both (both (absolute (d1) <= stepTolerance, absolute (d2) <= stepTolerance),
                                  absolute (d3) <= stepTolerance);
        met = met | both (apply, converged);
        active = butNot (apply, converged);
        if (iteration == maxIterations - 1)
            active = butNot (active, stepAhead);
    }

    return met;
}

/** The starting point of a node solve: one chord step from the previous
    solution v', with the Jacobian of the previous solve's last step. The
    residuals at v' need no exponential: the previous solve ended where its
    own equations held, and they differ from this sub-sample's only in the
    drive and the previous values, so
        F1 (v') = drive'B - (vB' - vB'') - driveB,
        F2 (v') = drive'C - (vC' - vC'') - driveC,
        F3 (v') = vH' - vH''
    (primes: one and two sub-samples back). Where the circuit is nearly
    linear this is the solution already, elsewhere close to it; it saves about
    one Newton step per solve. Newton's method then runs from there to the
    same stop rule. A lane without a usable prediction (after a reset, after a
    solve that did not meet its stop rule, or if the step is not finite)
    starts from v'. Returns the lanes that start from the prediction. */
template <typename V, typename M>
inline M predictStart (const NodeJacobian<V>& j, V f1, V f2, V f3, M ready, V& vB, V& vC, V& vH) noexcept
{
    // In silence nothing changes from one sub-sample to the next and the
    // previous solution is already within the tolerance: the chord step
    // would move it by far less, so it is left out (a cheap test for a
    // division saved).
    const M worthIt = (absolute (f1) > predictionFloor) | (absolute (f2) > predictionFloor) | (absolute (f3) > predictionFloor);
    const M wanted = both (ready, worthIt);
    if (! anyLane (wanted))
        return wanted;

    V d1, d2, d3;
    cramer (j, f1, f2, f3, d1, d2, d3);
    const M use = both (wanted, finiteLanes (d1 + d2 + d3));
    stepLanes (use, d1, d2, d3, vB, vC, vH);
    return use;
}

/** The node solve with the result of the solve from the previous solution
    v0. The predicted start is close to the first iterate from v0 (the
    Jacobians differ only by the previous solve's last step, within the
    tolerance), so from there the same iterates follow one step earlier, and
    a solve that meets the stop rule within 31 steps ends where the solve
    from v0 ends within 32. Where the solve from v0 would stop at its bound
    its value depends on the start; so a lane that has not met the stop rule
    within 31 steps of the prediction solves again from v0. Returns the lanes
    that met the stop rule; `atBound` receives those stopped by the bound. */
template <typename V, typename M>
inline M solveNodesFromPrediction (const BossTransistorRectifier::Products& k, V& vB, V& vC, V& vH, V vB0, V vC0, V vH0, V driveB, V driveC, M lanes, M predicted, int* iterations, NodeJacobian<V>& last, M& atBound) noexcept
{
    M active = lanes;
    M met = solveNodes (k, vB, vC, vH, vB0, vC0, vH0, driveB, driveC, active, predicted, iterations, last);
    atBound = butNot (active, predicted);

    const M again = butNot (predicted, met);
    if (anyLane (again))
    {
        vB = select (again, vB0, vB);
        vC = select (again, vC0, vC);
        vH = select (again, vH0, vH);
        int more[2] = {0, 0};
        active = again;
        met = met | solveNodes (k, vB, vC, vH, vB0, vC0, vH0, driveB, driveC, active, butNot (again, again), more, last);
        atBound = atBound | active;
        addIterations (again, iterations, more);
    }

    return met;
}

inline Double2 onBothLanes (double x) noexcept
{
    return Double2{x, x};
}
inline Double2 onBothLanes (Double2 x) noexcept
{
    return x;
}

inline Mask2 onBothLanes (bool m) noexcept
{
    return Mask2{m ? -1 : 0, m ? -1 : 0};
}
inline Mask2 onBothLanes (Mask2 m) noexcept
{
    return m;
}

/** Keeps what a node solve leaves for the next one's start: the Jacobian of
    its last step, its drives and the change of its solution, usable only in
    the lanes where it met the stop rule (elsewhere its equations do not hold
    at its result). A mono solve stands for both channels. */
template <typename V, typename M>
inline void keepPrediction (BossTransistorRectifier::Prediction& p, const NodeJacobian<V>& j, V driveB, V driveC, V stepB, V stepC, V stepH, M met) noexcept
{
    p.j11 = onBothLanes (j.j11);
    p.j13 = onBothLanes (j.j13);
    p.j22 = onBothLanes (j.j22);
    p.j23 = onBothLanes (j.j23);
    p.j31 = onBothLanes (j.j31);
    p.j32 = onBothLanes (j.j32);
    p.j33 = onBothLanes (j.j33);
    p.driveB = onBothLanes (driveB);
    p.driveC = onBothLanes (driveC);
    p.stepB = onBothLanes (stepB);
    p.stepC = onBothLanes (stepC);
    p.stepH = onBothLanes (stepH);
    p.ready = onBothLanes (met);
}

inline double cubeRootLaw (bool active, double x) noexcept
{
    return active ? std::pow (x, cubeRootExponent) : 0.0;
}

inline Double2 cubeRootLaw (Mask2 active, Double2 x) noexcept
{
    return Double2{active[0] != 0 ? std::pow (x[0], cubeRootExponent) : 0.0,
                   active[1] != 0 ? std::pow (x[1], cubeRootExponent) : 0.0};
}

/** Newton's method on g(i) - i with g(i) = (Ij E(vH - Rs i))^p, from the
    previous control current. A lane stops when its step is within the
    tolerance, after 32 iterations, or when the new value is not finite (an
    overflowing exponential): it then keeps its last finite value. On return
    `active` holds the lanes stopped by the bound. */
template <typename V, typename M>
inline V solveControl (double rs, V vH, V i, M& active, int* iterations) noexcept
{
    const double exponentTimesRs = cubeRootExponent * rs;

    for (int iteration = 1; iteration <= maxIterations && anyLane (active); ++iteration)
    {
        countIteration (active, iterations, iteration);

        const V e = BossTransistorRectifier::fastExp (vH - rs * i);
        const V g = cubeRootLaw (active, e * junctionConstant);
        const V d = (g - i) / (exponentTimesRs * g * -40.0 + -1.0);
        const V next = i - d;

        const M apply = both (active, finiteLanes (next));
        i = select (apply, next, i);
        active = butNot (apply, absolute (d) <= stepTolerance);
    }

    return i;
}
} // namespace

BossTransistorRectifier::CircuitState BossTransistorRectifier::initialState() noexcept
{
    const ChannelState channel{6.810131639502825, 2.1971681542248795, -0.00013831935706420844, 0.00013886081889551166, 8.999999989945133};
    return {channel, channel, 9.486270598577127e-06, 9.486270598577127e-06};
}

BossTransistorRectifier::BossTransistorRectifier()
    : state (initialState())
    , snapshot (initialState())
{
    // Usable at the default rate even before the owner sets its own.
    sustainLength = glideLength (sampleRate);
    updateRateProducts();
    calcRelease();
    reset();
}

float BossTransistorRectifier::taper (float v) noexcept
{
    return knobTaper (v);
}

void BossTransistorRectifier::setSampleRate (float rate)
{
    sampleRate = rate;
    sustainLength = glideLength (rate);

    transistorB.setSampleRate (rate);
    transistorC.setSampleRate (rate);
    transistorB.setTable ("TransistorB", false);
    transistorB.setOversampling (0);
    transistorC.setTable ("TransistorC", false);
    transistorC.setOversampling (0);
    transistorB.calc();
    transistorB.fillTableData();
    transistorC.calc();
    transistorC.fillTableData();

    updateRateProducts();
}

void BossTransistorRectifier::updateRateProducts() noexcept
{
    const double period = 1.0 / (double) sampleRate;
    stepOverCouplingC = period / couplingCapacitance;
    stepOverHoldC = period / holdCapacitance;

    const double kB = stepOverCouplingC;
    const double kH = stepOverHoldC;
    products.kBGb = baseConductance * kB;
    products.kBId = diodeSat * kB;
    products.kBIsF = isForward * kB;
    products.kBIsR = isReverse * kB;
    products.kB40Id = (40.0 * diodeSat) * kB;
    products.kB40IsF = isForward40 * kB;
    products.kB40IsR = isReverse40 * kB;
    products.kHIs = isSat * kH;
    products.kHIsR = isReverse * kH;
    products.kH40Is = isSat40 * kH;
    products.kH40IsR = isReverse40 * kH;
    products.releaseTerm = releaseConductance * kH;
}

void BossTransistorRectifier::resetBuffer()
{
    state = snapshot;
    prediction = Prediction{};
    transistorB.resetBuffer();
    transistorC.resetBuffer();
}

void BossTransistorRectifier::resetCoeffs()
{
    sustainTarget = 1.0f;
    sustainCurrent = 1.0f;
    sustainStep = 0.0f;
    sustainCounter = 0;
    transistorB.resetCoeffs();
    transistorC.resetCoeffs();
}

void BossTransistorRectifier::setComp (float value) noexcept
{
    sustainTaper = taper (value);
}

void BossTransistorRectifier::calcRelease() noexcept
{
    const float denominator = release * 150000.0f + 10000.0f;
    releaseConductance = 1.0 / (double) denominator;
    products.releaseTerm = releaseConductance * stepOverHoldC;
}

void BossTransistorRectifier::calcSustain() noexcept
{
    sustainTarget = (1.0f - sustainTaper) * 1e6f + 27000.0f;
    sustainCounter = 0;
    sustainStep = (sustainTarget - sustainCurrent) / (float) sustainLength;
}

void BossTransistorRectifier::calc()
{
    calcRelease();
    sustainTarget = (1.0f - sustainTaper) * 1e6f + 27000.0f;
    sustainStep = (sustainTarget - sustainCurrent) / (float) sustainLength;
    sustainCounter = sustainLength;
    sustainCurrent = sustainTarget;
}

void BossTransistorRectifier::forceCalcParams() noexcept
{
    calcRelease();
    sustainTarget = (1.0f - sustainTaper) * 1e6f + 27000.0f;
    sustainCurrent = sustainTarget;
    sustainCounter = sustainLength;
    sustainStep = 0.0f;
}

void BossTransistorRectifier::advanceSustainGlide() noexcept
{
    if (sustainCounter < sustainLength)
    {
        ++sustainCounter;
        sustainCurrent += sustainStep;
        if (sustainCounter >= sustainLength)
            sustainCurrent = sustainTarget;
    }
}

void BossTransistorRectifier::processRectifier (double& v, double& out) noexcept
{
    advanceSustainGlide();

    double b = v + inputOffset;
    double c = v + inputOffset;
    transistorB.process (b);
    transistorC.process (c);
    out = c;
    processEnvelope (b, c);
    v = b;
}

void BossTransistorRectifier::processRectifier (double& vLeft, double& vRight, double& outLeft, double& outRight) noexcept
{
    advanceSustainGlide();

    double bLeft = vLeft + inputOffset;
    double bRight = vRight + inputOffset;
    double cLeft = bLeft;
    double cRight = bRight;
    transistorB.process (bLeft, bRight);
    transistorC.process (cLeft, cRight);
    outLeft = cLeft;
    outRight = cRight;
    processEnvelope (bLeft, bRight, cLeft, cRight);
    vLeft = bLeft;
    vRight = bRight;
}

void BossTransistorRectifier::processEnvelope (double& b, double& c) noexcept
{
    ChannelState& s = state.left;
    Prediction& p = prediction;
    const double driveB = b - s.bPrevious;
    const double driveC = c - s.cPrevious;

    double vB = s.nodeB, vC = s.nodeC, vH = s.holdVoltage;
    NodeJacobian<double> j{p.j11[0], p.j13[0], p.j22[0], p.j23[0], p.j31[0], p.j32[0], p.j33[0]};
    bool predicted = false;
    if (predictedStart)
        predicted = predictStart (j, p.driveB[0] - p.stepB[0] - driveB, p.driveC[0] - p.stepC[0] - driveC, p.stepH[0], p.ready[0] != 0, vB, vC, vH);

    int iterations = 0;
    bool atBound = false;
    const bool met = solveNodesFromPrediction (products, vB, vC, vH, s.nodeB, s.nodeC, s.holdVoltage, driveB, driveC, true, predicted, &iterations, j, atBound);
    lastNodeIterations = iterations;
    if (anyLane (atBound))
        boundStops.node += countLanes (atBound);

    keepPrediction (p, j, driveB, driveC, vB - s.nodeB, vC - s.nodeC, vH - s.holdVoltage, met);
    s = {b, c, vB, vC, vH};

    iterations = 0;
    bool active = true;
    const double current = solveControl ((double) sustainCurrent, vH, state.controlCurrentLeft, active, &iterations);
    lastControlIterations = iterations;
    if (anyLane (active))
        boundStops.control += countLanes (active);
    state.right = state.left;
    state.controlCurrentLeft = current;
    state.controlCurrentRight = current;
    b = current;
}

void BossTransistorRectifier::processEnvelope (double& bLeft, double& bRight, double& cLeft, double& cRight) noexcept
{
    // The channels are independent: both node solves run side by side, each
    // lane stopping on its own rule, which gives exactly the left-then-right results.
    ChannelState& l = state.left;
    ChannelState& r = state.right;
    const Double2 vB0{l.nodeB, r.nodeB};
    const Double2 vC0{l.nodeC, r.nodeC};
    const Double2 vH0{l.holdVoltage, r.holdVoltage};
    const Double2 driveB{bLeft - l.bPrevious, bRight - r.bPrevious};
    const Double2 driveC{cLeft - l.cPrevious, cRight - r.cPrevious};
    Double2 vB = vB0, vC = vC0, vH = vH0;
    Prediction& p = prediction;
    NodeJacobian<Double2> j{p.j11, p.j13, p.j22, p.j23, p.j31, p.j32, p.j33};
    const Mask2 bothLanes = {-1, -1};
    Mask2 predicted = {0, 0};
    if (predictedStart)
        predicted = predictStart (j, p.driveB - p.stepB - driveB, p.driveC - p.stepC - driveC, p.stepH, p.ready, vB, vC, vH);

    int iterations[2] = {0, 0};
    Mask2 atBound;
    const Mask2 met = solveNodesFromPrediction (products, vB, vC, vH, vB0, vC0, vH0, driveB, driveC, bothLanes, predicted, iterations, j, atBound);
    lastNodeIterations = iterations[1];
    if (anyLane (atBound))
        boundStops.node += countLanes (atBound);
    keepPrediction (p, j, driveB, driveC, vB - vB0, vC - vC0, vH - vH0, met);
    l = {bLeft, cLeft, vB[0], vC[0], vH[0]};
    r = {bRight, cRight, vB[1], vC[1], vH[1]};

    const Double2 previous{state.controlCurrentLeft, state.controlCurrentRight};
    iterations[0] = iterations[1] = 0;
    Mask2 active = bothLanes;
    const Double2 current = solveControl ((double) sustainCurrent, vH, previous, active, iterations);
    lastControlIterations = iterations[1];
    if (anyLane (active))
        boundStops.control += countLanes (active);
    state.controlCurrentLeft = current[0];
    state.controlCurrentRight = current[1];
    bLeft = state.controlCurrentLeft;
    bRight = state.controlCurrentRight;
}
