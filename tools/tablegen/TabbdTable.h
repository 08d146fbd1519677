#pragma once

#include <vector>

namespace tablegen
{
/** Points per axis of the two-dimensional detector table (inputs -9..9 V). */
constexpr int tabbdPoints = 513;

/** The tabbdPoints x tabbdPoints detector-current values (A), row-major:
    the row is chosen by the first input, the column by the second. */
std::vector<float> computeTabbdTable();
} // namespace tablegen
