#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Test helpers for the film-strip widgets: strips whose frames carry their
    own index in the red channel, painting a component into an image, and a
    synthetic mouse press. */
namespace WidgetTestSupport
{
/** A strip of numFrames frames of w x h; frame k is filled with red k, green
    200, blue 255 - k, so a painted pixel tells which frame was drawn. */
inline juce::Image indexedStrip (int numFrames, int w, int h, juce::Image::PixelFormat format = juce::Image::RGB)
{
    juce::Image strip (format, w, h * numFrames, true);
    juce::Graphics g (strip);

    for (int k = 0; k < numFrames; ++k)
    {
        g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) 200, (juce::uint8) (255 - k)));
        g.fillRect (0, k * h, w, h);
    }

    return strip;
}

/** The component painted alone onto a transparent image of its size. */
inline juce::Image paintOf (juce::Component& c)
{
    juce::Image out (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (out);
    c.paintEntireComponent (g, true);
    return out;
}

/** The frame index painted at (x, y), or -1 where nothing was painted. */
inline int frameAt (const juce::Image& painted, int x, int y)
{
    const auto pixel = painted.getPixelAt (x, y);

    if (pixel.getAlpha() == 0)
        return -1;

    // Frames drawn at reduced opacity carry their index scaled by the alpha.
    return juce::roundToInt ((float) pixel.getRed() * 255.0f / (float) pixel.getAlpha());
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, 1, false);
}
} // namespace WidgetTestSupport
