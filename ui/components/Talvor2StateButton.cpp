/*
 * A latching button drawn from a two-frame strip. The constructor makes clicks toggle it, and
 * paintButton shows frame 1 while it is on.
 */
#include "Talvor2StateButton.h"

#include "FilmStrip.h"

Talvor2StateButton::Talvor2StateButton (const juce::String& componentName)
    : juce::Button (componentName)
{
    setClickingTogglesState (true);
}

Talvor2StateButton::~Talvor2StateButton() = default;

void Talvor2StateButton::setImage (juce::Image newImage)
{
    FilmStrip::takeButtonStrip (image, frameWidth, frameHeight, newImage, 2);
    repaint();
}

void Talvor2StateButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // If toggling is later switched off, the frame follows the press instead of the state.
    const bool showSecondFrame = getClickingTogglesState() ? getToggleState() : shouldDrawButtonAsDown;
    FilmStrip::drawFrame (g, image, showSecondFrame ? 1 : 0, frameWidth, frameHeight, getLocalBounds());
}
