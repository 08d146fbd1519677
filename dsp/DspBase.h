#pragma once

/** Root of every signal-processing element: a sample rate, a name and the
    three recalculation levels (signal state, coefficients, derived values). */
class DspBase
{
public:
    DspBase() noexcept;
    virtual ~DspBase() = default;

    virtual void setSampleRate (float rate);
    virtual float getSampleRate();
    virtual const char* getName();
    /** Clears the signal state first, so that coefficient code that re-arms
        first-call behaviour already sees the restored buffers. */
    virtual void reset();
    virtual void resetBuffer() {}
    virtual void resetCoeffs() {}
    virtual void calc() {}

protected:
    float sampleRate = 44100.0f;
    const char* name = nullptr;
};
