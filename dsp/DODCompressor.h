#pragma once

#include "ModuleModel.h"

/** Compressor model; audio passes through unchanged until its circuit is in. */
class DODCompressor : public ModuleModel
{
public:
    DODCompressor();
    ~DODCompressor() override;

    void setSampleRate (float rate) override;
    void setExpectedSampleFrame (int numSamples) override;
    void resetBuffer() override;
    void resetCoeffs() override;

    void process (float* buffer, int numSamples) override;
    void process (float* left, float* right, int numSamples) override;
    void setParameter (int index, float value) override;
    void calcParameter (int index) override;
    float getDefaultParameter (int index) override;
    const char* getParameterName (int index) override;
    void forceCalcParams() override;

    static constexpr int numParameters = 5;
};
