/*
 * A vertical slider whose drag maps onto stepped values and whose look is one frame of a film
 * strip. setImage sets the strip and makes the range step once per frame, the two proportion
 * overrides flip and scale the track so that the top means the minimum, and paint draws the
 * current frame. Nothing is drawn until setImage has been given a valid strip.
 */
#include "TalvorVerticalSwitch2.h"

#include "FilmStrip.h"

TalvorVerticalSwitch2::TalvorVerticalSwitch2 (const juce::String& componentName)
    : juce::Slider (componentName)
{
    setSliderStyle (juce::Slider::LinearVertical);
    // Interval 0 keeps the value continuous until setImage sets the steps.
    setRange (0.0, 1.0, 0.0);
}

TalvorVerticalSwitch2::~TalvorVerticalSwitch2() = default;

void TalvorVerticalSwitch2::setImage (juce::Image newImage, int newNumFrames)
{
    image = newImage;

    if (image.isValid() && newNumFrames >= 1)
    {
        // One frame has no steps to take; the range then stays continuous.
        const double interval = newNumFrames >= 2 ? 1.0 / (double) (newNumFrames - 1) : 0.0;
        // With 3 frames the interval is 0.5, so the values are 0, 0.5 and 1.
        setRange (0.0, 1.0, interval);
        numFrames = newNumFrames;
        // Integer division, so rows left over below the last whole frame are never drawn.
        frameHeight = image.getHeight() / numFrames;
        frameWidth = image.getWidth();
    }
    else
    {
        numFrames = 0;
    }

    repaint();
}

void TalvorVerticalSwitch2::setControllableImageHeight (int h)
{
    if (h > 0)
        controllableImageHeight = (double) h;
}

double TalvorVerticalSwitch2::trackScale() const noexcept
{
    return (double) getHeight() / controllableImageHeight;
}

double TalvorVerticalSwitch2::proportionOfLengthToValue (double proportion)
{
    // Flips the proportion so that the top reads 0, then scales by height /
    // controllableImageHeight. With a height of 200 and a zone of 100, a point 50 px below the top
    // gives 0.25 × 2 = 0.5.
    return juce::Slider::proportionOfLengthToValue (trackScale() * (1.0 - proportion));
}

double TalvorVerticalSwitch2::valueToProportionOfLength (double value)
{
    const double scale = trackScale();

    // A component without height has no track to map onto.
    if (! (scale > 0.0))
        return 1.0 - juce::Slider::valueToProportionOfLength (value);

    // Inverts the mapping in proportionOfLengthToValue, so the value read back lands at the same
    // pixel.
    return 1.0 - juce::Slider::valueToProportionOfLength (value) / scale;
}

void TalvorVerticalSwitch2::paint (juce::Graphics& g)
{
    if (! image.isValid() || numFrames < 1)
        return;

    FilmStrip::drawFrame (g, image, FilmStrip::frameForSlider (*this, numFrames), frameWidth, frameHeight, {0, 0, frameWidth, frameHeight});
}
