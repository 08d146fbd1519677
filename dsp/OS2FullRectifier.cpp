#include "OS2FullRectifier.h"

#include <algorithm>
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
    const double kk = t < -1.3719999 ? 7.288629744195418e-08 : t / 1.372 + 1.0;
    return 324.0 / (kk * kk);
}

namespace
{
/** One Newton step on the diode node (vb) and the capacitor (va); true when
    the solve is finished: the step met the stop rule, or it was not finite
    (overflowing exponential, input not a number), in which case the last
    finite iterate is kept. */
inline bool newtonStep (double x, double& va, double& vb, double vaPrev, double gr, double k) noexcept
{
    constexpr double gs = 0.0006666666666666666; // 1 / 1500 ohm

    const double e1 = std::exp ((x - vb) * 25.0);
    const double e2 = std::exp ((-x - vb) * 25.0);

    // Current balance at the diode node, and the capacitor's backward-Euler step.
    const double f1 = (e1 + e2 - 2.0) * (-2.6e-6) + (vb - va) * gs;
    const double f2 = ((vb - va) * gs - gr * va) * k + (vaPrev - va);

    const double j11 = -gs;
    const double j12 = (e1 + e2) * 6.500000000000001e-5 + gs;
    const double j21 = -1.0 - (gr + gs) * k;
    const double j22 = k * gs;

    const double det = j11 * j22 - j12 * j21;
    const double dva = (j22 * f1 - j12 * f2) / det;
    const double dvb = (j11 * f2 - j21 * f1) / det;

    const double nextVa = va - dva;
    const double nextVb = vb - dvb;
    if (!(std::isfinite (nextVa) && std::isfinite (nextVb)))
        return true;

    va = nextVa;
    vb = nextVb;
    return !(std::max (std::abs (dva), std::abs (dvb)) > 1e-12);
}
} // namespace

void OS2FullRectifier::processRectifier (double& x) noexcept
{
    double va = capVoltage[0];
    double vb = diodeVoltage[0];
    const double vaPrev = va;

    int iterations = 0;
    bool done = false;
    while (!done && iterations < maxIterations)
    {
        ++iterations;
        done = newtonStep (x, va, vb, vaPrev, releaseConductance, stepOverC);
    }

    lastIterations[0] = iterations;
    capVoltage[0] = va;
    diodeVoltage[0] = vb;
    x = resistanceForVoltage (va);
}

void OS2FullRectifier::processRectifier (double& left, double& right) noexcept
{
    // The channels are independent; solving them in lock-step lets the
    // processor overlap their exponentials. Each stops on its own.
    double vaL = capVoltage[0], vbL = diodeVoltage[0];
    double vaR = capVoltage[1], vbR = diodeVoltage[1];
    const double vaPrevL = vaL, vaPrevR = vaR;

    int iterationsL = 0, iterationsR = 0;
    bool doneL = false, doneR = false;
    while (!(doneL && doneR))
    {
        if (!doneL)
        {
            ++iterationsL;
            doneL = newtonStep (left, vaL, vbL, vaPrevL, releaseConductance, stepOverC) || iterationsL >= maxIterations;
        }
        if (!doneR)
        {
            ++iterationsR;
            doneR = newtonStep (right, vaR, vbR, vaPrevR, releaseConductance, stepOverC) || iterationsR >= maxIterations;
        }
    }

    lastIterations[0] = iterationsL;
    lastIterations[1] = iterationsR;
    capVoltage[0] = vaL;
    diodeVoltage[0] = vbL;
    capVoltage[1] = vaR;
    diodeVoltage[1] = vbR;
    left = resistanceForVoltage (vaL);
    right = resistanceForVoltage (vaR);
}
