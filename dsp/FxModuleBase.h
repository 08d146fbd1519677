#pragma once

#include "DspBase.h"

/** Common base of block-level effects. */
class FxModuleBase : public DspBase
{
public:
    FxModuleBase() noexcept { name = "FxModuleBase"; }
};
