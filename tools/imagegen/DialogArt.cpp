/*
 * Renders the dialog pictures. Most are drawn on a 325 by 454 transparent canvas, so panels,
 * captions and icons line up when layered. The two panels share panelBody and rimLight. All three
 * alert icons are centred on iconCentre, and the success and failure icons use badge and fillBadge
 * for a shaded disc. buttonStrip instead draws two 132 by 51 frames, up then pressed, and stacks
 * them with the up frame on top. Text comes from the ArtKit fonts, so a missing font file throws
 * from headerCaption and buttonStrip.
 */
#include "DialogArt.h"

#include "ArtKit.h"

using namespace ArtKit;

namespace DialogArt
{
namespace
{
// Every full-size dialog picture uses these dimensions, so overlays match the panels pixel for
// pixel.
constexpr int width = 325;
constexpr int height = 454;
/** Where the alert's icon overlay puts the centre of its symbol. */
const juce::Point<float> iconCentre{163.0f, 133.0f};

// Fills the outline with the vertical dialog gradient. Then, clipped to the outline, it adds grain
// with fixed seed 51 and a white wash that fades out over the first 90 rows. The clip is restored
// before the black outline is stroked, so the outer half of that stroke is kept.
void panelBody (juce::Graphics& g, const juce::Path& outline, juce::Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient (Palette::dialogTop, 0.0f, area.getY(), Palette::dialogBottom, 0.0f, area.getBottom(), false));
    g.fillPath (outline);
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);
        grain (g, area.toNearestInt(), 51, 0.018f);
        // Light from above on the upper part of the panel.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.06f), area.getCentreX(), area.getY(), juce::Colours::white.withAlpha (0.0f), area.getCentreX(), area.getY() + 90.0f, false));
        g.fillRect (area);
    }

    g.setColour (juce::Colours::black);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

// The rim is inset 1.5 px with a corner 1 px smaller than the caller's, and fades from 0.22 to
// 0.05 white alpha from top to bottom.
void rimLight (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    juce::Path rim;
    rim.addRoundedRectangle (area.reduced (1.5f), corner - 1.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), 0.0f, area.getY(), juce::Colours::white.withAlpha (0.05f), 0.0f, area.getBottom(), false));
    g.strokePath (rim, juce::PathStrokeType (1.0f));
}

// With diameter 41 the circle's bounds run from x 142.5 to 183.5 and from y 112.5 to 153.5.
juce::Path badge (float diameter)
{
    juce::Path p;
    p.addEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (iconCentre));
    return p;
}

// The shadow is drawn first so the fill covers its inner part. The highlight is the bounds shrunk
// 4 px at the sides and 2 px at top and bottom, halved in height and set 1.5 px below the top. For
// a 41 px badge it is 33 wide and 20.5 tall.
void fillBadge (juce::Graphics& g, const juce::Path& p, juce::Colour light, juce::Colour dark)
{
    shadow (g, p, juce::Colours::black.withAlpha (0.6f), 4, {0, 2});
    const auto b = p.getBounds();
    g.setGradientFill (juce::ColourGradient (light, b.getCentreX(), b.getY(), dark, b.getCentreX(), b.getBottom(), false));
    g.fillPath (p);
    // A glassy highlight over the top half.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.4f), b.getCentreX(), b.getY(), juce::Colours::white.withAlpha (0.0f), b.getCentreX(), b.getCentreY(), false));
    g.fillEllipse (b.reduced (4.0f, 2.0f).withHeight (b.getHeight() * 0.5f).withY (b.getY() + 1.5f));
    g.setColour (dark.darker (0.5f));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}
} // namespace

