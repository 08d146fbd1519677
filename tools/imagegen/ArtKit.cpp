/*
 * Implements the shared drawing helpers on JUCE graphics. Fonts come from two fixed font files,
 * read once and cached. Text is placed by its glyph ink rather than by font ascent and descent.
 * Shadows, wells and button caps are built up from fills, gradients and blurred drop shadows.
 * printedText, well and buttonCap all call text, shadow and innerShadow, so a change to those
 * three reaches every picture. crop, stack and canvas make the images the art modules fill and
 * join into film strips, and grain adds brush streaks that depend only on the seed and the area.
 */
#include "ArtKit.h"

#include <map>
#include <stdexcept>

namespace ArtKit
{
namespace
{
// Returns the plain or bold typeface. The file is read on the first request for that face, and
// later requests are served from the static map. A missing, empty or unparsable file throws
// std::runtime_error, with no fallback face. Nothing is cached on failure, so the next call reads
// the file again.
juce::Typeface::Ptr loadFace (bool bold)
{
    static std::map<bool, juce::Typeface::Ptr> faces;

    if (auto found = faces.find (bold); found != faces.end())
        return found->second;

    const juce::File file (bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    juce::MemoryBlock data;

    // A file that loads but holds zero bytes is treated the same as one that cannot be read.
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        throw std::runtime_error ("missing font file " + file.getFullPathName().toStdString()
                                  + " (Debian package fonts-dejavu-core)");

    auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

    if (face == nullptr)
        throw std::runtime_error ("cannot load font file " + file.getFullPathName().toStdString());

    faces[bold] = face;
    return face;
}
} // namespace

// Builds the font on the cached typeface, then sets height, horizontal scale and extra kerning. No
// system font matching is involved at any step.
juce::Font font (float height, bool bold, float horizontalScale, float extraKerning)
{
    juce::Font f (loadFace (bold));
    f.setHeight (height);
    f.setHorizontalScale (horizontalScale);
    f.setExtraKerningFactor (extraKerning);
    return f;
}

void text (juce::Graphics& g, const juce::String& s, const juce::Font& f, juce::Rectangle<float> box, juce::Colour colour, juce::Justification just)
{
    juce::GlyphArrangement glyphs;
    // The line is laid out at the origin first, so the ink bounds below are measured relative to
    // the baseline before anything is moved.
    glyphs.addLineOfText (f, s, 0.0f, 0.0f);

    // Place by the ink bounds of capitals so that the letters, not the font's
    // ascent and descent, are centred in the box.
    const auto ink = glyphs.getBoundingBox (0, -1, true);
    // capTop is a fixed multiple of the ascent, and negative because y grows downwards from the
    // baseline. Vertical placement therefore depends only on the font and the box, not on which
    // letters the string holds. Strings in the same font and box share a baseline even when one
    // has descenders.
    const float capTop = -f.getAscent() * 0.73f / 0.928f;
    const float inkHeight = -capTop;
    // The default is left alignment: subtracting ink.getX() puts the first inked pixel, not the
    // glyph origin, on the box's left edge. Centred puts the ink's middle on the box centre, and
    // right puts the ink's right edge on the box's right edge.
    float x = box.getX() - ink.getX();

    if (just.testFlags (juce::Justification::horizontallyCentred))
        x = box.getCentreX() - ink.getWidth() * 0.5f - ink.getX();
    else if (just.testFlags (juce::Justification::right))
        x = box.getRight() - ink.getRight();

    // Centring puts the middle of the cap band on the box centre. A box from y 10 to 30 with
    // inkHeight 8 gives baseline 20 + 4 = 24. Top puts the cap tops on the box top. Bottom puts
    // the baseline on the box bottom, so descenders hang below the box.
    float baseline = box.getCentreY() + inkHeight * 0.5f;

    if (just.testFlags (juce::Justification::top))
        baseline = box.getY() + inkHeight;
    else if (just.testFlags (juce::Justification::bottom))
        baseline = box.getBottom();

    // Whole-pixel baselines keep horizontal strokes sharp.
    baseline = std::round (baseline);
    // x snaps to the nearest half pixel: 12.3 doubles to 24.6, rounds to 25 and gives 12.5, while
    // 12.2 gives 12.0.
    x = std::round (x * 2.0f) * 0.5f;

    glyphs.moveRangeOfGlyphs (0, -1, x, baseline);
    g.setColour (colour);
    glyphs.draw (g);
}

void printedText (juce::Graphics& g, const juce::String& s, const juce::Font& f, juce::Rectangle<float> box, juce::Colour colour, juce::Justification just)
{
    // The emboss colour depends on the text's perceived brightness. Dark text (below 0.5) gets a
    // translucent white copy one pixel lower, and light text gets a translucent black copy one
    // pixel higher. The real text is drawn last so it covers the copy.
    if (colour.getPerceivedBrightness() < 0.5f)
        text (g, s, f, box.translated (0.0f, 1.0f), juce::Colours::white.withAlpha (0.45f), just);
    else
        text (g, s, f, box.translated (0.0f, -1.0f), juce::Colours::black.withAlpha (0.5f), just);

    text (g, s, f, box, colour, just);
}

void shadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::DropShadow (colour, radius, offset).drawForPath (g, shape);
}

void innerShadow (juce::Graphics& g, const juce::Path& shape, float depth, float strength)
{
    // The saved state restores the clip when the function returns, so the narrowed clip does not
    // reach the caller's later drawing.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (shape);

    const auto b = shape.getBounds();

    // Everything outside the shape, blurred back over its edge.
    juce::Path outside;
    // outside is a rectangle larger than the shape by a margin that grows with depth, with the
    // shape cut out of it by even-odd filling. Its blurred, downward-offset shadow only shows
    // where it spills back into the clipped shape, so it is darkest along the top edge. For depth
    // 2.5, the radius is round(4.0) = 4 and the offset is roundToInt(1.5) = 2. jmax keeps the
    // radius at least 1 for very small depths.
    outside.addRectangle (b.expanded (depth * 4.0f + 8.0f));
    outside.setUsingNonZeroWinding (false);
    outside.addPath (shape);

    juce::DropShadow (juce::Colours::black.withAlpha (strength), juce::jmax (1, (int) std::round (depth * 1.6f)), {0, juce::roundToInt (depth * 0.6f)})
        .drawForPath (g, outside);
}

void well (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill)
{
    juce::Path p;
    p.addRoundedRectangle (area, corner);

    // Light lip under the opening: the surface around catches the light.
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    // The lip is stroked one pixel lower before the fill. The fill then covers its upper half, and
    // only the strip just below the opening stays visible.
    g.strokePath (p, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.0f, 1.0f));

