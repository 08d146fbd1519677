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
    /** a := T(a, b); b is left unchanged. */
    virtual void getOutput (double& a, double& b);
    /** a1 := T(a1, b1), then a2 := T(a2, b2). */
    virtual void getOutput (double& a1, double& a2, double& b1, double& b2);

    /** The bilinear lookup behind both getOutput forms. */
    void processTable (double& a, double& b) noexcept;

    const float* getActiveTable() const noexcept { return storage.table; }
    bool isTableFound() const noexcept { return storage.tableFound; }
    bool isTableLoaded() const noexcept { return storage.tableLoaded; }
    float getLoadedRate() const noexcept { return storage.loadedRate; }
    int getNumPoints() const noexcept { return storage.numPoints; }
    float getMinValue() const noexcept { return storage.minValue; }
    float getMaxValue() const noexcept { return storage.maxValue; }
    const juce::String& getTableName() const noexcept { return storage.tableName; }

protected:
    bool loadImage (const void* data, size_t size, const juce::String& name, float* dest);

    NL1TableStorage storage;

private:
    JUCE_DECLARE_NON_COPYABLE (NL1TableReaderB)
};