juce::Image alertPanel()
{
    auto image = canvas (width, height);
    juce::Graphics g (image);

    // Opaque only in rows 84 to 377; everything else stays clear.
    const juce::Rectangle<float> area (0.0f, 84.0f, (float) width, 294.0f);
    // The clip keeps every later fill, including grain and gradients, inside the band. area runs
    // from y 84 to 378, so its last painted row is 377.
    g.reduceClipRegion (area.toNearestInt());
    // The body is inset only at the left and right. Its rounded outline therefore meets the clip
    // at top and bottom, where half of the 1 px outline stroke falls outside.
    const auto body = area.reduced (4.0f, 0.0f);
    juce::Path outline;
    outline.addRoundedRectangle (body, 10.0f);
    panelBody (g, outline, body);
    rimLight (g, body, 10.0f);

    // A thin orange accent under the icon area.
    g.setColour (Palette::orange.withAlpha (0.9f));
    // The 48 by 2 px accent is centred on the body, 7 px below its top.
    g.fillRoundedRectangle (body.getCentreX() - 24.0f, body.getY() + 7.0f, 48.0f, 2.0f, 1.0f);

    // Recessed tray behind the buttons.
    const juce::Rectangle<float> tray (body.getX() + 6.0f, 300.0f, body.getWidth() - 12.0f, 66.0f);
    juce::Path trayPath;
    trayPath.addRoundedRectangle (tray, 7.0f);
    // A translucent black fill darkens the panel under the tray before the inner shadow sinks its
    // edge.
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillPath (trayPath);
    innerShadow (g, trayPath, 2.0f, 0.45f);
    return image;
}

juce::Image browserPanel()
{
    auto image = canvas (width, height);
    juce::Graphics g (image);

    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    // The dark fill covers the whole canvas first, so the corners outside the rounded outline are
    // opaque rather than transparent.
    g.setColour (juce::Colour (0xff141416));
    g.fillRect (area);
    juce::Path outline;
    outline.addRoundedRectangle (area.reduced (2.0f), 9.0f);
    // panelBody and rimLight get the same 2 px inset as the outline, so the grain and rim follow
    // it exactly.
    panelBody (g, outline, area.reduced (2.0f));
    rimLight (g, area.reduced (2.0f), 9.0f);

    // The divider under the header band.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    // A black row at y 50 over a faint white row at y 51 forms a groove. The 40 px orange segment
    // covers both rows and is centred: 142.5 + 20 = 162.5, half the width.
    g.fillRect (12.0f, 50.0f, 301.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.fillRect (12.0f, 51.0f, 301.0f, 1.0f);
    g.setColour (Palette::orange);
    g.fillRect (142.5f, 50.0f, 40.0f, 2.0f);

    // Inset behind the file list, and a tray for the buttons.
    juce::Path list;
    // The list inset is darkened and given an inner shadow, the same way as the alert panel's
    // tray.
    list.addRoundedRectangle (juce::Rectangle<float> (10.0f, 57.0f, 305.0f, 279.0f), 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillPath (list);
    innerShadow (g, list, 2.0f, 0.5f);
    return image;
}

// Draws only the caption: centred across the full width in a 15-row box from y 22, with the rest
// of the canvas transparent.
juce::Image headerCaption (const juce::String& caption)
{
    auto image = canvas (width, height);
    juce::Graphics g (image);
    // Capitals in rows 22 to 36, round letters' overshoot included.
    text (g, caption, font (13.5f / 0.627f, true, 1.0f, 0.14f), {0.0f, 22.0f, (float) width, 15.0f}, juce::Colour (0xffe9e5de));
    return image;
}

juce::Image warningIcon()
{
    auto image = canvas (width, height);
    juce::Graphics g (image);

    juce::Path tri;
    // The triangle points upwards, 44 wide and 39 tall, centred on iconCentre, with its corners
    // rounded to 4 px afterwards.
    const float w = 44.0f, h = 39.0f;
    tri.addTriangle (iconCentre.x, iconCentre.y - h * 0.5f, iconCentre.x + w * 0.5f, iconCentre.y + h * 0.5f, iconCentre.x - w * 0.5f, iconCentre.y + h * 0.5f);
    tri = tri.createPathWithRoundedCorners (4.0f);
    // The shadow goes down before the fill so the fill hides it inside the triangle.
    shadow (g, tri, juce::Colours::black.withAlpha (0.6f), 4, {0, 2});
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe066), iconCentre.x, iconCentre.y - h * 0.5f, juce::Colour (0xffe9a91a), iconCentre.x, iconCentre.y + h * 0.5f, false));
    g.fillPath (tri);
    g.setColour (juce::Colour (0xff8a5a05));
    g.strokePath (tri, juce::PathStrokeType (1.0f));

    // Exclamation mark.
    g.setColour (juce::Colour (0xff2a2116));
    // The bar runs from 8 px above the centre to 7 px below it. The 5 px dot is centred 12.5 px
    // below, so it spans +10 to +15 and leaves a 3 px gap.
    g.fillRoundedRectangle (iconCentre.x - 2.2f, iconCentre.y - 8.0f, 4.4f, 15.0f, 2.0f);
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (iconCentre.translated (0.0f, 12.5f)));
    return image;
}

