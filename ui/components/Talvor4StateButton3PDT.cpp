/*
 * Picks the footswitch frame as twice the toggle state plus the press, so on and held gives 2 + 1
 * = 3; a switch that does not toggle always shows frame 0.
 */
#include "Talvor4StateButton3PDT.h"

Talvor4StateButton3PDT::Talvor4StateButton3PDT (const juce::String& componentName)
    : Talvor4StateButton (componentName)
{
}

Talvor4StateButton3PDT::~Talvor4StateButton3PDT() = default;

void Talvor4StateButton3PDT::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    int frame = 0;

    if (getClickingTogglesState())
        frame = (getToggleState() ? 2 : 0) + (shouldDrawButtonAsDown ? 1 : 0);

    drawStateFrame (g, frame);
}
