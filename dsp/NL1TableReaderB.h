#pragma once

#include "ModuleBase.h"
#include "NL1TableStorage.h"

#include <juce_core/juce_core.h>

/** Two-dimensional nonlinear transfer surface read from a compiled-in table
    image, with bilinear interpolation. The first input picks the row, the
    second the column; an input off the grid holds that axis at its end row
    or column while the other axis still interpolates.

    Same storage, loading and reload rule as NL1TableReader; the sample-level
    process() calls do nothing, lookups go through getOutput(). */
class NL1TableReaderB : public ModuleBase
{
public:
    NL1TableReaderB();
    ~NL1TableReaderB() override;

    void process (double&) override {}
    void process (double&, double&) override {}
    void calc() override;
    void resetCoeffs() override;
    void resetBuffer() override {}

    virtual bool setTable (juce::String name, bool keepCurrent);
    virtual void fillTableData();
    virtual void setOversampling (int exponent);
    virtual bool readTableFile (juce::String name, float* dest);
    virtual int getTableLength();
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

        // The corners' distances from the anti-diagonal are d, d + (i1 - i0),
        // d + (j1 - j0) and their sum; when all lie in the band, read them there.
        const int d = pa.i0 + pb.i0 - last + bandReach;
        double c00, c10, c01, c11;
        if (t == bandSource && (unsigned int) d <= (unsigned int) (bandWidth - 3))
        {
            const float* row0 = band.get() + pa.i0 * bandWidth + d;
            const float* row1 = band.get() + pa.i1 * bandWidth + d + (pa.i1 - pa.i0);
            const int dj = pb.i1 - pb.i0;
            c00 = (double) row0[0];
            c10 = (double) row1[0];
            c01 = (double) row0[dj];
            c11 = (double) row1[dj];
        }
        else
        {
            c00 = (double) t[pa.i0 * n + pb.i0];
            c10 = (double) t[pa.i1 * n + pb.i0];
            c01 = (double) t[pa.i0 * n + pb.i1];
            c11 = (double) t[pa.i1 * n + pb.i1];
        }

        a = c00 * (1.0 - fa) * (1.0 - fb)
            + c10 * fa * (1.0 - fb)
            + c01 * (1.0 - fa) * fb
            + c11 * fa * fb;
    }

    const float* getActiveTable() const noexcept { return storage.table; }
    bool isTableFound() const noexcept { return storage.tableFound; }
    bool isTableLoaded() const noexcept { return storage.tableLoaded; }
    float getLoadedRate() const noexcept { return storage.loadedRate; }
    int getNumPoints() const noexcept { return storage.numPoints; }
    float getMinValue() const noexcept { return storage.minValue; }
    float getMaxValue() const noexcept { return storage.maxValue; }
    const juce::String& getTableName() const noexcept { return storage.tableName; }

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

    bool loadImage (const void* data, size_t size, const juce::String& name, float* dest);

    /** Copies the cells near the anti-diagonal of the active table into the band. */
    void buildBand();

    NL1TableStorage storage;

    /** The cells of the active table within bandReach of its anti-diagonal
        (row + column = last), bandWidth per row, contiguous. A detector that
        reads the surface at (x, -x) always lands there: its four corners then
        come from a few kilobytes instead of rows spread over the whole table.
        A lookup elsewhere, or one made before the band matches the active
        table, reads the table itself; both hold the same values. */
    static constexpr int bandReach = 3;
    static constexpr int bandWidth = 8;
    std::unique_ptr<float[]> band;
    int bandCapacity = 0;
    const float* bandSource = nullptr; // the table the band was copied from

private:
    JUCE_DECLARE_NON_COPYABLE (NL1TableReaderB)
};