    // Both gradient points share x 0, so the shading is purely vertical: darker at the top,
    // lighter at the bottom.
    g.setGradientFill (juce::ColourGradient (fill.darker (0.3f), 0.0f, area.getY(), fill.brighter (0.15f), 0.0f, area.getBottom(), false));
    g.fillPath (p);
    innerShadow (g, p, 2.5f, 0.85f);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (p, juce::PathStrokeType (0.8f));
}

void buttonCap (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool pressed)
{
    juce::Path p;
    p.addRoundedRectangle (area, corner);

    // Only a raised cap casts an outer shadow; a pressed cap gets an inner shadow further down
    // instead.
    if (! pressed)
        shadow (g, p, juce::Colours::black.withAlpha (0.6f), 3, {0, 1});

    const auto top = pressed ? Palette::buttonTop.darker (0.45f) : Palette::buttonTop;
    const auto bottom = pressed ? Palette::buttonBottom.darker (0.35f) : Palette::buttonBottom;
    g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false));
    g.fillPath (p);

    if (pressed)
    {
        innerShadow (g, p, 2.0f, 0.7f);
    }
    else
    {
        // A bright rim along the top edge of the cap, fading down the sides.
        juce::Graphics::ScopedSaveState save (g);
        // Clipping to the cap cuts off the outer half of the rim stroke. The rim is inset 0.5 px,
        // with a corner 0.5 px smaller, so it runs parallel to the outline.
        g.reduceClipRegion (p);
        juce::Path rim;
        rim.addRoundedRectangle (area.reduced (0.5f), corner - 0.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.32f), 0.0f, area.getY(), juce::Colours::white.withAlpha (0.0f), 0.0f, area.getY() + area.getHeight() * 0.6f, false));
        g.strokePath (rim, juce::PathStrokeType (1.0f));
    }

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (0.8f));
}

juce::Image crop (const juce::Image& source, juce::Rectangle<int> area, int width, int height)
{
    // The output is a cleared ARGB image of the requested size, and drawImage stretches area onto
    // all of it. When width and height equal the area's size, the copy is 1:1.
    juce::Image out (juce::Image::ARGB, width, height, true);
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (source, 0, 0, width, height, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    return out;
}

juce::Image stack (const std::vector<juce::Image>& frames, juce::Image::PixelFormat format)
{
    // Every frame is assumed to be the size of the first one: each is drawn unscaled at y = i * h.
    // Frames must not be empty.
    jassert (! frames.empty());
    const int w = frames.front().getWidth();
    const int h = frames.front().getHeight();

    // The strip is h times the frame count tall; for example, 101 frames of 60 rows give 6060
    // rows.
    juce::Image strip (juce::Image::ARGB, w, h * (int) frames.size(), true);
    {
        // The Graphics lives in its own scope, so drawing is finished before the strip is returned
        // or converted.
        juce::Graphics g (strip);

        for (size_t i = 0; i < frames.size(); ++i)
            g.drawImageAt (frames[i], 0, (int) i * h);
    }

    return format == juce::Image::ARGB ? strip : strip.convertedToFormat (format);
}

juce::Image canvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

void grain (juce::Graphics& g, juce::Rectangle<int> area, int seed, float strength)
{
    // A fixed seed gives the same streaks on every run for the same area.
    juce::Random random (seed);

    // Horizontal streaks of slightly varying brightness: brushed paint.
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // Each streak is 6 to 45 px long and lightens (v > 0) or darkens (v < 0) with alpha |v| *
        // strength. x always advances by the full length, but jmin trims the last streak of a row
        // at the area's right edge.
        for (int x = area.getX(); x < area.getRight();)
        {
            const int length = 6 + random.nextInt (40);
            const float v = random.nextFloat() * 2.0f - 1.0f;
            g.setColour ((v > 0 ? juce::Colours::white : juce::Colours::black).withAlpha (std::abs (v) * strength));
            g.fillRect (x, y, juce::jmin (length, area.getRight() - x), 1);
            x += length;
        }
    }
}
} // namespace ArtKit
