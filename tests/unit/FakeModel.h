#pragma once

#include "dsp/ModuleModel.h"

#include <cmath>

/** A stand-in compressor model for tests of the processor's audio path: a plain
    gain (so the output tells which model played and with what weight) that
    records how the processor drove it. It never allocates. */
struct FakeModel : public ModuleModel
{
    static constexpr int numParameters = 5;

    explicit FakeModel (float gainToApply) noexcept
        : gain (gainToApply)
    {
        parameters = values;
        parameterNum = numParameters;
    }

    void process (float* buffer, int numSamples) override
    {
        ++monoCalls;
        note (numSamples);
        apply (buffer, numSamples);
    }

    void process (float* left, float* right, int numSamples) override
    {
        ++stereoCalls;
        note (numSamples);
        apply (left, numSamples);
        apply (right, numSamples);
    }

    void setParameter (int index, float value) override
    {
        if ((unsigned int) index < (unsigned int) numParameters)
        {
            values[index] = value;
            ++sets[index];
        }
    }

    void calcParameter (int index) override
    {
        if ((unsigned int) index < (unsigned int) numParameters)
            ++calcs[index];
    }

    float getDefaultParameter (int) override { return 0.0f; }
    const char* getParameterName (int) override { return ""; }
    void forceCalcParams() override { ++forceCalcs; }
    void setExpectedSampleFrame (int numSamples) override { expectedSampleFrame = numSamples; }

    // reset() runs resetBuffer then resetCoeffs; only reset() calls resetCoeffs.
    void resetBuffer() override
    {
        ++bufferResets;
        callsAtLastBufferReset = processCalls();
        poisoned = false;
    }
    void resetCoeffs() override { ++resets; }

    int processCalls() const noexcept { return monoCalls + stereoCalls; }

    void clearCounts() noexcept
    {
        monoCalls = stereoCalls = resets = bufferResets = forceCalcs = 0;
        longestBlock = samplesProcessed = 0;
        for (int i = 0; i < numParameters; ++i)
            sets[i] = calcs[i] = 0;
    }

    float gain;
    float values[numParameters]{};
    int sets[numParameters]{};
    int calcs[numParameters]{};
    int monoCalls = 0;
    int stereoCalls = 0;
    int resets = 0;
    int bufferResets = 0;
    int callsAtLastBufferReset = -1;
    int forceCalcs = 0;
    int longestBlock = 0;
    long samplesProcessed = 0;

    /** Set to make the model emit NaN until its signal state is cleared. */
    bool poisoned = false;

private:
    void note (int numSamples) noexcept
    {
        longestBlock = numSamples > longestBlock ? numSamples : longestBlock;
        samplesProcessed += numSamples;
    }

    void apply (float* data, int numSamples) const noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = poisoned ? std::nanf ("") : data[i] * gain;
    }
};
