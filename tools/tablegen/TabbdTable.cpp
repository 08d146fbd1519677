#include "TabbdTable.h"

#include "TableImageWriter.h"

#include <algorithm>
#include <cmath>

namespace tablegen
{
namespace
{
/*  The LED driver of the optical detector: two NPN transistors side by side,
    one per half of the full-wave drive. Each base is driven through its base
    resistance from one input voltage; the emitters are grounded; the two
    collectors share one node that the LED and its series resistor pull up to
    the supply. The table holds the LED current, i.e. the sum of the two
    collector currents.

    Each transistor follows the Ebers-Moll equations (both junctions, thermal
    voltage 1/40 V):
        Ib = Is/bF (exp(40 Vbe) - 1) + Is/bR (exp(40 Vbc) - 1)
        Ic = Is (exp(40 Vbe) - exp(40 Vbc)) - Is/bR (exp(40 Vbc) - 1)
    The reverse-injection terms give the off-state leakage 2 Is/bR of the
    pair; the base resistance times the base current lowers the drive by
    (rb/bF) Ic, which bends the exponential law very slightly long before the
    collector node runs out of headroom; the load resistor sets the
    saturation current, which is approached from below as the drive grows. */
constexpr double thermalFactor = 40.0;         // 1/Vt
constexpr double saturationCurrent = 5.42e-14; // Is (A)
constexpr double forwardGain = 300.0;          // bF
constexpr double reverseGain = 11.9;           // bR
constexpr double baseResistance = 1.0;         // rb (ohm)
constexpr double loadResistance = 4760.0;      // LED series resistor (ohm)
// Supply less the LED's forward voltage; trimmed so that the fully driven
// pair carries 1.6337850e-3 A.
constexpr double supplyVoltage = 7.7788340262;

constexpr double reverseFactor = 1.0 + 1.0 / reverseGain;

struct Transistor
{
    double input = 0.0;       // voltage in front of the base resistance
    double baseVoltage = 0.0; // internal base, kept as the next solve's start

    /** Collector current for a collector voltage vc, and its total derivative
        with respect to vc (the base voltage follows vc through the base-
        collector junction). */
    void solve (double vc, double& current, double& slope)
    {
        const double reverse = std::exp (-thermalFactor * vc);

        // The base-node balance f(vb) = (input - vb)/rb - Ib(vb) falls
        // strictly with vb: Newton's method, kept inside a sign bracket.
        double lo = std::min (std::min (input, vc), 0.0) - 1.0;
        double hi = input + 1.0e-9;
        double vb = std::clamp (baseVoltage, lo, hi);
        double e1 = 0.0, dfdvb = -1.0;

        for (int iteration = 0; iteration < 200; ++iteration)
        {
            e1 = std::exp (thermalFactor * vb);
            const double f = (input - vb) / baseResistance
                             - saturationCurrent / forwardGain * (e1 - 1.0)
                             - saturationCurrent / reverseGain * (e1 * reverse - 1.0);
            dfdvb = -1.0 / baseResistance
                    - thermalFactor * saturationCurrent * e1 * (1.0 / forwardGain + reverse / reverseGain);

            if (f > 0.0)
                lo = vb;
            else if (f < 0.0)
                hi = vb;
            else
                break;

            double next = vb - f / dfdvb;

            if (! (next > lo && next < hi))
                next = 0.5 * (lo + hi);

            const bool done = std::abs (next - vb) <= 1.0e-15 * (1.0 + std::abs (vb));
            vb = next;

            if (done || hi - lo <= 1.0e-15 * (1.0 + std::abs (vb)))
                break;
        }

        baseVoltage = vb;
        e1 = std::exp (thermalFactor * vb);

        // Ic = Is e1 (1 - (1 + 1/bR) exp(-40 vc)) + Is/bR, written so that
        // deep saturation (two huge, nearly equal terms) keeps its precision.
        const double headroom = -std::expm1 (std::log (reverseFactor) - thermalFactor * vc);
        current = saturationCurrent * e1 * headroom + saturationCurrent / reverseGain;

        const double dicdvb = thermalFactor * saturationCurrent * e1 * headroom;
        const double dicdvc = thermalFactor * saturationCurrent * e1 * reverseFactor * reverse;
        const double dfdvc = thermalFactor * saturationCurrent / reverseGain * e1 * reverse;
        slope = dicdvc + dicdvb * (-dfdvc / dfdvb);
    }
};

/** LED current of the pair for base-side inputs a and b (V). */
double ledCurrent (double a, double b)
{
    Transistor qa, qb;
    qa.input = a;
    qb.input = b;
    qa.baseVoltage = std::min (a, 0.8);
    qb.baseVoltage = std::min (b, 0.8);

    // Unknown: the LED current t; the collector node sits at Vs - RL t.
    // h(t) = Ic_a + Ic_b - t falls strictly with t.
    double lo = 0.0;
    double hi = (supplyVoltage + 1.0) / loadResistance;
    const double smallSignal = 2.0 * saturationCurrent / reverseGain
                               + saturationCurrent * (std::exp (std::min (thermalFactor * a, 50.0)) + std::exp (std::min (thermalFactor * b, 50.0)));
    double t = std::min (smallSignal, 0.999 * supplyVoltage / loadResistance);

    for (int iteration = 0; iteration < 400; ++iteration)
    {
        const double vc = supplyVoltage - loadResistance * t;
        double ia = 0.0, sa = 0.0, ib = 0.0, sb = 0.0;
        qa.solve (vc, ia, sa);
        qb.solve (vc, ib, sb);
        const double h = ia + ib - t;

        if (h > 0.0)
            lo = t;
        else if (h < 0.0)
            hi = t;
        else
            break;

        const double dhdt = -loadResistance * (sa + sb) - 1.0;
        double next = t - h / dhdt;

        if (! (next > lo && next < hi))
            next = 0.5 * (lo + hi);

        const bool done = std::abs (next - t) <= 1.0e-15 * t;
        t = next;

        if (done || hi - lo <= 1.0e-15 * t)
            break;
    }

    return t;
}
} // namespace

double tabbdCurrent (double a, double b)
{
    return ledCurrent (a, b);
}

std::vector<float> computeTabbdTable()
{
    const size_t n = (size_t) tabbdPoints;
    std::vector<float> values (n * n);

    // The circuit is symmetric in its two inputs; computing one triangle and
    // mirroring it makes the table exactly symmetric as well.
    for (int i = 0; i < tabbdPoints; ++i)
    {
        const double a = gridInput (i, tabbdPoints, -9.0, 9.0);

        for (int j = i; j < tabbdPoints; ++j)
        {
            const double b = gridInput (j, tabbdPoints, -9.0, 9.0);
            const float value = (float) ledCurrent (a, b);
            values[(size_t) i * n + (size_t) j] = value;
            values[(size_t) j * n + (size_t) i] = value;
        }
    }

    return values;
}
} // namespace tablegen
