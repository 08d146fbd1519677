#include "OS2FullRectifier.h"

#include <cmath>

OS2FullRectifier::OS2FullRectifier() noexcept
{
    setSampleRate (sampleRate);
    resetBuffer();
    resetCoeffs();
}

void OS2FullRectifier::setSampleRate (float rate)
{
    sampleRate = rate;
    stepOverC = (1.0 / (double) rate) / 5e-6;
}

void OS2FullRectifier::resetBuffer()
{
    for (int c = 0; c < 2; ++c)
    {
        capVoltage[c] = 2.4e-7;
        diodeVoltage[c] = 1e-7;
        lastIterations[c] = 0;
    }
}

void OS2FullRectifier::resetCoeffs()
{
    releaseConductance = 6.644518272425249e-06; // 1 / 150500
}

void OS2FullRectifier::calcRelease() noexcept
{
    releaseConductance = 1.0 / ((double) release * 280000.0 + 20000.0);
}

double OS2FullRectifier::resistanceForVoltage (double va) noexcept
{
    // kk is continuous at va = 0: the constant is the formula's value there.
    const double t = va + (-1.3719999);
    const double kk = t < -1.3719999 ? 7.288629744195418e-08 : t * (1.0 / 1.372) + 1.0;
    return 324.0 / (kk * kk);
}

namespace
{
constexpr double gs = 0.0006666666666666666;      // series conductance, 1 / 1500 ohm
constexpr double is = -2.6e-6;                    // minus the diode saturation current
constexpr double isOverVt = 6.500000000000001e-5; // saturation current x 25 / V
constexpr double j11 = -gs;

/** Largest |h| for which expNear (h) matches exp (h) to the rounding of a
    double. */
constexpr double nearLimit = 0.0078125;

/** exp (h) for |h| <= nearLimit: the Taylor polynomial of degree 6, whose
    remainder (below 4e-19) is far under the rounding of a double. */
inline double expNear (double h) noexcept
{
    const double h2 = h * h;
    const double low = (1.0 + h) + h2 * (0.5 + h * (1.0 / 6.0));
    const double high = (1.0 / 24.0 + h * (1.0 / 120.0)) + h2 * (1.0 / 720.0);
    return low + (h2 * h2) * high;
}

/** The two diode exponentials of the current balance, summed. */
inline double diodeSum (double x, double vb) noexcept
{
    return std::exp ((x - vb) * 25.0) + std::exp ((-x - vb) * 25.0);
}

/** Constants of one sub-sample's solve. */
struct Jacobian
{
    double gr, k, j21, j22;
    double det0, det1;     // det = det0 + det1 e
    double numVb1, numVa1; // the parts of the numerators that scale e - 2
    double numVbVb;        // the dvb numerator's factor of vb (its va terms cancel)

    Jacobian (double releaseConductance, double stepOverC) noexcept
        : gr (releaseConductance)
        , k (stepOverC)
        , j21 (-1.0 - (releaseConductance + gs) * stepOverC)
        , j22 (stepOverC * gs)
        , det0 (j11 * j22 - gs * j21)
        , det1 (-isOverVt * j21)
        , numVb1 (-j21 * is)
        , numVa1 (j22 * is)
        , numVbVb (gs * (1.0 + releaseConductance * stepOverC))
    {
    }
};

/** One channel's Newton solve of the diode node (vb) and the hold capacitor
    (va) for one sub-sample, with e the sum of the two diode exponentials:

        f1 = (e - 2) is + (vb - va) gs              (current balance at the diode node)
        f2 = ((vb - va) gs - gr va) k + vaPrev - va  (backward-Euler step of the capacitor)
        J = [-gs, e isOverVt + gs; j21, j22],  (dva, dvb) = J^-1 (f1, f2) by Cramer's rule.

    The step is written so that e, which changes at every step, enters the
    determinant and both numerators last, through one product and one sum
    each: the parts that depend only on va and vb are ready earlier. In the
    numerator of dvb the va terms cancel exactly, leaving
    gs (1 + gr k) vb - gs vaPrev - j21 is (e - 2), so that vb's own chain
    from step to step is short too. A step from vb to vb - dvb scales both
    exponentials by exp (25 dvb); Newton's steps shrink fast, so that factor
    is mostly a short polynomial, otherwise one library exponential instead
    of two. Only a step so large that the factor alone could overflow
    recomputes both exponentials. */
struct Solve
{
    double x, va, vb, vaPrev;
    double e;        // the diode exponentials at the current vb
    double prevTerm; // the dvb numerator's constant part
    int iterations = 0;

