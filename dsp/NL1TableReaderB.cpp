#include "NL1TableReaderB.h"

namespace
{
struct AxisPosition
{
    int i0;
    int i1;
    double f;
};

// Grid cell and weight of one input; off the grid the axis is held at its
// end with no interpolation. NaN falls through to the first row or column.
inline AxisPosition locate (double x, double halfRange, double scale, int last) noexcept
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
} // namespace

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

void NL1TableReaderB::processTable (double& a, double& b) noexcept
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

    a = (double) t[pa.i0 * n + pb.i0] * (1.0 - fa) * (1.0 - fb)
        + (double) t[pa.i1 * n + pb.i0] * fa * (1.0 - fb)
        + (double) t[pa.i0 * n + pb.i1] * (1.0 - fa) * fb
        + (double) t[pa.i1 * n + pb.i1] * fa * fb;
}

void NL1TableReaderB::getOutput (double& a, double& b)
{
    processTable (a, b);
}

void NL1TableReaderB::getOutput (double& a1, double& a2, double& b1, double& b2)
{
    processTable (a1, b1);
    processTable (a2, b2);
}
