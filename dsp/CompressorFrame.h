#pragma once

#include "ModuleModel.h"
#include "OversamplingState.h"
#include "RampLength.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

/** The frame shared by every compressor model: five parameters, 2x
    oversampling around the circuit, the engage crossfade, the level ramp, the
    stereo link and the block buffers. Only the circuit differs per model.

    How a model plugs in
    --------------------
    Derive with the model itself as the argument (the frame calls the model's
    hooks statically, so the circuit inlines into the sub-sample loop without
    a virtual call):

        class MyCompressor : public CompressorFrame<MyCompressor>
        {
            friend class CompressorFrame<MyCompressor>;   // if the hooks are private
            ...
        };

    and provide these non-virtual members:

    - `static constexpr const char* parameterNames[5]`: the model's names.
    - `static constexpr float outputGain`: the factor applied, in single
      precision, to (decimated sample x level) when the output is written;
      a negative value inverts the model's output (-1.0f is an exact negation).
    - `void setCircuitSampleRate (float doubledRate)`: hand the doubled rate to
      every element that has one.
    - `void resetCircuitBuffer()`: every element's resetBuffer, and
      `controlLeft`/`controlRight` set to the model's resting control values.
      The frame clears the oversampling histories itself.
    - `void resetCircuitCoeffs()`: every element's resetCoeffs.
    - `void setCircuitParameter (int index, float value)`: index 2 or 3; store
      the value in `comp` or `release` and hand it to the driven element's
      setter (which must only store or map it).
    - `void calcCircuitParameter (int index)`: index 2 or 3; derive what it
      drives (may start a glide).
    - `void forceCalcCircuit()`: set every element from `comp` and `release`
      and compute it in full.
    - `void processCircuit (double& x)`: the mono chain for one sub-sample on
      the interpolator's output, using and updating `controlLeft`.
    - `void processCircuitDetect (double& left, double& right)`: the stereo
      chain up to and including the detector, which leaves the new control
      values in `controlLeft` and `controlRight`.
    - `void processCircuitOutput (double& left, double& right)`: the rest of the
      stereo chain; the frame applies the link rule between the two halves.
    - optionally `void finishForceCalc()`: runs at the end of forceCalcParams
      (after the level jumps to its target), e.g. for a warm-up.

    The model's constructor sets `name`, initialises its own fields and then
    calls initialiseModel(), which stores the defaults through the virtual
    setParameter and ends with reset(); the elements exist by then. */
template <typename Circuit>
class CompressorFrame : public ModuleModel
{
public:
    static constexpr int numParameters = 5;

    CompressorFrame()
    {
        parameters = new float[numParameters]();
        crossfadeStep = 1.0f / (float) crossfadeLength;
    }

    ~CompressorFrame() override
    {
        delete[] parameters;
        parameters = nullptr;
    }

    CompressorFrame (const CompressorFrame&) = delete;
    CompressorFrame& operator= (const CompressorFrame&) = delete;

    //==============================================================================
    void setSampleRate (float rate) override
    {
        sampleRate = rate;
        circuit().setCircuitSampleRate (rate + rate);
        levelLength = (int16_t) rampLengthForRate (rate);
    }

    void setExpectedSampleFrame (int numSamples) override
    {
        expectedSampleFrame = numSamples;
        const size_t size = numSamples > 0 ? (size_t) numSamples : 0;

        dryLeft.reset();
        dryRight.reset();
        dryLeft = std::make_unique<float[]> (size);
        dryRight = std::make_unique<float[]> (size);
    }

    void resetBuffer() override
    {
        circuit().resetCircuitBuffer();
        interpolator.clear();
        decimator.clear();
    }

    void resetCoeffs() override
    {
        circuit().resetCircuitCoeffs();
    }

    //==============================================================================
    void setParameter (int index, float value) override
    {
        if ((unsigned int) index >= (unsigned int) numParameters)
            return;

        parameters[index] = value;

        switch (index)
        {
            case 0:
                engaged = value > 0.0f;
                break;
            case 1:
                linked = value > 0.0f;
                break;
            case 2:
            case 3:
                circuit().setCircuitParameter (index, value);
                break;
            case 4:
                levelTarget = value;
                break;
            default:
                break;
        }
    }

