/*
 * Draws a framework slider as one frame of a vertical film strip: setImage records the strip and
 * its frame size, and paint draws the frame that FilmStrip picks from the slider's value.
 */
#include "TalvorKnob.h"

#include "FilmStrip.h"

TalvorKnob::TalvorKnob (const juce::String& componentName)
    : juce::Slider (componentName)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
}

TalvorKnob::~TalvorKnob() = default;

void TalvorKnob::setImage (juce::Image newImage, int newNumFrames, bool flag)
{
    image = newImage;

    // A strip without frames is treated like a missing one: nothing to show.
    if (image.isValid() && newNumFrames >= 1)
    {
        numFrames = newNumFrames;
        layoutFlag = flag;
        // Integer division: a 650-pixel-high strip of 64 frames gives 10-pixel frames, and its
        // last 10 rows are never drawn.
        frameHeight = image.getHeight() / numFrames;
        frameWidth = image.getWidth();
    }
    else
    {
        numFrames = 0;
    }

    repaint();
}

void TalvorKnob::paint (juce::Graphics& g)
{
    if (! image.isValid() || numFrames < 1)
        return;

    FilmStrip::drawFrame (g, image, FilmStrip::frameForSlider (*this, numFrames), frameWidth, frameHeight, getLocalBounds());
}
