/*
 * Restores each channel's state from the copy writeBufferValues() last saved.
 */
#include "OnePoleV2.h"

void OnePoleV2::resetBuffer()
{
    stateLeft = savedLeft;
    stateRight = savedRight;
}
