#pragma once

#include "FxBase.h"

#include <juce_events/juce_events.h>

/** The model interface the processor drives each compressor model through. */
class ModuleModel : public FxBase,
                    public juce::ActionBroadcaster
{
public:
    ModuleModel() noexcept;
    ~ModuleModel() override = default;

    using FxBase::process;
    void process (float*, int) override {}
    void process (float*, float*, int) override {}

    virtual void setInputsUsed (int n);
    virtual int getInputsUsed();
    virtual void setOutputsUsed (int n);
    virtual int getOutputsUsed();
    virtual bool isContainer();
    virtual void setFloorId (int id);
    virtual int getFloorId();
    virtual void setColumn (int newColumn);
    virtual int getColumn();
    virtual bool isUiNeedsUpdate();
    virtual void requestUiNeedsUpdate();
    virtual void clearUiNeedsUpdate();
    /** Stereo when two inputs are used (in = left, out = right, both in place);
        mono processes `in` and copies it to `out`; any other count does nothing. */
    virtual void processBlock (float* in, float* out, int numSamples);

protected:
    bool uiNeedsUpdate = false;
    int floorId = 0;
    int column = 0;
    int inputsUsed = 1;
    int outputsUsed = 1;
};
