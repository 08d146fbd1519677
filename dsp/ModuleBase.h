#pragma once

#include "DspBase.h"

/** A sample-level element: processes one sample, or one left/right pair, in
    place and in double precision, so models can chain elements per sample. */
class ModuleBase : public DspBase
{
public:
    ModuleBase() noexcept { name = "ModuleBase"; }

    virtual void process (double& x) = 0;
    virtual void process (double& left, double& right) = 0;
};
