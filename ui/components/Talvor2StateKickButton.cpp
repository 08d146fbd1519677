#include "Talvor2StateKickButton.h"

Talvor2StateKickButton::Talvor2StateKickButton (const juce::String& componentName)
    : Talvor2StateButton (componentName)
{
    setClickingTogglesState (false);
}

Talvor2StateKickButton::~Talvor2StateKickButton() = default;

void Talvor2StateKickButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // The toggle state is never looked at: the picture follows the finger only.
    drawStateFrame (g, shouldDrawButtonAsDown);
}
