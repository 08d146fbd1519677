#include "Talvor2StateKickButton.h"

#include "FilmStrip.h"

Talvor2StateKickButton::Talvor2StateKickButton (const juce::String& componentName)
    : juce::Button (componentName)
{
    setClickingTogglesState (false);
}

Talvor2StateKickButton::~Talvor2StateKickButton() = default;

void Talvor2StateKickButton::setImage (juce::Image newImage)
{
    FilmStrip::takeButtonStrip (image, frameWidth, frameHeight, newImage, 2);
    repaint();
}

void Talvor2StateKickButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // The toggle state is never looked at: the picture follows the finger only.
    FilmStrip::drawFrame (g, image, shouldDrawButtonAsDown ? 1 : 0, frameWidth, frameHeight, getLocalBounds());
}
