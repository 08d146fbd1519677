#pragma once

#include "ModuleBase.h"
#include "NL1TableStorage.h"

#include <juce_core/juce_core.h>

/** One-dimensional nonlinear transfer curve read from a compiled-in table
    image, with linear interpolation between grid points and the end values
    held beyond the grid.

    Owners bind it with setTable(), then on every rate change call calc() and
    fillTableData(); the table is reloaded into the idle buffer only when the
    rate changes, and lookups switch to it in fillTableData(). Lookups are
    stateless, so mono and stereo calls agree per channel. */
class NL1TableReader : public ModuleBase
{
public:
    NL1TableReader();
    ~NL1TableReader() override;

    // Defined here so that owners holding a concrete reader inline the lookup
    // into their per-sample loop instead of calling through the vtable.
    void process (double& x) override { x = lookup (x); }
    void process (double& left, double& right) override
    {
        left = lookup (left);
        right = lookup (right);
    }
    void calc() override;
    void resetCoeffs() override;
    void resetBuffer() override {}

    /** Binds the reader to a table; true when the table exists. Without it
        (and unless keepCurrent) every lookup yields 0. */
    virtual bool setTable (juce::String name, bool keepCurrent);
    /** Activates a table loaded by calc(); nothing when none is pending. */
    virtual void fillTableData();
    virtual void setOversampling (int exponent);
    /** Loads the named table's values into dest and its geometry into the
        reader. The base serves no table. */
    virtual bool readTableFile (juce::String name, float* dest);
    /** Values in the table named by the last setTable(); the base serves none. */
    virtual int getTableLength();

    // Read-only views, for owners' diagnostics and tests.
    const float* getActiveTable() const noexcept { return storage.table; }
    bool isTableFound() const noexcept { return storage.tableFound; }
    bool isTableLoaded() const noexcept { return storage.tableLoaded; }
    float getLoadedRate() const noexcept { return storage.loadedRate; }
    int getNumPoints() const noexcept { return storage.numPoints; }
    float getMinValue() const noexcept { return storage.minValue; }
    float getMaxValue() const noexcept { return storage.maxValue; }
    const juce::String& getTableName() const noexcept { return storage.tableName; }

protected:
    /** The concrete readers' common load: checks the image and fills dest. */
    bool loadImage (const void* data, size_t size, const juce::String& name, float* dest);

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

    NL1TableStorage storage;

private:
    JUCE_DECLARE_NON_COPYABLE (NL1TableReader)
};
