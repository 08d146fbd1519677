#include "BossCompressor.h"

namespace
{
const char* const parameterNames[BossCompressor::numParameters] = { "Bypass", "LinkOn", "Release", "Sustain", "Level" };
const float parameterDefaults[BossCompressor::numParameters] = { 1.0f, 0.0f, 0.2f, 0.2f, 0.5f };
} // namespace

BossCompressor::BossCompressor()
{
    name = "BossCompressor";
    parameters = new float[numParameters]();
    for (int i = 0; i < numParameters; ++i)
        setParameter (i, getDefaultParameter (i));
    parameterNum = numParameters;
    reset();
}

BossCompressor::~BossCompressor()
{
    delete[] parameters;
}

void BossCompressor::setSampleRate (float rate) { sampleRate = rate; }
void BossCompressor::setExpectedSampleFrame (int numSamples) { expectedSampleFrame = numSamples; }
void BossCompressor::resetBuffer() {}
void BossCompressor::resetCoeffs() {}
void BossCompressor::process (float*, int) {}
void BossCompressor::process (float*, float*, int) {}

void BossCompressor::setParameter (int index, float value)
{
    if ((unsigned int) index < (unsigned int) numParameters)
        parameters[index] = value;
}

void BossCompressor::calcParameter (int) {}

float BossCompressor::getDefaultParameter (int index)
{
    return (unsigned int) index < (unsigned int) numParameters ? parameterDefaults[index] : 0.0f;
}

const char* BossCompressor::getParameterName (int index)
{
    return (unsigned int) index < (unsigned int) numParameters ? parameterNames[index] : "";
}

void BossCompressor::forceCalcParams() {}
