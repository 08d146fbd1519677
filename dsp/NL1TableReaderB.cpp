#include "NL1TableReaderB.h"

NL1TableReaderB::NL1TableReaderB()
{
    reset();
}

NL1TableReaderB::~NL1TableReaderB()
{
    storage.table = nullptr;
}

bool NL1TableReaderB::setTable (juce::String name, bool keepCurrent)
{
    storage.tableName = name;
    return storage.bind (getTableLength(), keepCurrent, 4);
}

void NL1TableReaderB::fillTableData()
{
    storage.activate();
}

void NL1TableReaderB::setOversampling (int exponent)
{
    storage.oversampling = exponent;
}

bool NL1TableReaderB::readTableFile (juce::String, float*)
{
    return false;
}

int NL1TableReaderB::getTableLength()
{
    return 0;
}

void NL1TableReaderB::calc()
{
    const float rate = storage.reloadRate (sampleRate);

    if (rate == storage.loadedRate)
        return;

    storage.tableLoaded = readTableFile (storage.tableName, storage.loadTarget());
    storage.loadedRate = rate;
}

void NL1TableReaderB::resetCoeffs()
{
    storage.tableLoaded = false;
}

bool NL1TableReaderB::loadImage (const void* data, size_t size, const juce::String& name, float* dest)
{
    return storage.loadImage (data, size, name, dest, 2);
}
