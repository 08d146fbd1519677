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

double NL1TableReader::lookup (double x) const noexcept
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

void NL1TableReader::process (double& x)
{
    x = lookup (x);
}

void NL1TableReader::process (double& left, double& right)
{
    left = lookup (left);
    right = lookup (right);
}