    void calcParameter (int index) override
    {
        switch (index)
        {
            case 0:
                // The gains are kept: a fade that reverses midway continues
                // from where it is instead of jumping.
                if (engaged != engagedBefore)
                {
                    engageState = engagedBefore ? 3 : 1;
                    engagedBefore = engaged;
                }
                break;
            case 2:
            case 3:
                circuit().calcCircuitParameter (index);
                break;
            case 4:
                levelCounter = 0;
                levelStep = (levelTarget - levelCurrent) / (float) levelLength;
                break;
            default:
                break;
        }
    }

    void forceCalcParams() override
    {
        engagedBefore = engaged;

        if (engaged)
        {
            engageState = 2;
            wetGain = 1.0f;
            dryGain = 0.0f;
        }
        else
        {
            engageState = 0;
            dryGain = 1.0f;
            wetGain = 0.0f;
        }

        crossfadeLength = rampLengthForRate (sampleRate);
        crossfadeStep = 1.0f / (float) crossfadeLength;

        circuit().forceCalcCircuit();

        levelCounter = levelLength;
        levelCurrent = levelTarget;
        levelStep = 0.0f;

        circuit().finishForceCalc();
    }

    float getDefaultParameter (int index) override
    {
        static constexpr float defaults[numParameters] = {1.0f, 0.0f, 0.2f, 0.2f, 0.5f};
        return (unsigned int) index < (unsigned int) numParameters ? defaults[index] : 0.0f;
    }

    const char* getParameterName (int index) override
    {
        return (unsigned int) index < (unsigned int) numParameters ? Circuit::parameterNames[index] : "";
    }

    //==============================================================================
    void process (float* buffer, int numSamples) override
    {
        if (numSamples <= 0)
            return;

        if (numSamples > expectedSampleFrame)
            setExpectedSampleFrame (numSamples);

        if (engageState == 2)
        {
            processCompressor (buffer, numSamples);
        }
        else if (engageState == 1 || engageState == 3)
        {
            std::memcpy (dryLeft.get(), buffer, sizeof (float) * (size_t) numSamples);
            processCompressor (buffer, numSamples);

            for (int i = 0; i < numSamples; ++i)
            {
                buffer[i] = dryGain * dryLeft[i] + wetGain * buffer[i];
                stepCrossfade();
            }
        }
        else
        {
            return;
        }

        recoverFromNonFiniteState();
    }

    void process (float* left, float* right, int numSamples) override
    {
        if (numSamples <= 0)
            return;

        if (numSamples > expectedSampleFrame)
            setExpectedSampleFrame (numSamples);

        if (engageState == 2)
        {
            processCompressor (left, right, numSamples);
        }
        else if (engageState == 1 || engageState == 3)
        {
            std::memcpy (dryLeft.get(), left, sizeof (float) * (size_t) numSamples);
            std::memcpy (dryRight.get(), right, sizeof (float) * (size_t) numSamples);
            processCompressor (left, right, numSamples);

            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = dryGain * dryLeft[i] + wetGain * left[i];
                right[i] = dryGain * dryRight[i] + wetGain * right[i];
                stepCrossfade();
            }
        }
        else
        {
            return;
        }

        recoverFromNonFiniteState();
    }

