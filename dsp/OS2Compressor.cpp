#include "OS2Compressor.h"

template class CompressorFrame<OS2Compressor>;

OS2Compressor::OS2Compressor()
{
    name = "OS2Compressor";
    initialiseModel();
}

void OS2Compressor::resetCircuitBuffer() noexcept
{
    controlLeft = 2500.0;
    controlRight = 2500.0;
}

void OS2Compressor::setCircuitParameter (int index, float value) noexcept
{
    if (index == 2)
        comp = value;
    else
        release = value;
}
