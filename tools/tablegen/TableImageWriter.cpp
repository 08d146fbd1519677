/*
 * Builds table images in memory and writes them to disk. makeTableImage lays out a NUL-padded
 * 128-byte name, nine 4-byte header fields and then the values. Every field goes through putU32,
 * which writes the lowest byte first whatever the host's byte order.
 */
#include "TableImageWriter.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tablegen
{
namespace
{
void putU32 (std::vector<unsigned char>& out, uint32_t v)
{
    // Shifts of 0, 8, 16 and 24 give little-endian order: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back ((unsigned char) ((v >> (8 * i)) & 0xffu));
}

void putInt (std::vector<unsigned char>& out, int32_t v)
{
    uint32_t bits;
    // Copies the bit pattern unchanged, so -1 is written as ff ff ff ff.
    std::memcpy (&bits, &v, 4);
    putU32 (out, bits);
}

void putFloat (std::vector<unsigned char>& out, float v)
{
    static_assert (sizeof (float) == 4, "images hold 32-bit floats");
    uint32_t bits;
    std::memcpy (&bits, &v, 4);
    putU32 (out, bits);
}
} // namespace

double gridInput (int index, int numPoints, double minValue, double maxValue)
{
    // With 2049 points over -9..9, index 1024 gives -9 + 1024 * 18 / 2048 = 0, and the last index
    // gives maxValue.
    return minValue + (double) index * (maxValue - minValue) / (double) (numPoints - 1);
}

std::vector<unsigned char> makeTableImage (const std::string& tableName,
                                           int numPoints,
                                           float minValue,
                                           float maxValue,
                                           const std::vector<float>& values)
{
    const std::string imageName = tableName + "Output.dat";

    // The name must leave at least one NUL byte in the 128-byte field.
    if (imageName.size() >= 128)
        throw std::invalid_argument ("table name too long: " + tableName);

    std::vector<unsigned char> out;
    out.reserve (164 + 4 * values.size());
    out.insert (out.end(), imageName.begin(), imageName.end());
    out.resize (128, 0);

    putInt (out, 1);
    putFloat (out, 0.0f);
    putInt (out, numPoints);
    putInt (out, 1);
    putInt (out, (int32_t) values.size());
    putFloat (out, minValue);
    putFloat (out, maxValue);
    putFloat (out, 0.0f);
    putFloat (out, 0.0f);

    for (float v : values)
        putFloat (out, v);

    return out;
}

bool writeBytes (const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);

    if (file)
        file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());

    // Checked again after the write, so a failed open and a failed write both set error.
    if (! file)
    {
        error = "cannot write " + path;
        return false;
    }

    return true;
}
} // namespace tablegen
