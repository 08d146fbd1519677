#include "DODCompressor.h"

template class CompressorFrame<DODCompressor>;

DODCompressor::DODCompressor()
{
    name = "DODCompressor";
    initialiseModel();
}

void DODCompressor::resetCircuitBuffer() noexcept
{
    // The dark LDR's resistance.
    controlLeft = 1000000.0;
    controlRight = 1000000.0;
}

void DODCompressor::setCircuitParameter (int index, float value) noexcept
{
    if (index == 2)
        comp = value;
    else
        release = value;
}
