/*
 * Manages the two-dimensional reader's table as the one-dimensional reader does, and keeps a band
 * copy of the cells near the anti-diagonal, rebuilt after every bind and activation. bandSource
 * records which table the band matches. Lookups use the band only while bandSource equals the
 * active table, so clearing it first keeps an unbuilt band out of use.
 */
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
    const bool found = storage.bind (getTableLength(), keepCurrent, 4);
    // Binding may install other contents (a missing table's zeros) in the
    // buffer the band was copied from: copy it anew.
    buildBand();
    return found;
}

void NL1TableReaderB::fillTableData()
{
    storage.activate();
    buildBand();
}

void NL1TableReaderB::buildBand()
{
    const float* t = storage.table;
    const int n = storage.numPoints;
    const int last = storage.lastIndex;
    bandSource = nullptr;

    // The band needs a full n × n grid; with fewer than two points or too few values it stays
    // unused.
    if (t == nullptr || n < 2 || (long) n * n > (long) storage.tableLength)
        return;

    if (bandCapacity < n * bandWidth)
    {
        band = std::make_unique<float[]> ((size_t) (n * bandWidth));
        bandCapacity = n * bandWidth;
    }

    for (int row = 0; row < n; ++row)
        for (int d = 0; d < bandWidth; ++d)
        {
            // For example, with n 10, last 9 and row 2, d from 0 to 7 reads columns 4 to 11, and
            // columns 10 and 11 are stored as 0.
            const int column = last - row + d - bandReach;
            band[row * bandWidth + d] = column >= 0 && column < n ? t[row * n + column] : 0.0f;
        }

    bandSource = t;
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
