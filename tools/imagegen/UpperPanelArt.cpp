/*
 * Builds the two-frame images for the top bar's controls. Each public function takes a control's
 * bounds and frame size from PanelLayout and passes a drawing function to twoFrames. twoFrames
 * crops the background once, paints the first and then the second state onto separate copies of
 * that crop, and joins them with stack into one RGB image. All drawing functions share one
 * signature, so a single builder serves all five controls. The second flag carries the state
 * (pressed, channel B or link on), and the variant flag carries a per-picture choice such as arrow
 * or copy direction.
 */
#include "UpperPanelArt.h"

#include "ArtKit.h"
#include "PanelLayout.h"

using namespace ArtKit;
namespace L = PanelLayout;

namespace UpperPanelArt
{
namespace
{
/** Draws one frame of a control into r: the second frame when second is set.
    The variant tells the two pictures that share a drawing apart. */
using DrawFrame = void (*) (juce::Graphics& g, juce::Rectangle<float> r, bool second, bool variant);

// The crop is taken once, so both frames start from identical background pixels. The drawing
// rectangle starts at the origin with the frame size, because each frame image has its own local
// coordinates. The first frame always shows the state with second == false.
juce::Image twoFrames (const juce::Image& bg, juce::Rectangle<int> bounds, int frameWidth, int frameHeight, DrawFrame draw, bool variant = false)
{
    const auto base = crop (bg, bounds, frameWidth, frameHeight);
    std::vector<juce::Image> frames;

    for (bool second : {false, true})
    {
        // juce::Image copies share their pixel data. Without createCopy, the second state would be
        // painted over the first on the same pixels.
        auto frame = base.createCopy();
        juce::Graphics g (frame);
        draw (g, juce::Rectangle<float> (0.0f, 0.0f, (float) frameWidth, (float) frameHeight), second, variant);
        frames.push_back (frame);
    }

    // RGB has no alpha channel: every pixel comes from the background crop or the drawing on it.
    return stack (frames, juce::Image::RGB);
}

juce::Colour captionFor (bool pressed)
{
    return pressed ? Palette::caption.darker (0.35f) : Palette::caption;
}

// The tip lies 0.55·size from c in the pointing direction, the back edge 0.45·size behind it, and
// the height is 1.2·size. For example, size 10 pointing right from (20, 13) gives a tip at (25.5,
// 13) and a back edge at x 15.5 from y 7 to 19. d mirrors these points for a left-pointing
// triangle.
juce::Path triangle (juce::Point<float> c, float size, bool pointsRight)
{
    const float d = pointsRight ? 1.0f : -1.0f;
    juce::Path p;
    p.addTriangle (c.x + d * size * 0.55f, c.y, c.x - d * size * 0.45f, c.y - size * 0.6f, c.x - d * size * 0.45f, c.y + size * 0.6f);
    return p;
}

void drawFileFrame (juce::Graphics& g, juce::Rectangle<float> r, bool pressed, bool)
{
    // The 1.5-pixel inset leaves a margin around the cap. A pressed cap sits half a pixel lower,
    // and its caption moves with it.
    const auto cap = r.reduced (1.5f, 1.5f).translated (0.0f, pressed ? 0.5f : 0.0f);
    buttonCap (g, cap, 4.0f, pressed);
    printedText (g, "FILE", font (11.0f, true, 1.0f, 0.14f), cap.translated (0.0f, -0.5f), captionFor (pressed));
}

void drawArrowFrame (juce::Graphics& g, juce::Rectangle<float> r, bool pressed, bool pointsRight)
{
    const auto cap = r.reduced (1.5f, 1.5f).translated (0.0f, pressed ? 0.5f : 0.0f);
    buttonCap (g, cap, 4.0f, pressed);
    const auto tri = triangle (cap.getCentre().translated (0.0f, -0.5f), 10.0f, pointsRight);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // A half-black copy of the triangle, drawn one pixel higher, sits behind the caption-coloured
    // triangle.
    g.fillPath (tri, juce::AffineTransform::translation (0.0f, -1.0f));
    g.setColour (captionFor (pressed));
    g.fillPath (tri);
}

// Here the second flag means channel B. It brightens that letter and moves the knob to the B end
// of the slot.
void drawSlideFrame (juce::Graphics& g, juce::Rectangle<float> r, bool channelB, bool)
{
    const auto letters = font (11.0f, true);
    printedText (g, "A", letters, {2.0f, 0.0f, 12.0f, r.getHeight()}, channelB ? Palette::captionDim : Palette::caption);
    printedText (g, "B", letters, {r.getRight() - 14.0f, 0.0f, 12.0f, r.getHeight()}, channelB ? Palette::caption : Palette::captionDim);

    // The slot the knob runs in.
    const juce::Rectangle<float> slot (16.0f, 7.0f, 30.0f, 9.0f);
    juce::Path slotPath;
    slotPath.addRoundedRectangle (slot, 4.5f);
    g.setColour (juce::Colour (0xff050506));
    g.fillPath (slotPath);
    innerShadow (g, slotPath, 1.5f, 0.9f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawLine (slot.getX() + 3.0f, slot.getBottom() + 0.5f, slot.getRight() - 3.0f, slot.getBottom() + 0.5f, 1.0f);

    // Knurled slide knob at the chosen end.
    const float x = channelB ? slot.getRight() - 15.0f : slot.getX() - 1.0f;
    const juce::Rectangle<float> knob (x, 4.5f, 16.0f, 14.0f);
    juce::Path knobPath;
    knobPath.addRoundedRectangle (knob, 2.5f);
    shadow (g, knobPath, juce::Colours::black.withAlpha (0.8f), 3, {0, 2});
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe9e9e6), 0.0f, knob.getY(), juce::Colour (0xff7d7e80), 0.0f, knob.getBottom(), false));
    g.fillPath (knobPath);

