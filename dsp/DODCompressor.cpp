#include "DODCompressor.h"

namespace
{
const char* const parameterNames[DODCompressor::numParameters] = { "Bypass", "LinkOn", "Comp", "Release", "Level" };
const float parameterDefaults[DODCompressor::numParameters] = { 1.0f, 0.0f, 0.2f, 0.2f, 0.5f };
} // namespace

DODCompressor::DODCompressor()
{
    name = "DODCompressor";
    parameters = new float[numParameters]();
    for (int i = 0; i < numParameters; ++i)
        setParameter (i, getDefaultParameter (i));
    parameterNum = numParameters;
    reset();
}

DODCompressor::~DODCompressor()
{
    delete[] parameters;
}

void DODCompressor::setSampleRate (float rate) { sampleRate = rate; }
void DODCompressor::setExpectedSampleFrame (int numSamples) { expectedSampleFrame = numSamples; }
void DODCompressor::resetBuffer() {}
void DODCompressor::resetCoeffs() {}
void DODCompressor::process (float*, int) {}
void DODCompressor::process (float*, float*, int) {}

void DODCompressor::setParameter (int index, float value)
{
    if ((unsigned int) index < (unsigned int) numParameters)
        parameters[index] = value;
}

void DODCompressor::calcParameter (int) {}

float DODCompressor::getDefaultParameter (int index)
{
    return (unsigned int) index < (unsigned int) numParameters ? parameterDefaults[index] : 0.0f;
}

const char* DODCompressor::getParameterName (int index)
{
    return (unsigned int) index < (unsigned int) numParameters ? parameterNames[index] : "";
}

void DODCompressor::forceCalcParams() {}
