#pragma once

#include "NL1TableReaderBase.h"

/** Two-dimensional nonlinear transfer surface read from a compiled-in table
    image, with bilinear interpolation. The first input picks the row, the
    second the column; an input off the grid holds that axis at its end row
    or column while the other axis still interpolates.

    Same storage, loading and reload rule as NL1TableReader; the sample-level
    process() calls do nothing, lookups go through getOutput(). */
class NL1TableReaderB : public NL1TableReaderBase
{
public:
    NL1TableReaderB();

    void process (double&) override {}
    void process (double&, double&) override {}

    // Defined here, like the lookup, so that owners holding a concrete reader
    // inline it into their per-sample loop instead of calling through the vtable.
    /** a := T(a, b); b is left unchanged. */
    virtual void getOutput (double& a, double& b) { processTable (a, b); }
    /** a1 := T(a1, b1), then a2 := T(a2, b2). */
    virtual void getOutput (double& a1, double& a2, double& b1, double& b2)
    {
        processTable (a1, b1);
        processTable (a2, b2);
    }

    /** The bilinear lookup behind both getOutput forms. */
    __attribute__ ((always_inline)) void processTable (double& a, double& b) noexcept
    {
        const float* t = storage.table;

        if (t == nullptr)
        {
            a = 0.0;
            return;
        }

        const double halfRange = storage.halfRange;
        const double scale = storage.scale;
        const int last = storage.lastIndex;
        const int n = storage.numPoints;

        const auto pa = locate (a, halfRange, scale, last);
        const auto pb = locate (b, halfRange, scale, last);
        const double fa = pa.f;
        const double fb = pb.f;

        a = (double) t[pa.i0 * n + pb.i0] * (1.0 - fa) * (1.0 - fb)
            + (double) t[pa.i1 * n + pb.i0] * fa * (1.0 - fb)
            + (double) t[pa.i0 * n + pb.i1] * (1.0 - fa) * fb
            + (double) t[pa.i1 * n + pb.i1] * fa * fb;
    }

protected:
    /** Grid cell and weight of one input; off the grid the axis is held at
        its end with no interpolation. NaN falls through to the first row or
        column. */
    struct AxisPosition
    {
        int i0;
        int i1;
        double f;
    };

    __attribute__ ((always_inline)) static AxisPosition locate (double x, double halfRange, double scale, int last) noexcept
    {
        const double u = (x + halfRange) * scale;

        if (u >= (double) last)
            return {last, last, 0.0};

        if (u >= 0.0)
        {
            const int i = (int) u;
            return {i, i + 1, u - (double) i};
        }

        return {0, 0, 0.0};
    }

private:
    JUCE_DECLARE_NON_COPYABLE (NL1TableReaderB)
};
