#pragma once

#include <vector>

namespace tablegen
{
/** Points per axis of the two-dimensional detector table (inputs -9..9 V). */
constexpr int tabbdPoints = 513;

/** LED current (A) of the detector's driver for the two drive voltages a
    and b (V), solved in double precision. */
double tabbdCurrent (double a, double b);

/** The tabbdPoints x tabbdPoints detector-current values (A), row-major:
    the row is chosen by the first input, the column by the second. */
std::vector<float> computeTabbdTable();
} // namespace tablegen
