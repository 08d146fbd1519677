/*
 * Keeps the model's routing and layout bookkeeping in simple setters and getters. It also
 * dispatches a block to the stereo or mono process overload by the number of inputs used.
 */
#include "ModuleModel.h"

#include <cstring>

ModuleModel::ModuleModel() noexcept
{
    name = "ModuleModel";
}

void ModuleModel::setInputsUsed (int n) { inputsUsed = n; }
int ModuleModel::getInputsUsed() { return inputsUsed; }
void ModuleModel::setOutputsUsed (int n) { outputsUsed = n; }
int ModuleModel::getOutputsUsed() { return outputsUsed; }
bool ModuleModel::isContainer() { return false; }
void ModuleModel::setFloorId (int id) { floorId = id; }
int ModuleModel::getFloorId() { return floorId; }
void ModuleModel::setColumn (int newColumn) { column = newColumn; }
int ModuleModel::getColumn() { return column; }
bool ModuleModel::isUiNeedsUpdate() { return uiNeedsUpdate; }
void ModuleModel::requestUiNeedsUpdate() { uiNeedsUpdate = true; }
void ModuleModel::clearUiNeedsUpdate() { uiNeedsUpdate = false; }

void ModuleModel::processBlock (float* in, float* out, int numSamples)
{
    const int inputs = getInputsUsed();

    // With two inputs, in and out are the left and right channels, each processed in place, not an
    // input and an output.
    if (inputs == 2)
    {
        process (in, out, numSamples);
    }
    else if (inputs == 1)
    {
        // The mono result is left in `in` and only then copied to `out`.
        process (in, numSamples);

        // memcpy onto itself is undefined, and a caller may process in place.
        if (numSamples > 0 && out != in)
            std::memcpy (out, in, sizeof (float) * (size_t) numSamples);
    }
}