protected:
    /** Stores the defaults through the virtual table and resets; called by the
        model's constructor once its elements exist. */
    void initialiseModel()
    {
        for (int i = 0; i < numParameters; ++i)
            setParameter (i, getDefaultParameter (i));

        parameterNum = numParameters;
        reset();
    }

    /** Default for the optional hook. */
    void finishForceCalc() noexcept {}

    //==============================================================================
    void processCompressor (float* buffer, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            stepLevel();

            // The doubling makes up for the zero inserted as second sub-sample.
            double x = (double) (buffer[i] + buffer[i]);
            x = interpolator.process (0, x);
            circuit().processCircuit (x);
            buffer[i] = outputSample (decimator.process (0, x));

            x = interpolator.process (0, 0.0);
            circuit().processCircuit (x);
            decimator.process (0, x);
        }
    }

    void processCompressor (float* left, float* right, int numSamples) noexcept
    {
        // A link change takes effect with the next block.
        const bool link = linked;

        // A mono block in between leaves the right histories a step behind.
        interpolator.alignLanes();
        decimator.alignLanes();

        for (int i = 0; i < numSamples; ++i)
        {
            stepLevel();

            double l = (double) (left[i] + left[i]);
            double r = (double) (right[i] + right[i]);
            processSubSample (l, r, link);
            left[i] = outputSample (l);
            right[i] = outputSample (r);

            l = 0.0;
            r = 0.0;
            processSubSample (l, r, link);
        }
    }

    /** The two channels filtered side by side; the lanes must be aligned. */
    void preProcessFilter (double& left, double& right) noexcept
    {
        const auto y = interpolator.process (OversamplingPair::Double2{left, right});
        left = y[0];
        right = y[1];
    }

    void postProcessFilter (double& left, double& right) noexcept
    {
        const auto y = decimator.process (OversamplingPair::Double2{left, right});
        left = y[0];
        right = y[1];
    }

    /** Both channels take the smaller control value. */
    void linkControls() noexcept
    {
        if (controlRight > controlLeft)
            controlRight = controlLeft;
        else
            controlLeft = controlRight;
    }

    //==============================================================================
    // Lane 0 the left (or mono) channel, lane 1 the right.
    OversamplingPair interpolator, decimator;

    bool engaged = false;
    bool engagedBefore = false;
    bool linked = false;
    float comp = 0.0f;
    float release = 0.0f;
    float levelTarget = 0.0f;
    float levelCurrent = 0.0f;
    float levelStep = 0.0f;
    int16_t levelCounter = 2048;
    int16_t levelLength = 2048;
    double controlLeft = 0.0;
    double controlRight = 0.0;

    std::unique_ptr<float[]> dryLeft, dryRight;
    int engageState = 0;
    int crossfadeLength = 2048;
    float crossfadeStep = 0.0f;
    float wetGain = 0.0f;
    float dryGain = 1.0f;

private:
    Circuit& circuit() noexcept { return static_cast<Circuit&> (*this); }

    /** A non-finite input (or a circuit fault) would stay in the recursive
        filters for good and silence the model with NaN until the next reset.
        Every path from the input to the output runs through the two filter
        pairs, so checking their newest outputs once per block finds it; the
        signal state is then restarted so that the next block is clean. */
    void recoverFromNonFiniteState() noexcept
    {
        const double sum = interpolator.lastOutput (0) + decimator.lastOutput (0) + interpolator.lastOutput (1)
                           + decimator.lastOutput (1)
                           + controlLeft + controlRight;
        if (! std::isfinite (sum))
            resetBuffer();
    }

    void processSubSample (double& l, double& r, bool link) noexcept
    {
        preProcessFilter (l, r);
        circuit().processCircuitDetect (l, r);

        if (link)
            linkControls();

        circuit().processCircuitOutput (l, r);
        postProcessFilter (l, r);
    }

    float outputSample (double y) const noexcept
    {
        return (float) y * levelCurrent * Circuit::outputGain;
    }

    void stepLevel() noexcept
    {
        if (levelCounter < levelLength)
        {
            ++levelCounter;
            levelCurrent += levelStep;

            // Lands exactly on the target whatever the rounding of the steps.
            if (levelCounter >= levelLength)
                levelCurrent = levelTarget;
        }
    }

    /** Gains used for a sample are those before this update; the state flips
        on the first sample that finds the rising gain at 1 or above. */
    void stepCrossfade() noexcept
    {
        if (engageState == 1)
        {
            if (wetGain < 1.0f)
            {
                wetGain += crossfadeStep;
                dryGain -= crossfadeStep;
            }
            else
            {
                wetGain = 1.0f;
                dryGain = 0.0f;
                engageState = 2;
            }
        }
        else if (engageState == 3)
        {
            if (dryGain < 1.0f)
            {
                dryGain += crossfadeStep;
                wetGain -= crossfadeStep;
            }
            else
            {
                dryGain = 1.0f;
                wetGain = 0.0f;
                engageState = 0;
            }
        }
    }
};
