#include "dsp/OversamplingState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// The stereo frame filters both channels in one paired step. Each lane must
// give exactly what the filter step gives when written out plainly (nine
// inputs and outputs shifted by one every step), bit for bit, including when
// mono steps on the left lane alone come in between.

namespace
{
/** The filter step as written: the sums and products in the order of the
    folded numerator, then the shift of both histories. */
struct PlainFilter
{
    double x[9]{};
    double y[9]{};

    double process (double u)
    {
        const double* b = OversamplingState::oversamplingB;
        const double* a = OversamplingState::oversamplingA;
        double acc = b[0] * (u + x[8]) + b[1] * (x[1] + x[7]) + b[2] * (x[2] + x[6]) + b[3] * (x[3] + x[5]) + b[4] * x[4]
                     - a[1] * y[1] - a[2] * y[2] - a[3] * y[3] - a[4] * y[4] - a[5] * y[5] - a[6] * y[6] - a[7] * y[7]
                     - a[8] * y[8];
        acc = acc + 1e-20;
        for (int k = 8; k > 1; --k)
        {
            x[k] = x[k - 1];
            y[k] = y[k - 1];
        }
        x[1] = x[0] = u;
        y[0] = acc;
        y[1] = acc - 1e-20;
        return y[1];
    }
};

/** Deterministic input: loud and quiet noise, a zero every other step (as the
    interpolator sees it) and runs of exact silence that reach the flush. */
struct Input
{
    uint32_t state = 12345u;

    double next (long i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double noise = (double) state / 4294967296.0 - 0.5;
        switch ((i / 3000) % 4)
        {
            case 0:
                return 2.0 * noise;
            case 1:
                return i % 2 == 0 ? 4.0 * noise : 0.0;
            case 2:
                return 0.0;
            default:
                return 1e-30 * noise;
        }
    }
};
} // namespace

TEST (OversamplingReference, PairedLanesMatchThePlainStepBitForBit)
{
    // Lengths of mono runs (left lane alone) between paired runs; 0 means none.
    for (int monoRun : {0, 1, 3, 8, 13})
    {
        SCOPED_TRACE (testing::Message() << "mono runs of " << monoRun);
        OversamplingPair pair;
        PlainFilter left, right;
        Input input;
        int subnormals = 0;

        for (long i = 0; i < 24000; ++i)
        {
            const bool mono = monoRun > 0 && (i / 64) % 3 == 2 && i % 64 < monoRun;
            const double l = input.next (i), r = input.next (i + 7);
            if (mono)
            {
                const double out = pair.process (0, l);
                ASSERT_EQ (out, left.process (l)) << i;
            }
            else
            {
                pair.alignLanes();
                const auto out = pair.process (OversamplingPair::Double2{l, r});
                ASSERT_EQ (out[0], left.process (l)) << i;
                ASSERT_EQ (out[1], right.process (r)) << i;
            }
            ASSERT_EQ (pair.lastOutput (0), left.y[1]) << i;
            subnormals += std::fpclassify (pair.lastOutput (0)) == FP_SUBNORMAL ? 1 : 0;
        }
        // Tiny input and the tails of silence are flushed rather than carried
        // as subnormals.
        EXPECT_EQ (subnormals, 0);
    }
}
