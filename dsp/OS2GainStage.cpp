#include "OS2GainStage.h"

#include "KnobTaper.h"

OS2GainStage::OS2GainStage() noexcept
{
    resetBuffer();
    resetCoeffs();
}

float OS2GainStage::taper (float v) noexcept
{
    return knobTaper (v);
}

void OS2GainStage::setGain (float value) noexcept
{
    gain = taper (value);
}

void OS2GainStage::design (float g, double* a, double* b) noexcept
{
    // R1: the gain-setting leg (110 k at g = 0 down to 10 k at g = 1) with its
    // 4.7 uF capacitor; T1 the input highpass; C2 = T1 x 4.7 uF, so the two
    // sections factor exactly.
    const double r1 = (double) (1.0f - g) * 100000.0 + 10000.0;
    const double c2 = 4.7082523255813945e-8;
    const double t1 = 0.010017558139534883;

    a[0] = 1.0;
    a[1] = r1 * 4.7e-6 + t1;
    a[2] = r1 * c2;

    b[0] = 0.0;
    b[1] = t1;
    b[2] = ((double) g * 100000.0 + 150000.0) * c2 + r1 * c2;
}

void OS2GainStage::calc()
{
    double a[3], b[3];
    design (gain, a, b);
    setCoeffs (a, b);
}
