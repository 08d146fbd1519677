#include "dsp/BossPreVCAFilter.h"
#include "dsp/BossVCA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool bitEqual (const BossPreVCAFilter::Snapshot& a, const BossPreVCAFilter::Snapshot& b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}
} // namespace

TEST (BossVCA, TableHoldsTanhOverItsRange)
{
    BossVCA vca;
    const double* t = vca.getTable();
    ASSERT_NE (t, nullptr);

    EXPECT_EQ (t[0], std::tanh (-32.0));
    EXPECT_EQ (t[32768], 0.0);
    EXPECT_EQ (t[65536], 1.0);
    for (int k : { 1, 1000, 31744, 32767, 32769, 33792, 40000, 65535 })
        EXPECT_EQ (t[k], std::tanh (-32.0 + k / 1024.0)) << "entry " << k;

    // Every instance reads the same values.
    BossVCA other;
    EXPECT_EQ (std::memcmp (t, other.getTable(), sizeof (double) * BossVCA::tableSize), 0);
}

TEST (BossVCA, ProcessInterpolatesAndClampsAtTheEnds)
{
    BossVCA vca;
    const double* t = vca.getTable();
    const double control = 3.0e-5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double difference; // unfiltered - filtered
        double expected;
    };
    const Case cases[] = {
        { 0.0, 0.0 },
        { 1.6, -(t[65536] * control) },
        { 2.0, -(t[65536] * control) },
        { 1e300, -(t[65536] * control) },
        { inf, -(t[65536] * control) },
        { -1.6, -(t[0] * control) },
        { -3.0, -(t[0] * control) },
        { -1e300, -(t[0] * control) },
        { -inf, -(t[0] * control) },
        { nan, -(t[0] * control) },
        // Half-way between entries 32768 and 32769: x = 32768.5.
        { 0.5 / 1024.0 / 20.0, -(0.5 * t[32768] + 0.5 * t[32769]) * control },
    };

    for (const auto& c : cases)
    {
        const double filtered = 0.25;
        EXPECT_EQ (vca.process (filtered, filtered + c.difference, control), c.expected) << "difference " << c.difference;
    }

    // The value follows tanh (20 x difference), negated, within the interpolation error.
    for (double d = -1.5; d <= 1.5; d += 0.01)
        EXPECT_NEAR (vca.process (0.0, d, 1.0), -std::tanh (20.0 * d), 1e-6) << "difference " << d;
}

TEST (BossPreVCAFilter, StartsFromItsRestMemoriesAndSilentUntilDesigned)
{
    BossPreVCAFilter filter;
    const BossPreVCAFilter::Snapshot rest { { 4.379321e-05, 4.79275355e-05, 4.1385613e-05, 4.74026703e-05,
                                              4.379321e-05, 4.79275355e-05, 4.1385613e-05, 4.74026703e-05 } };
    EXPECT_TRUE (bitEqual (filter.getMemories(), rest));
    EXPECT_TRUE (bitEqual (filter.getSnapshot(), rest));

    double x = 0.7;
    filter.process (x);
    EXPECT_EQ (x, 0.0);
}

TEST (BossPreVCAFilter, DesignAndSnapshotRoundTrip)
{
    BossPreVCAFilter filter;
    filter.setSampleRate (88200.0f);
    filter.calc();
    filter.resetBuffer();

    // DC gain of the prototype: 1e6 / 1.002e6.
    double left = 0.0, right = 0.0;
    for (int n = 0; n < 100000; ++n)
    {
        left = 1.0;
        right = -0.5;
        filter.process (left, right);
    }
    EXPECT_NEAR (left, 1e6 / 1.002e6, 1e-9);
    EXPECT_NEAR (right, -0.5e6 / 1.002e6, 1e-9);

    // Memories in the snapshot's order: y1, y2, x1, x2 per channel.
    double a = 0.1, b = 0.2;
    filter.process (a, b);
    double c = 0.3, d = 0.4;
    filter.process (c, d);
    filter.writeBufferValues();
    const auto saved = filter.getSnapshot();
    EXPECT_EQ (saved.values[0], c);
    EXPECT_EQ (saved.values[1], a);
    EXPECT_EQ (saved.values[2], 0.3);
    EXPECT_EQ (saved.values[3], 0.1);
    EXPECT_EQ (saved.values[4], d);
    EXPECT_EQ (saved.values[5], b);
    EXPECT_EQ (saved.values[6], 0.4);
    EXPECT_EQ (saved.values[7], 0.2);

    // Processing on and restoring gives back the same memories and the same output.
    double first = 0.9;
    filter.process (first);
    for (int n = 0; n < 100; ++n)
    {
        double s = std::sin (n * 0.1);
        filter.process (s);
    }
    filter.resetBuffer();
    EXPECT_TRUE (bitEqual (filter.getMemories(), saved));
    double again = 0.9;
    filter.process (again);
    EXPECT_EQ (again, first);
}
