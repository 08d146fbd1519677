#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** Helpers shared by the film-strip widgets. */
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

    if (!(maximum > minimum))
        return 0;

    const double q = (slider.getValue() - minimum) / (maximum - minimum);
    const double position = std::ceil ((double) (numFrames - 1) * q);

    if (!(position > 0.0))
        return 0;

    if (position >= (double) (numFrames - 1))
        return numFrames - 1;

    return (int) position;
}

/** Draws frame k of a strip into dest, without filling the image's alpha with
    the current brush. Frames whose rows lie outside the image are skipped. */
inline void drawFrame (juce::Graphics& g, const juce::Image& strip, int frame, int frameWidth, int frameHeight, juce::Rectangle<int> dest)
{
    if (!strip.isValid() || frameWidth <= 0 || frameHeight <= 0 || dest.isEmpty())
        return;

    const int sourceY = frame * frameHeight;

    if (frame < 0 || sourceY + frameHeight > strip.getHeight())
        return;

    g.drawImage (strip, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, sourceY, frameWidth, frameHeight, false);
}
} // namespace FilmStrip