    Solve (double input, double capacitor, double diode) noexcept
        : x (input)
        , va (capacitor)
        , vb (diode)
        , vaPrev (capacitor)
        , e (diodeSum (input, diode))
        , prevTerm (-gs * capacitor)
    {
    }

    /** The Newton step from the current iterate (computes only). */
    void candidate (const Jacobian& j, double& dva, double& dvb) const noexcept
    {
        const double g1 = (vb - va) * gs;
        const double f2 = (g1 - j.gr * va) * j.k + (vaPrev - va);
        const double numVa0 = j.j22 * g1 - (gs + 2.0 * isOverVt) * f2;
        const double numVa1 = j.numVa1 - isOverVt * f2;

        const double w = e - 2.0;
        const double det = j.det0 + j.det1 * e;
        dva = (numVa0 + numVa1 * w) / det;
        dvb = ((j.numVbVb * vb + prevTerm) + j.numVb1 * w) / det;
    }

    /** One Newton step; true when the solve is finished: the step met the stop
        rule, or it was not finite (overflowing exponential, input not a
        number), in which case the last finite iterate is kept. */
    bool step (const Jacobian& j) noexcept
    {
        ++iterations;
        double dva, dvb;
        candidate (j, dva, dvb);

        const double nextVa = va - dva;
        const double nextVb = vb - dvb;
        if (! (std::isfinite (nextVa) && std::isfinite (nextVb)))
            return true;

        va = nextVa;
        vb = nextVb;

        if (! (std::abs (dva) > 1e-12 || std::abs (dvb) > 1e-12))
            return true;

        const double h = dvb * 25.0;
        if (std::abs (h) <= nearLimit)
            e *= expNear (h);
        else if (std::abs (h) <= 64.0)
            e *= std::exp (h);
        else
            e = diodeSum (x, vb);
        return false;
    }
};
} // namespace

void OS2FullRectifier::processRectifier (double& x) noexcept
{
    const Jacobian j (releaseConductance, stepOverC);
    Solve s (x, capVoltage[0], diodeVoltage[0]);
    while (! s.step (j) && s.iterations < maxIterations)
    {
    }

    lastIterations[0] = s.iterations;
    capVoltage[0] = s.va;
    diodeVoltage[0] = s.vb;
    x = resistanceForVoltage (s.va);
}

void OS2FullRectifier::processRectifier (double& left, double& right) noexcept
{
    // The channels are independent; solving them in lock-step lets their
    // dependency chains overlap. Each stops on its own.
    const Jacobian j (releaseConductance, stepOverC);
    Solve l (left, capVoltage[0], diodeVoltage[0]);
    Solve r (right, capVoltage[1], diodeVoltage[1]);

    bool doneL = false, doneR = false;
    while (! (doneL || doneR))
    {
        doneL = l.step (j) || l.iterations >= maxIterations;
        doneR = r.step (j) || r.iterations >= maxIterations;
    }
    while (! doneL)
        doneL = l.step (j) || l.iterations >= maxIterations;
    while (! doneR)
        doneR = r.step (j) || r.iterations >= maxIterations;

    lastIterations[0] = l.iterations;
    lastIterations[1] = r.iterations;
    capVoltage[0] = l.va;
    diodeVoltage[0] = l.vb;
    capVoltage[1] = r.va;
    diodeVoltage[1] = r.vb;
    left = resistanceForVoltage (l.va);
    right = resistanceForVoltage (r.va);
}
