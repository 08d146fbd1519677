#include "BossCompressor.h"

template class CompressorFrame<BossCompressor>;

BossCompressor::BossCompressor()
{
    name = "BossCompressor";
    initialiseModel();
}

void BossCompressor::resetCircuitBuffer() noexcept
{
    controlLeft = controlSnapshotLeft;
    controlRight = controlSnapshotRight;
}

void BossCompressor::setCircuitParameter (int index, float value) noexcept
{
    if (index == 2)
        release = value;
    else
        comp = value;
}