    // Five grooves at a 2-pixel pitch, starting 4 pixels into the knob. Each groove is a dark
    // 1-pixel line with a 0.7-pixel highlight to its right, inset 3 pixels at the top and bottom.
    for (int i = 0; i < 5; ++i)
    {
        const float gx = knob.getX() + 4.0f + (float) i * 2.0f;
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (gx, knob.getY() + 3.0f, 1.0f, knob.getHeight() - 6.0f);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (gx + 1.0f, knob.getY() + 3.0f, 0.7f, knob.getHeight() - 6.0f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (knobPath, juce::PathStrokeType (0.8f));
}

void drawCopyFrame (juce::Graphics& g, juce::Rectangle<float> r, bool pressed, bool aToB)
{
    const auto cap = r.reduced (1.5f, 1.5f).translated (0.0f, pressed ? 0.5f : 0.0f);
    buttonCap (g, cap, cap.getHeight() * 0.5f, pressed);
    const auto letters = font (11.5f, true);
    const auto c = cap.getCentre();
    printedText (g, aToB ? "A" : "B", letters, {c.x - 27.0f, cap.getY(), 18.0f, cap.getHeight()}, captionFor (pressed));
    printedText (g, aToB ? "B" : "A", letters, {c.x + 9.0f, cap.getY(), 18.0f, cap.getHeight()}, captionFor (pressed));
    g.setColour (pressed ? Palette::orange.darker (0.4f) : Palette::orange);
    g.fillPath (triangle (c, 8.0f, true));
}

// This cap is never drawn pressed. The second frame instead lights the LED: a red glow fading to
// transparent 8 pixels from the LED centre is painted first, and the lens is drawn over it.
void drawLinkFrame (juce::Graphics& g, juce::Rectangle<float> r, bool on, bool)
{
    const auto cap = r.reduced (1.5f, 1.5f);
    buttonCap (g, cap, cap.getHeight() * 0.5f, false);
    const juce::Point<float> led (cap.getX() + 9.5f, cap.getCentreY());

    if (on)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x99ff3a2a), led.x, led.y, juce::Colour (0x00ff3a2a), led.x + 8.0f, led.y, true));
        g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (led));
    }

    const auto lens = juce::Rectangle<float> (7.0f, 7.0f).withCentre (led);
    g.setGradientFill (on ? juce::ColourGradient (juce::Colour (0xffffc0a8), led.x - 1.0f, led.y - 1.0f, juce::Colour (0xffd0180f), led.x + 3.5f, led.y + 3.5f, true)
                          : juce::ColourGradient (juce::Colour (0xff9a9a9a), led.x - 1.0f, led.y - 1.0f, juce::Colour (0xff3c3c3e), led.x + 3.5f, led.y + 3.5f, true));
    g.fillEllipse (lens);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (lens, 0.7f);

    // The label box runs from 6 pixels right of the LED centre to 3 pixels inside the cap's right
    // edge.
    printedText (g, "LINK", font (10.0f, true, 1.0f, 0.12f), {led.x + 6.0f, cap.getY(), cap.getRight() - led.x - 9.0f, cap.getHeight() - 0.5f}, Palette::caption);
}
} // namespace

juce::Image fileButton (const juce::Image& bg)
{
    return twoFrames (bg, L::fileButton, 58, 26, drawFileFrame);
}

juce::Image arrowButton (const juce::Image& bg, bool pointsRight)
{
    // pointsRight chooses both the bounds (increment or decrement) and the triangle's direction.
    return twoFrames (bg, pointsRight ? L::presetInc : L::presetDec, 29, 26, drawArrowFrame, pointsRight);
}

juce::Image abSlide (const juce::Image& bg)
{
    return twoFrames (bg, L::abButton, 62, 23, drawSlideFrame);
}

juce::Image copyButton (const juce::Image& bg, bool aToB)
{
    // Both copy directions share one set of bounds and differ only in letter order.
    return twoFrames (bg, L::abCopy, 75, 25, drawCopyFrame, aToB);
}

juce::Image linkButton (const juce::Image& bg)
{
    return twoFrames (bg, L::link, 54, 22, drawLinkFrame);
}
} // namespace UpperPanelArt
