#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Drawing helpers shared by every picture of the window: the palette, the
    bundled fonts, soft shadows, bevels and film-strip assembly. Everything here
    is deterministic: no system font lookup, no time, fixed random seeds. */
namespace ArtKit
{
//==============================================================================
namespace Palette
{
inline const juce::Colour barTop{0xff34353a};
inline const juce::Colour barBottom{0xff222327};
inline const juce::Colour well{0xff121214};
inline const juce::Colour panelTop{0xffd6d0c5};
inline const juce::Colour panelBottom{0xffc3bcb0};
inline const juce::Colour print{0xff3a3732};
inline const juce::Colour printSoft{0xff8a8479};
inline const juce::Colour orange{0xffe8701f};
inline const juce::Colour orangeDeep{0xffc4561a};
inline const juce::Colour buttonTop{0xff4a4b50};
inline const juce::Colour buttonBottom{0xff2e2f33};
inline const juce::Colour caption{0xfff2efe8};
inline const juce::Colour captionDim{0xff9d9a94};
inline const juce::Colour dialogTop{0xff2f3034};
inline const juce::Colour dialogBottom{0xff1d1e21};
inline const juce::Colour lightText{0xffd3d3d3};
} // namespace Palette

//==============================================================================
/** DejaVu Sans (or Sans Bold) from the system's font folder, loaded from the
    file itself so that no font matching can pick another face. Throws
    std::runtime_error when the file is missing. */
juce::Font font (float height, bool bold, float horizontalScale = 1.0f, float extraKerning = 0.0f);

/** Draws one line of text in the box, using the font's exact outlines. */
void text (juce::Graphics& g, const juce::String& s, const juce::Font& f, juce::Rectangle<float> box, juce::Colour colour, juce::Justification just = juce::Justification::centred);

/** Text with a one-pixel embossed light edge below it (printed on a panel lit
    from above), or a dark edge above it when the text itself is light. */
void printedText (juce::Graphics& g, const juce::String& s, const juce::Font& f, juce::Rectangle<float> box, juce::Colour colour, juce::Justification just = juce::Justification::centred);

/** A soft shadow under a shape. */
void shadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius, juce::Point<int> offset);

/** Shades the inside edge of a shape as if it were sunk into the surface:
    dark along the top, a faint light along the bottom. */
void innerShadow (juce::Graphics& g, const juce::Path& shape, float depth, float strength);

/** A recessed well: dark fill, inner shadow, light lip along the lower edge. */
void well (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill);

/** A rounded dark button cap lit from above; pressed caps sit lower and darker. */
void buttonCap (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool pressed);

/** The part of a picture under a control, stretched to the frame size. */
juce::Image crop (const juce::Image& source, juce::Rectangle<int> area, int width, int height);

/** Stacks equally sized frames into a vertical film strip, frame 0 on top. */
juce::Image stack (const std::vector<juce::Image>& frames, juce::Image::PixelFormat format);

/** An ARGB canvas cleared to transparent. */
juce::Image canvas (int width, int height);

/** Fine, seeded grain over an area, for the painted metal of the panel. */
void grain (juce::Graphics& g, juce::Rectangle<int> area, int seed, float strength);
} // namespace ArtKit
