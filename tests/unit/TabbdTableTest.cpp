/*
 * Checks the compiled-in TABBD detector table through DODTABBDTableReader as a 513 × 513 grid over
 * inputs from -9 to 9 on both axes. The fixture configures the reader in a fixed order and keeps a
 * pointer to the active table. Tests compare fixed reference values and the table's shape:
 * symmetry, monotonic growth, the exponential law below the bend and saturation above it. The last
 * test checks tablegen::tabbdCurrent, the double-precision solution the table is built from.
 */
#include "tools/tablegen/TabbdTable.h"
#include "dsp/DODTABBDTableReader.h"
#include "tools/tablegen/TableImageWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// 513 points over 18 units give a step of 18/512 = 0.03515625, the divisor in index().
constexpr int n = 513;

/** The compiled-in detector table, as the detector reads it. */
class TabbdTable : public testing::Test
{
protected:
    // Rate, table and oversampling are set before calc and fillTableData; only then is the active
    // table there to read.
    void SetUp() override
    {
        reader.setSampleRate (88200.0f);
        reader.setTable ("TABBD", false);
        reader.setOversampling (0);
        reader.calc();
        reader.fillTableData();
        ASSERT_NE (reader.getActiveTable(), nullptr);
        ASSERT_EQ (reader.getNumPoints(), n);
        values = reader.getActiveTable();
    }

    // Row-major: i picks the row for the first input, j the column for the second.
    float at (int i, int j) const { return values[(size_t) i * n + (size_t) j]; }

    static double input (int i) { return tablegen::gridInput (i, n, -9.0, 9.0); }
    // Inverse of input(): for 0.4922, (0.4922 + 9) / 0.03515625 ≈ 270.0, so index 270, whose input
    // is 0.4921875.
    static int index (double v) { return (int) std::lround ((v + 9.0) / 0.03515625); }

    /** The small-signal law of the two driver halves. */
    static double law (double a, double b) { return 9.10924388e-15 + 5.42e-14 * (std::exp (40.0 * a) + std::exp (40.0 * b)); }

    DODTABBDTableReader reader;
    const float* values = nullptr;
};
} // namespace

TEST_F (TabbdTable, EndsAndMiddleHoldTheReferenceValues)
{
    EXPECT_EQ (at (0, 0), 9.10924388e-15f);
    EXPECT_EQ (at (n - 1, n - 1), 0.00163378497f);
    EXPECT_EQ (at (n / 2, n / 2), 1.17509247e-13f);
    // A single fully driven half already reaches the top.
    EXPECT_EQ (at (n - 1, 0), 0.00163378497f);
    EXPECT_EQ (at (0, n - 1), 0.00163378497f);

    // Scans all 263,169 cells for the extremes.
    float lowest = at (0, 0), highest = at (0, 0);
    for (int k = 0; k < n * n; ++k)
    {
        lowest = std::min (lowest, values[k]);
        highest = std::max (highest, values[k]);
    }
    EXPECT_EQ (lowest, 9.10924388e-15f);
    EXPECT_EQ (highest, 0.00163378497f);

    // Both halves off: nothing but the leakage.
    for (int i = 0; input (i) <= -0.5; ++i)
        for (int j = 0; input (j) <= -0.5; ++j)
            ASSERT_EQ (at (i, j), 9.10924388e-15f) << input (i) << ", " << input (j);
}

TEST_F (TabbdTable, SymmetricAndNondecreasingInEachInput)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            ASSERT_EQ (at (i, j), at (j, i)) << i << ", " << j;
            if (j > 0)
            {
                // With the symmetry check above, nondecreasing along j also means nondecreasing
                // along i.
                ASSERT_GE (at (i, j), at (i, j - 1)) << i << ", " << j;
            }
            ASSERT_GT (at (i, j), 0.0f);
        }
}

