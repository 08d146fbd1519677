#pragma once

#include "SZBase.h"

#include <cstdint>

/** Second-order direct-form-I filter that reaches each new design by a linear
    glide of its coefficients, so that redesigns during play do not click.
    The first design after resetCoeffs() takes effect at once. */
class SZBase2x : public SZBase
{
public:
    SZBase2x() noexcept;

    /** Also chooses the glide length from this element's own rate; a running
        glide keeps its increments and counter. */
    void setSampleRate (float rate) override;

    void setCoeffs (const double* a, const double* b) override;
    void preCalc() override {}

    void process (double& x) noexcept override
    {
        glideStep();
        x = biquad (historyLeft, x, currentB0, currentB1, currentB2, currentA1, currentA2);
    }

    /** One glide step for the pair, not one per channel. */
    void process (double& left, double& right) noexcept override
    {
        glideStep();
        left = biquad (historyLeft, left, currentB0, currentB1, currentB2, currentA1, currentA2);
        right = biquad (historyRight, right, currentB0, currentB1, currentB2, currentA1, currentA2);
    }

    void resetBuffer() override;
    /** Neutral design (every output 0) and re-arms the jump of the first design. */
    void resetCoeffs() override;

    /** Ramp-length rule: the glide length in samples for an element running at rate. */
    static int glideLengthForRate (float rate) noexcept;

protected:
    void glideStep() noexcept
    {
        if (glideCounter < glideLength)
        {
            glideCounter = static_cast<int16_t> (glideCounter + 1);
            currentA1 += stepA1;
            currentA2 += stepA2;
            currentB0 += stepB0;
            currentB1 += stepB1;
            currentB2 += stepB2;
        }
    }

    // The last design: where the glide goes.
    double a0 = 1.0; // normaliser of the other five
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;

    // The coefficients the filter runs with.
    double currentA1 = 0.0;
    double currentA2 = 0.0;
    double currentB0 = 0.0;
    double currentB1 = 0.0;
    double currentB2 = 0.0;

    // Added to the current coefficients once per glide step.
    double stepA1 = 0.0;
    double stepA2 = 0.0;
    double stepB0 = 0.0;
    double stepB1 = 0.0;
    double stepB2 = 0.0;

    History historyLeft;
    History historyRight;

    int16_t glideCounter = 0;
    bool firstDesign = true;
    int glideLength = 2048;
    double glideLengthAsDouble = 2048.0;
};
