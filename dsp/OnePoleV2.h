#pragma once

#include "OnePole.h"

/** A OnePole that keeps a saved copy of its state: resetBuffer() restores the
    copy instead of clearing, so an owner can start again from a settled state
    it captured with writeBufferValues(). Until the first capture the copy is
    zero and resetBuffer() clears. */
class OnePoleV2 : public OnePole
{
public:
    OnePoleV2() noexcept = default;

    void resetBuffer() override;

    void writeBufferValues() noexcept
    {
        savedLeft = stateLeft;
        savedRight = stateRight;
    }

protected:
    double savedLeft = 0.0;
    double savedRight = 0.0;
};