TEST_F (TabbdTable, FollowsTheExponentialLawBelowTheBend)
{
    int checked = 0;
    double worst = 0.0;
    // Inputs up to 0.5 cover indices 0 to 270, so 271 × 271 = 73,441 cells before the skip below.
    for (int i = 0; input (i) <= 0.5; ++i)
        for (int j = 0; input (j) <= 0.5; ++j)
        {
            const double expected = law (input (i), input (j));
            // Near the top value of about 1.63e-3 the table saturates and leaves the law, so those
            // cells are skipped.
            if (expected >= 1.3e-3)
                continue;
            const double error = std::abs (at (i, j) / expected - 1.0);
            worst = std::max (worst, error);
            ASSERT_LE (error, 3.0e-6) << input (i) << ", " << input (j);
            ++checked;
        }
    EXPECT_GT (checked, 70000);
    // Reports the measured error in the test output without making it a condition.
    RecordProperty ("worstRelativeError", std::to_string (worst));
}

TEST_F (TabbdTable, ReferenceRowsThroughTheBendIntoSaturation)
{
    struct Row
    {
        double x;
        double againstOff;     // T(x, -9)
        double againstNegated; // T(x, -x); 0 where there is no reference
        double tolerance;      // relative
    };
    // Below the bend the law holds tightly; in the bend and in saturation
    // the reference is met within 1 %.
    const Row rows[] = {
        {-9.0, 9.10924388e-15, 0.00163378497, 1.0e-6},
        {-0.4922, 9.10924388e-15, 1.92384814e-05, 1.0e-6},
        {0.0, 6.33092415e-14, 1.17509247e-13, 1.0e-6},
        {0.2461, 1.02114983e-09, 1.02114983e-09, 1.0e-6},
        {0.4922, 1.92384814e-05, 1.92384814e-05, 1.0e-6},
        {0.5977, 0.00130700145, 0.00130700145, 0.01},
        {0.6328, 0.00163183943, 0.00163183943, 0.01},
        {0.7031, 0.00163366273, 0.0, 0.01},
        {0.9844, 0.00163378147, 0.00163378147, 0.01},
        {9.0, 0.00163378497, 0.00163378497, 0.01},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.x);
        const int i = index (row.x);
        // Ensures each reference x lies within 1e-4 of a grid point, so the rows are compared at
        // real cells.
        ASSERT_NEAR (input (i), row.x, 1.0e-4);
        EXPECT_NEAR (at (i, 0), row.againstOff, row.tolerance * row.againstOff);
        if (row.againstNegated > 0.0)
        {
            // The grid is symmetric about zero, so column n - 1 - i holds input -input(i).
            EXPECT_NEAR (at (i, n - 1 - i), row.againstNegated, row.tolerance * row.againstNegated);
        }
    }

    // Between grid points, as the detector reads it.
    double a = 2.0, b = -9.0;
    // getOutput replaces a with the result; input 2.0 falls between grid points (index ≈ 312.9),
    // so interpolation is exercised.
    reader.getOutput (a, b);
    EXPECT_NEAR (a, 0.00163378438, 0.01 * 0.00163378438);

    // Saturation is approached from below, never overshot.
    const float top = at (n - 1, n - 1);
    // Strictly increasing through the bend, but still below the top cell.
    EXPECT_LT (at (index (0.6328), 0), at (index (0.7031), 0));
    EXPECT_LT (at (index (0.7031), 0), at (index (0.9844), 0));
    EXPECT_LT (at (index (0.9844), 0), top);
}

TEST (TabbdCircuit, SaturatesSmoothlyFromTheCircuitSolution)
{
    // The solved circuit in double precision: one half driven, the other off.
    const double top = tablegen::tabbdCurrent (9.0, 9.0);
    // The double result, rounded to float, equals the table's top cell exactly.
    EXPECT_EQ ((float) top, 0.00163378497f);
    EXPECT_EQ ((float) tablegen::tabbdCurrent (9.0, -9.0), 0.00163378497f);

    double previous = 0.0;
    // Steps of 0.01 from -0.3: each result must rise strictly, stay below the top, and be the same
    // with the inputs swapped.
    for (double x = -0.3; x <= 9.0; x += 0.01)
    {
        const double t = tablegen::tabbdCurrent (x, -9.0);
        ASSERT_GT (t, previous) << x;
        ASSERT_LT (t, top) << x;
        ASSERT_DOUBLE_EQ (t, tablegen::tabbdCurrent (-9.0, x)) << x;
        previous = t;
    }
}
