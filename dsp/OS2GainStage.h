#pragma once

#include "SZBase2x.h"

/** The FET model's amplifier: a DC-blocking highpass (about 15.9 Hz) feeding a
    non-inverting stage with gain 1 at DC and 1 + Rf/R1 at high frequencies,
    where "Comp" lowers R1 and raises Rf (gain 2.36 to 26). Redesigns reach
    the running filter by the coefficient glide, so "Comp" changes do not
    click. */
class OS2GainStage : public SZBase2x
{
public:
    OS2GainStage() noexcept;

    /** Stores the tapered setting; calc() turns it into a design. */
    void setGain (float value) noexcept;
    void calc() override;

    float getGain() const noexcept { return gain; }

    /** The analog prototype for tapered gain g, in ascending powers of s:
        denominator a and numerator b, three entries each. */
    static void design (float g, double* a, double* b) noexcept;

    /** (5.445^(1 - v) - 1) / -4.445 + 1 in single precision: 0 at 0, 1 at 1. */
    static float taper (float v) noexcept;

private:
    float gain = 0.0f;
};
