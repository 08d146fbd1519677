#pragma once

#include "NL1TableReaderBase.h"

/** One-dimensional nonlinear transfer curve read from a compiled-in table
    image, with linear interpolation between grid points and the end values
    held beyond the grid.

    Lookups are stateless, so mono and stereo calls agree per channel. */
class NL1TableReader : public NL1TableReaderBase
{
public:
    NL1TableReader();

    // Defined here so that owners holding a concrete reader inline the lookup
    // into their per-sample loop instead of calling through the vtable.
    void process (double& x) override { x = lookup (x); }
    void process (double& left, double& right) override
    {
        left = lookup (left);
        right = lookup (right);
    }

protected:
    double lookup (double x) const noexcept
    {
        const float* t = storage.table;

        if (t == nullptr)
            return 0.0;

        // The offset is half the range: every image is symmetric about 0.
        const double u = (x + (double) storage.halfRange) * (double) storage.scale;
        const int last = storage.lastIndex;

        // Compared before any conversion to int, so inputs far off the grid (and
        // NaN, which falls through to the first value) never overflow it.
        if (u >= (double) last)
            return (double) t[last];

        if (u >= 0.0)
        {
            const int i = (int) u;
            const double f = u - (double) i;
            return (1.0 - f) * (double) t[i] + f * (double) t[i + 1];
        }

        return (double) t[0];
    }

private:
    JUCE_DECLARE_NON_COPYABLE (NL1TableReader)
};
