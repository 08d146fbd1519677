#include "OS2Compressor.h"

namespace
{
const char* const parameterNames[OS2Compressor::numParameters] = { "Bypass", "LinkOn", "Comp", "Release", "Level" };
const float parameterDefaults[OS2Compressor::numParameters] = { 1.0f, 0.0f, 0.2f, 0.2f, 0.5f };
} // namespace

OS2Compressor::OS2Compressor()
{
    name = "OS2Compressor";
    parameters = new float[numParameters]();
    for (int i = 0; i < numParameters; ++i)
        setParameter (i, getDefaultParameter (i));
    parameterNum = numParameters;
    reset();
}

OS2Compressor::~OS2Compressor()
{
    delete[] parameters;
}

void OS2Compressor::setSampleRate (float rate) { sampleRate = rate; }
void OS2Compressor::setExpectedSampleFrame (int numSamples) { expectedSampleFrame = numSamples; }
void OS2Compressor::resetBuffer() {}
void OS2Compressor::resetCoeffs() {}
void OS2Compressor::process (float*, int) {}
void OS2Compressor::process (float*, float*, int) {}

void OS2Compressor::setParameter (int index, float value)
{
    if ((unsigned int) index < (unsigned int) numParameters)
        parameters[index] = value;
}

void OS2Compressor::calcParameter (int) {}

float OS2Compressor::getDefaultParameter (int index)
{
    return (unsigned int) index < (unsigned int) numParameters ? parameterDefaults[index] : 0.0f;
}

const char* OS2Compressor::getParameterName (int index)
{
    return (unsigned int) index < (unsigned int) numParameters ? parameterNames[index] : "";
}

void OS2Compressor::forceCalcParams() {}
