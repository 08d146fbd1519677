#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** Helpers shared by the film-strip widgets. Each widget derives straight
    from the framework's Slider or Button and keeps its own strip fields, so
    what the widgets have in common lives here rather than in a common base. */
namespace FilmStrip
{
/** The frame a slider shows: the ceiling of (frames - 1) times the value's
    position in the range, so that any value above the minimum leaves frame 0.
    A degenerate range or a value outside it still gives a frame that exists. */
inline int frameForSlider (const juce::Slider& slider, int numFrames) noexcept
{
    if (numFrames <= 1)
        return 0;

    const double minimum = slider.getMinimum();
    const double maximum = slider.getMaximum();

    if (! (maximum > minimum))
        return 0;

    const double q = (slider.getValue() - minimum) / (maximum - minimum);
    const double position = std::ceil ((double) (numFrames - 1) * q);

    if (! (position > 0.0))
        return 0;

    if (position >= (double) (numFrames - 1))
        return numFrames - 1;

    return (int) position;
}

/** What every image button's setImage does with a strip of numFrames frames:
    keeps the image and, when it is valid, sizes one frame from it. A null
    image keeps the previous frame sizes; the button then draws nothing,
    because drawFrame skips a null strip. */
inline void takeButtonStrip (juce::Image& image, int& frameWidth, int& frameHeight, const juce::Image& newImage, int numFrames)
{
    image = newImage;

    if (image.isValid())
    {
        frameHeight = image.getHeight() / numFrames;
        frameWidth = image.getWidth();
    }
}

/** Draws frame k of a strip into dest, without filling the image's alpha with
    the current brush. Frames whose rows lie outside the image are skipped. */
inline void drawFrame (juce::Graphics& g, const juce::Image& strip, int frame, int frameWidth, int frameHeight, juce::Rectangle<int> dest)
{
    if (! strip.isValid() || frameWidth <= 0 || frameHeight <= 0 || dest.isEmpty())
        return;

    const int sourceY = frame * frameHeight;

    if (frame < 0 || sourceY + frameHeight > strip.getHeight())
        return;

    g.drawImage (strip, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, sourceY, frameWidth, frameHeight, false);
}
} // namespace FilmStrip
