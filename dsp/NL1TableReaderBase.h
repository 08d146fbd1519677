#pragma once

#include "ModuleBase.h"
#include "NL1TableStorage.h"

#include <juce_core/juce_core.h>

/** Binding, loading and the reload rule shared by the one- and two-dimensional
    table readers; the two differ only in the lookup and in the image's
    dimensions.

    Owners bind a reader with setTable(), then on every rate change call calc()
    and fillTableData(); the table is reloaded into the idle buffer only when
    the rate changes, and lookups switch to it in fillTableData(). */
class NL1TableReaderBase : public ModuleBase
{
public:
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

    void calc() override;
    void resetCoeffs() override;
    void resetBuffer() override {}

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
    /** `dimensions` is 1 (N values) or 2 (N * N values). */
    explicit NL1TableReaderBase (int dimensions) noexcept;

    /** The concrete readers' common load: checks the image and fills dest. */
    bool loadImage (const void* data, size_t size, const juce::String& name, float* dest);

    NL1TableStorage storage;

private:
    const int dimensions;

    JUCE_DECLARE_NON_COPYABLE (NL1TableReaderBase)
};
