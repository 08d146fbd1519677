/*
 * Plain accessors for the effect's parameters, block size and tempo. getParameter yields 0 while
 * no parameter array is set.
 */
#include "FxBase.h"

float FxBase::getParameter (int index)
{
    return parameters != nullptr ? parameters[index] : 0.0f;
}

float* FxBase::getAllParameters()
{
    return parameters;
}

int FxBase::getParameterNum()
{
    return parameterNum;
}

void FxBase::setExpectedSampleFrame (int numSamples)
{
    expectedSampleFrame = numSamples;
}

int FxBase::getExpectedSampleFrame()
{
    return expectedSampleFrame;
}

void FxBase::setBpm (float newBpm)
{
    bpm = newBpm;
}

float FxBase::getBpm()
{
    return bpm;
}
