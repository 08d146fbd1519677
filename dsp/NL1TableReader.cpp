/*
 * Binds, loads and activates the one-dimensional reader's table through the shared storage. The
 * base serves no table, so a concrete reader overrides readTableFile and getTableLength to supply
 * one.
 */
#include "NL1TableReader.h"

NL1TableReader::NL1TableReader()
{
    reset();
}

NL1TableReader::~NL1TableReader()
{
    storage.table = nullptr;
}

bool NL1TableReader::setTable (juce::String name, bool keepCurrent)
{
    storage.tableName = name;
    return storage.bind (getTableLength(), keepCurrent, 2);
}

void NL1TableReader::fillTableData()
{
    storage.activate();
}

void NL1TableReader::setOversampling (int exponent)
{
    storage.oversampling = exponent;
}

bool NL1TableReader::readTableFile (juce::String, float*)
{
    return false;
}

int NL1TableReader::getTableLength()
{
    return 0;
}

void NL1TableReader::calc()
{
    const float rate = storage.reloadRate (sampleRate);

    // Nothing is reloaded while the rate the storage derives is unchanged. resetCoeffs clears only
    // the loaded flag, not loadedRate, so it alone does not force a reload.
    if (rate == storage.loadedRate)
        return;

    storage.tableLoaded = readTableFile (storage.tableName, storage.loadTarget());
    storage.loadedRate = rate;
}

void NL1TableReader::resetCoeffs()
{
    storage.tableLoaded = false;
}

bool NL1TableReader::loadImage (const void* data, size_t size, const juce::String& name, float* dest)
{
    return storage.loadImage (data, size, name, dest, 1);
}
