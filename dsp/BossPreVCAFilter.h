#pragma once

#include "SZBase2s.h"

/** The filter in front of the VCA's second input:
    H(s) = (1e6 + 15150 s) / (1.002e6 + 17180.3 s + 0.3 s^2), bilinear-transformed
    at the element's own rate. The VCA is driven by the difference between the
    signal and this filtered copy.

    It keeps a snapshot of its memories: resetBuffer() restores the snapshot
    (captured by writeBufferValues() at the end of the model's warm-up), so that
    the filter restarts settled instead of from zero. */
class BossPreVCAFilter : public SZBase2s
{
public:
    /** The memories of both channels, in the order left y1, y2, x1, x2, then
        the same for the right channel (1 the most recent). */
    struct Snapshot
    {
        double values[8];
    };

    BossPreVCAFilter() noexcept;

    void resetBuffer() override;
    void calc() override;

    void writeBufferValues() noexcept;

    const Snapshot& getSnapshot() const noexcept { return snapshot; }
    /** The live memories in the snapshot's layout. */
    Snapshot getMemories() const noexcept;

private:
    Snapshot snapshot;
};
