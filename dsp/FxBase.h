#pragma once

#include "FxModuleBase.h"

/** A block-level effect with an array of 0..1 parameters. The concrete model
    owns `parameters`: it allocates the array in its constructor and frees it
    in its destructor; these bases never touch the allocation. */
class FxBase : public FxModuleBase
{
public:
    FxBase() noexcept = default;

    virtual void process (float* buffer, int numSamples) = 0;
    virtual void process (float* left, float* right, int numSamples) = 0;
    virtual void setParameter (int index, float value) = 0;
    virtual void calcParameter (int index) = 0;
    virtual float getDefaultParameter (int index) = 0;
    /** No range test: callers pass 0..parameterNum-1. */
    virtual float getParameter (int index);
    virtual float* getAllParameters();
    virtual const char* getParameterName (int index) = 0;
    virtual int getParameterNum();
    virtual void setExpectedSampleFrame (int numSamples);
    virtual int getExpectedSampleFrame();
    virtual void setBpm (float newBpm);
    virtual float getBpm();
    virtual void forceCalcParams() = 0;

protected:
    float* parameters = nullptr;
    int parameterNum = 0;
    int expectedSampleFrame = 0;
    float bpm = 120.0f;
};
