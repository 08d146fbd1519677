#pragma once

#include <vector>

namespace tablegen
{
/** Points of the transistor-stage curves (inputs -9..9 V). */
constexpr int transistorPoints = 2049;

/** The detector's NPN stage: base driven by v, equal resistors from the
    emitter to ground and from the collector to the 9 V supply. */
struct TransistorStage
{
    double supply = 9.0; // V
    double thermalVoltage = 1.0 / 40.0;
    double alphaF = 300.0 / 301.0;
    double alphaR = 0.92393;          // fitted to the measured saturation region
    double saturationDrop = 5.42e-10; // each resistor times the saturation current, V
};

struct TransistorOperatingPoint
{
    double emitter;   // V
    double collector; // V
};

/** Solves the stage's Ebers-Moll equations (both junctions) at base voltage
    v, by Newton's method from `start`. */
TransistorOperatingPoint solveTransistorStage (const TransistorStage& stage, double v, TransistorOperatingPoint start);

/** Emitter voltage of the forward-active stage (collector junction off). */
double forwardActiveEmitter (const TransistorStage& stage, double v);

struct TransistorTables
{
    std::vector<float> collector; // "TransistorB"
    std::vector<float> emitter;   // "TransistorC"
};

/** Both curves on the transistorPoints grid, swept upwards from -9 V. */
TransistorTables computeTransistorTables (const TransistorStage& stage = {});
} // namespace tablegen
