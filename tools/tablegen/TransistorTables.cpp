#include "TransistorTables.h"

#include "TableImageWriter.h"

#include <algorithm>
#include <cmath>

namespace tablegen
{
TransistorOperatingPoint solveTransistorStage (const TransistorStage& s, double v, TransistorOperatingPoint start)
{
    // Unknowns: emitter voltage ve and collector voltage vc. With IS * R = k:
    //   ve     = k * ((e1 - 1) / alphaF - (e2 - 1))
    //   9 - vc = k * ((e1 - 1) - (e2 - 1) / alphaR)
    // where e1 = exp((v - ve) / vt) and e2 = exp((v - vc) / vt).
    const double k = s.saturationDrop;
    const double g = 1.0 / s.thermalVoltage;
    double ve = start.emitter;
    double vc = start.collector;

    for (int iteration = 0; iteration < 500; ++iteration)
    {
        const double e1 = std::exp (g * (v - ve));
        const double e2 = std::exp (g * (v - vc));
        const double f1 = ve - k * ((e1 - 1.0) / s.alphaF - (e2 - 1.0));
        const double f2 = (s.supply - vc) - k * ((e1 - 1.0) - (e2 - 1.0) / s.alphaR);

        const double j11 = 1.0 + k * g * e1 / s.alphaF;
        const double j12 = -k * g * e2;
        const double j21 = k * g * e1;
        const double j22 = -1.0 - k * g * e2 / s.alphaR;
        const double det = j11 * j22 - j12 * j21;

        double dve = (f1 * j22 - f2 * j12) / det;
        double dvc = (j11 * f2 - j21 * f1) / det;

        // Junction voltages may not jump by more than a few thermal voltages
        // per step, or the exponentials overshoot.
        const double limit = 4.0 * s.thermalVoltage;
        const double largest = std::max (std::abs (dve), std::abs (dvc));

        if (largest > limit)
        {
            dve *= limit / largest;
            dvc *= limit / largest;
        }

        ve -= dve;
        vc -= dvc;

        if (std::abs (dve) <= 1e-15 * (1.0 + std::abs (ve)) && std::abs (dvc) <= 1e-15 * (1.0 + std::abs (vc)))
            break;
    }

    return {ve, vc};
}

double forwardActiveEmitter (const TransistorStage& s, double v)
{
    // ve = k * ((exp ((v - ve) / vt) - 1) / alphaF + 1); the right side falls
    // as ve rises, so bisection on a bracketing interval always converges.
    const double k = s.saturationDrop;
    const double g = 1.0 / s.thermalVoltage;
    double lo = -1.0;
    double hi = std::max (v, 0.0) + 1.0;

    for (int i = 0; i < 400 && hi - lo > 0.0; ++i)
    {
        const double mid = 0.5 * (lo + hi);

        if (mid == lo || mid == hi)
            break;

        const double f = mid - k * ((std::exp (g * (v - mid)) - 1.0) / s.alphaF + 1.0);
        (f > 0.0 ? hi : lo) = mid;
    }

    return 0.5 * (lo + hi);
}

TransistorTables computeTransistorTables (const TransistorStage& stage)
{
    TransistorTables tables;
    tables.collector.resize (transistorPoints);
    tables.emitter.resize (transistorPoints);

    // Each point starts from the previous one's solution; at -9 V both
    // junctions are off and the stage sits at (0, supply).
    TransistorOperatingPoint point{0.0, stage.supply};

    for (int i = 0; i < transistorPoints; ++i)
    {
        const double v = gridInput (i, transistorPoints, -9.0, 9.0);
        point = solveTransistorStage (stage, v, point);
        tables.emitter[(size_t) i] = (float) point.emitter;
        tables.collector[(size_t) i] = (float) point.collector;
    }

    return tables;
}
} // namespace tablegen
