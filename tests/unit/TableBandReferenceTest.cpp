#include "dsp/DODTABBDTableReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

// The two-input reader keeps a copy of the cells around the table's
// anti-diagonal, where the optical detector's lookups at (x, -x) land, and
// reads the corners from there. Every lookup must give, bit for bit, what the
// bilinear lookup written out on the full table gives: on the detector's
// line, just beside it, across the whole surface and off the grid.

namespace
{
/** The detector's reader, with its table geometry in view. */
struct Reader : public DODTABBDTableReader
{
    const NL1TableStorage& geometry() const { return storage; }
};

/** The lookup as written: locate each input on its axis (held at the end
    row or column off the grid, NaN to the first), then weigh the four
    corners read from the full table. */
double plainLookup (const Reader& reader, double a, double b)
{
    const float* t = reader.getActiveTable();
    const int n = reader.getNumPoints();
    const int last = n - 1;
    const double halfRange = reader.geometry().halfRange;
    const double scale = reader.geometry().scale;

    auto locate = [&] (double x, int& i0, int& i1, double& f)
    {
        const double u = (x + halfRange) * scale;
        if (u >= (double) last)
        {
            i0 = i1 = last;
            f = 0.0;
        }
        else if (u >= 0.0)
        {
            i0 = (int) u;
            i1 = i0 + 1;
            f = u - (double) i0;
        }
        else
        {
            i0 = i1 = 0;
            f = 0.0;
        }
    };

    int a0, a1, b0, b1;
    double fa, fb;
    locate (a, a0, a1, fa);
    locate (b, b0, b1, fb);
    return (double) t[a0 * n + b0] * (1.0 - fa) * (1.0 - fb) + (double) t[a1 * n + b0] * fa * (1.0 - fb)
           + (double) t[a0 * n + b1] * (1.0 - fa) * fb + (double) t[a1 * n + b1] * fa * fb;
}

double lookup (Reader& reader, double a, double b)
{
    reader.getOutput (a, b);
    return a;
}
} // namespace

TEST (TableBandReference, LookupsMatchTheFullTableBitForBit)
{
    for (float rate : {88200.0f, 192000.0f})
    {
        SCOPED_TRACE (rate);
        Reader reader;
        reader.setSampleRate (rate);
        reader.setTable ("TABBD", false);
        reader.setOversampling (0);
        reader.calc();
        reader.fillTableData();
        ASSERT_EQ (reader.getNumPoints(), 513);

        uint32_t seed = 5u;
        auto uniform = [&seed] (double lo, double hi)
        {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * ((double) (seed >> 8) / 16777216.0);
        };

        // The detector's line, densely, with grid points and their neighbours.
        for (int k = -20000; k <= 20000; ++k)
        {
            const double x = 10.0 * k / 20000.0;
            for (double y : {x, std::nextafter (x, 1e9), std::nextafter (x, -1e9)})
                ASSERT_EQ (lookup (reader, y, -y), plainLookup (reader, y, -y)) << y;
        }

        // Beside the line, across the surface, and off the grid.
        for (int k = 0; k < 200000; ++k)
        {
            const double x = uniform (-10.0, 10.0);
            const double near = -x + uniform (-0.2, 0.2);
            const double anywhere = uniform (-10.0, 10.0);
            ASSERT_EQ (lookup (reader, x, near), plainLookup (reader, x, near)) << x << ", " << near;
            ASSERT_EQ (lookup (reader, x, anywhere), plainLookup (reader, x, anywhere)) << x << ", " << anywhere;
        }

        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (double x : {nan, HUGE_VAL, -HUGE_VAL, 9.0, -9.0, 1e300})
        {
            ASSERT_EQ (lookup (reader, x, -x), plainLookup (reader, x, -x)) << x;
            ASSERT_EQ (lookup (reader, x, 0.3), plainLookup (reader, x, 0.3)) << x;
        }
    }
}

TEST (TableBandReference, ABindWithoutTheTableDropsTheBand)
{
    // Binding to a missing table installs zeros in place of the old contents:
    // nothing may still be read from the copy of the old table.
    Reader reader;
    reader.setSampleRate (88200.0f);
    reader.setTable ("TABBD", false);
    reader.setOversampling (0);
    reader.calc();
    reader.fillTableData();
    ASSERT_NE (lookup (reader, 0.7, -0.7), 0.0);

    reader.setTable ("NoSuchTable", false);
    EXPECT_EQ (lookup (reader, 0.7, -0.7), plainLookup (reader, 0.7, -0.7));
    EXPECT_EQ (lookup (reader, 0.7, -0.7), 0.0);
}
