#pragma once

#include <string>
#include <vector>

namespace tablegen
{
/** Input belonging to grid point `index` of an axis of `numPoints` points
    spanning minValue..maxValue. */
double gridInput (int index, int numPoints, double minValue, double maxValue);

/** A table image: 164-byte little-endian header (NUL-padded 128-byte image
    name, 1, 0.0f, N, 1, count, min, max, 0.0f, 0.0f) followed by the values
    as little-endian 32-bit floats. The image name is tableName + "Output.dat". */
std::vector<unsigned char> makeTableImage (const std::string& tableName,
                                           int numPoints,
                                           float minValue,
                                           float maxValue,
                                           const std::vector<float>& values);

/** Writes bytes to path; false (with a message in error) on failure. */
bool writeBytes (const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);
} // namespace tablegen
