/*
 * A button drawn from a four-frame strip that toggles by default. setImage makes one frame a
 * quarter of the strip's height. paintButton picks the frame from the toggle state and the hover,
 * and drawStateFrame draws it dimmed while disabled.
 */
#include "Talvor4StateButton.h"

#include "FilmStrip.h"

Talvor4StateButton::Talvor4StateButton (const juce::String& componentName)
    : juce::Button (componentName)
{
    setClickingTogglesState (true);
}

Talvor4StateButton::~Talvor4StateButton() = default;

void Talvor4StateButton::setImage (juce::Image newImage)
{
    FilmStrip::takeButtonStrip (image, frameWidth, frameHeight, newImage, 4);
    repaint();
}

int Talvor4StateButton::getImageHeight()
{
    return image.isValid() ? image.getHeight() / 4 : 0;
}

int Talvor4StateButton::getImageWidth()
{
    return image.isValid() ? image.getWidth() : 0;
}

void Talvor4StateButton::drawStateFrame (juce::Graphics& g, int frame)
{
    if (! image.isValid())
        return;

    g.setOpacity (isEnabled() ? 1.0f : 0.4f);
    FilmStrip::drawFrame (g, image, frame, frameWidth, frameHeight, getLocalBounds());
}

void Talvor4StateButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    int frame;

    // When toggling, the frames are: off 0, off under the mouse 1, on under the mouse 2, on 3.
    // Without toggling, a press shows 2 and hover shows 1.
    if (getClickingTogglesState())
        frame = getToggleState() ? (shouldDrawButtonAsHighlighted ? 2 : 3)
                                 : (shouldDrawButtonAsHighlighted ? 1 : 0);
    else
        frame = shouldDrawButtonAsDown ? 2 : (shouldDrawButtonAsHighlighted ? 1 : 0);

    drawStateFrame (g, frame);
}
