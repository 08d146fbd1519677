/*
 * Binds, loads and activates tables over NL1TableStorage. setTable() binds the reader. calc()
 * loads the table into the idle buffer once per distinct reload rate, through the overridable
 * readTableFile(). fillTableData() then switches lookups to that buffer.
 */
#include "NL1TableReaderBase.h"

NL1TableReaderBase::NL1TableReaderBase (int numDimensions) noexcept
    : dimensions (numDimensions)
{
}

bool NL1TableReaderBase::setTable (juce::String name, bool keepCurrent)
{
    storage.tableName = name;
    // The stand-in for a missing table is two points per axis.
    return storage.bind (getTableLength(), keepCurrent, dimensions == 1 ? 2 : 4);
}

void NL1TableReaderBase::fillTableData()
{
    storage.activate();
}

void NL1TableReaderBase::setOversampling (int exponent)
{
    storage.oversampling = exponent;
}

bool NL1TableReaderBase::readTableFile (juce::String, float*)
{
    return false;
}

int NL1TableReaderBase::getTableLength()
{
    return 0;
}

void NL1TableReaderBase::calc()
{
    const float rate = storage.reloadRate (sampleRate);

    if (rate == storage.loadedRate)
        return;

    storage.tableLoaded = readTableFile (storage.tableName, storage.loadTarget());
    // The rate is recorded even when the load fails, so a missing file is not read again at this
    // rate.
    storage.loadedRate = rate;
}

void NL1TableReaderBase::resetCoeffs()
{
    // Drops a pending load, so fillTableData() keeps the current table; loadedRate stays, so
    // calc() at an unchanged rate does not reload.
    storage.tableLoaded = false;
}

bool NL1TableReaderBase::loadImage (const void* data, size_t size, const juce::String& name, float* dest)
{
    return storage.loadImage (data, size, name, dest, dimensions);
}