juce::Image successIcon()
{
    auto image = canvas (width, height);
    juce::Graphics g (image);
    const auto p = badge (41.0f);
    fillBadge (g, p, juce::Colour (0xff6fd36b), juce::Colour (0xff1f8a35));

    juce::Path tick;
    // The tick is a single three-point stroke. A 25% black copy one pixel lower, drawn first,
    // gives it a shadow under the white.
    tick.startNewSubPath (iconCentre.translated (-9.5f, 0.5f));
    tick.lineTo (iconCentre.translated (-3.0f, 7.5f));
    tick.lineTo (iconCentre.translated (10.0f, -7.0f));
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.strokePath (tick, juce::PathStrokeType (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image failureIcon()
{
    auto image = canvas (width, height);
    juce::Graphics g (image);
    const auto p = badge (41.0f);
    fillBadge (g, p, juce::Colour (0xffff6b5e), juce::Colour (0xffb3201a));

    juce::Path cross;
    // The two arms are separate sub-paths, so the stroke draws two crossing lines rather than one
    // path joined at the corner.
    cross.startNewSubPath (iconCentre.translated (-7.5f, -7.5f));
    cross.lineTo (iconCentre.translated (7.5f, 7.5f));
    cross.startNewSubPath (iconCentre.translated (7.5f, -7.5f));
    cross.lineTo (iconCentre.translated (-7.5f, 7.5f));
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.strokePath (cross, juce::PathStrokeType (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (juce::Colours::white);
    g.strokePath (cross, juce::PathStrokeType (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image buttonStrip (const juce::String& caption)
{
    std::vector<juce::Image> frames;

    // The loop order fixes the strip order: frame 0 is up, frame 1 is pressed.
    for (bool pressed : {false, true})
    {
        auto frame = canvas (132, 51);
        juce::Graphics g (frame);
        // The pressed cap is the same size but starts 1 px lower, so it appears to sink into the
        // frame.
        const juce::Rectangle<float> cap (5.0f, pressed ? 5.5f : 4.5f, 122.0f, 40.0f);
        juce::Path p;
        p.addRoundedRectangle (cap, 7.0f);

        // The up cap's shadow is wider, darker and further down, while the pressed cap's shadow
        // stays tight.
        if (! pressed)
            shadow (g, p, juce::Colours::black.withAlpha (0.75f), 5, {0, 3});
        else
            shadow (g, p, juce::Colours::black.withAlpha (0.6f), 2, {0, 1});

        const auto top = pressed ? juce::Colour (0xff2e2f33) : juce::Colour (0xff55565c);
        const auto bottom = pressed ? juce::Colour (0xff1d1e21) : juce::Colour (0xff2c2d31);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, cap.getY(), bottom, 0.0f, cap.getBottom(), false));
        g.fillPath (p);

        if (pressed)
        {
            innerShadow (g, p, 2.5f, 0.7f);
        }
        else
        {
            juce::Path rim;
            rim.addRoundedRectangle (cap.reduced (1.0f), 6.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.3f), 0.0f, cap.getY(), juce::Colours::white.withAlpha (0.0f), 0.0f, cap.getCentreY(), false));
            g.strokePath (rim, juce::PathStrokeType (1.0f));
        }

        // The outline is stroked after the shading, so it covers the edges of both the inner
        // shadow and the rim.
        g.setColour (juce::Colours::black.withAlpha (0.9f));
        g.strokePath (p, juce::PathStrokeType (1.0f));

        // An orange bar under the caption: lit when up, dark when pressed.
        g.setColour (pressed ? Palette::orange.darker (0.6f) : Palette::orange);
        // The 20 by 2 px bar is centred horizontally, 8 px above the cap's bottom.
        g.fillRoundedRectangle (cap.getCentreX() - 10.0f, cap.getBottom() - 8.0f, 20.0f, 2.0f, 1.0f);

        // The caption box drops the cap's bottom 5 px, so the centred text sits above the orange
        // bar. printedText picks the emboss direction from each caption colour.
        printedText (g, caption, font (13.0f, true, 1.0f, 0.1f), cap.withTrimmedBottom (5.0f), pressed ? Palette::captionDim.darker (0.2f) : Palette::caption);
        frames.push_back (frame);
    }

    // The strip stays ARGB, keeping the transparent margin around the cap.
    return stack (frames, juce::Image::ARGB);
}
} // namespace DialogArt
