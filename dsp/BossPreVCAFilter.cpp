#include "BossPreVCAFilter.h"

namespace
{
// Memories of the silent circuit at rest, so that a filter that was never
// warmed up still starts close to where a warm-up would leave it.
constexpr double restY1 = 4.379321e-05;
constexpr double restY2 = 4.79275355e-05;
constexpr double restX1 = 4.1385613e-05;
constexpr double restX2 = 4.74026703e-05;
} // namespace

BossPreVCAFilter::BossPreVCAFilter() noexcept
    : snapshot{{restY1, restY2, restX1, restX2, restY1, restY2, restX1, restX2}}
{
    resetBuffer();
    resetCoeffs();
}

void BossPreVCAFilter::resetBuffer()
{
    const double* v = snapshot.values;
    historyLeft.y1 = v[0];
    historyLeft.y2 = v[1];
    historyLeft.x1 = v[2];
    historyLeft.x2 = v[3];
    historyRight.y1 = v[4];
    historyRight.y2 = v[5];
    historyRight.x1 = v[6];
    historyRight.x2 = v[7];
}

void BossPreVCAFilter::calc()
{
    // Ascending powers of s; the denominator goes first.
    const double denominator[3] = {1.002e6, 17180.3, 0.3};
    const double numerator[3] = {1e6, 15150.0, 0.0};
    setCoeffs (denominator, numerator);
}

BossPreVCAFilter::Snapshot BossPreVCAFilter::getMemories() const noexcept
{
    return {{historyLeft.y1, historyLeft.y2, historyLeft.x1, historyLeft.x2, historyRight.y1, historyRight.y2, historyRight.x1, historyRight.x2}};
}

void BossPreVCAFilter::writeBufferValues() noexcept
{
    snapshot = getMemories();
}
