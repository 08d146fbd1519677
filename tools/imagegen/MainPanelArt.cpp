/*
 * Paints the main panel in two stages. panelBase draws the painted metal, the printing, the top
 * bar and the wells, with no moving parts. The public functions then draw the knobs, type switch
 * and footswitch over that base. background draws each control once at rest into a copy of the
 * base. knobStrip, typeSwitchStrip and footswitchStrip crop the control's rectangle from the same
 * base and draw one frame per state, so every frame matches the background around it. Control
 * painters use coordinates local to the control's bounds, and DrawingAt or the cropped frame
 * supplies that origin.
 */
#include "MainPanelArt.h"

#include "ArtKit.h"
#include "PanelLayout.h"

#include <cmath>

using namespace ArtKit;
namespace L = PanelLayout;

namespace MainPanelArt
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Angle 0 gives the point straight above the centre and pi/2 the point to its right: centre (10,
// 10), radius 5, angle pi/2 gives (15, 10).
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles run clockwise from 12 o'clock, like the knob's pointer.
    return {centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)};
}

//==============================================================================
void drawTopBar (juce::Graphics& g)
{
    // The bar spans the full width from row 0 to barHeight, with grain seed 11.
    const auto bar = juce::Rectangle<float> (0.0f, 0.0f, (float) L::width, (float) L::barHeight);
    g.setGradientFill (juce::ColourGradient (Palette::barTop, 0.0f, 0.0f, Palette::barBottom, 0.0f, bar.getBottom(), false));
    g.fillRect (bar);
    grain (g, bar.toNearestInt(), 11, 0.025f);

    // A bright edge along the top and a dark seam where the bar meets the panel.
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // Row 0 gets a faint highlight, and the bar's last row gets a dark seam.
    g.fillRect (0.0f, 0.0f, (float) L::width, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (0.0f, bar.getBottom() - 1.0f, (float) L::width, 1.0f);

    // Wells for the preset controls.
    well (g, L::fileButton.toFloat().expanded (1.0f), 5.0f, Palette::well);
    // The two preset arrows share one well, via the union of their rectangles. A 1 px black
    // divider at presetInc's left edge, inset 3 px top and bottom, separates them.
    well (g, L::presetDec.getUnion (L::presetInc).toFloat().expanded (1.0f), 5.0f, Palette::well);
    g.setColour (juce::Colours::black);
    g.fillRect ((float) L::presetInc.getX() - 0.5f, (float) L::presetInc.getY() + 3.0f, 1.0f, (float) L::presetInc.getHeight() - 6.0f);

    // The preset name sits on a pale yellow display behind a dark bezel.
    {
        // The bezel is 1.5 px wider on each side and 2 px taller at top and bottom, plus 1 more px
        // at the bottom, since a negative trim extends the rectangle. The field sits 1.5 px inside
        // presetMenu.
        const auto bezel = L::presetMenu.toFloat().expanded (1.5f, 2.0f).withTrimmedBottom (-1.0f);
        well (g, bezel, 4.0f, Palette::well);
        const auto field = L::presetMenu.toFloat().reduced (1.5f, 1.5f);
        juce::Path p;
        p.addRoundedRectangle (field, 2.5f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffefe7bd), 0.0f, field.getY(), juce::Colour (0xffe2d8a4), 0.0f, field.getBottom(), false));
        g.fillPath (p);
        innerShadow (g, p, 2.0f, 0.45f);
        // Glass reflection across the upper half.
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        // The reflection covers the top 42% of the field, inset 2 px at the sides and 1 px at top
        // and bottom.
        g.fillRoundedRectangle (field.withHeight (field.getHeight() * 0.42f).reduced (2.0f, 1.0f), 2.0f);
    }

    // A/B slide switch and the copy button.
    well (g, L::abButton.toFloat().expanded (1.5f), 11.0f, Palette::well);
    well (g, L::abCopy.toFloat().expanded (1.5f), 13.0f, Palette::well);

    // Speaker-style grille mark at the left.
    {
        // The six slots are 2 px tall and repeat every 4 px, at y 62, 66 through 82. Each has a 1
        // px light line directly below it, inset 1 px, ending at y 84.
        const juce::Rectangle<float> grille (16.0f, 62.0f, 58.0f, 22.0f);

        for (int i = 0; i < 6; ++i)
        {
            const auto slot = juce::Rectangle<float> (grille.getX(), grille.getY() + (float) i * 4.0f, grille.getWidth(), 2.0f);
            g.setColour (juce::Colours::black.withAlpha (0.75f));
            g.fillRoundedRectangle (slot, 1.0f);
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.fillRect (slot.withY (slot.getBottom()).withHeight (1.0f).reduced (1.0f, 0.0f));
        }
    }

    drawLogo (g, {172.0f, 73.0f}, 13.0f, juce::Colour (0xffdedad2));

    // Link button well with its caption plate.
    well (g, L::link.toFloat().expanded (1.5f), 12.0f, Palette::well);
    // The caption sits in a 12-row box from y 44, as wide as the link control.
    text (g, "STEREO", font (7.0f, true, 1.0f, 0.12f), {(float) L::link.getX(), 44.0f, (float) L::link.getWidth(), 12.0f}, Palette::printSoft);
}

void drawKnobPrint (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& label)
{
    // knobCentre is local to a knob's frame, so the bounds' position is added to get panel
    // coordinates.
    const auto c = L::knobCentre + bounds.getPosition().toFloat();

    // Scale ticks between the ends of travel, and a white dot at each end.
    for (int i = 0; i <= 10; ++i)
    {
        const float a = L::knobStartAngle + (L::knobEndAngle - L::knobStartAngle) * (float) i / 10.0f;
        const bool major = (i % 5) == 0;
        const auto p0 = onCircle (c, L::knobSkirtRadius + 2.5f, a);
        const auto p1 = onCircle (c, L::knobSkirtRadius + (major ? 6.0f : 4.5f), a);

        if (i != 0 && i != 10)
        {
            g.setColour (Palette::print.withAlpha (major ? 0.8f : 0.55f));
            g.drawLine ({p0, p1}, major ? 1.3f : 1.0f);
        }
    }

    // Each end dot has a slightly larger 25% black copy 0.6 px lower beneath it as a shadow.
    for (float a : {L::knobStartAngle, L::knobEndAngle})
    {
        const auto d = onCircle (c, L::knobDotRadius, a);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (5.2f, 5.2f).withCentre (d.translated (0.0f, 0.6f)));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (4.4f, 4.4f).withCentre (d));
    }

    // The label box extends 20 px past the knob on each side and sits 13 px above its top, so wide
    // labels still centre over the knob.
    printedText (g, label, font (10.5f, true, 1.0f, 0.14f), {(float) bounds.getX() - 20.0f, (float) bounds.getY() - 13.0f, (float) bounds.getWidth() + 40.0f, 10.0f}, Palette::print);
}

void drawOrangeBand (juce::Graphics& g)
{
    // A broad stripe falling from left to right, under the row of knobs.
    const float y0 = 236.0f, y1 = 300.0f, thickness = 13.0f;
    juce::Path band;
    band.startNewSubPath (-2.0f, y0);
    band.lineTo ((float) L::width + 2.0f, y1);
    band.lineTo ((float) L::width + 2.0f, y1 + thickness);
    band.lineTo (-2.0f, y0 + thickness);
    band.closeSubPath();

    shadow (g, band, juce::Colours::black.withAlpha (0.18f), 3, {0, 1});
    g.setGradientFill (juce::ColourGradient (Palette::orange.brighter (0.08f), 0.0f, y0, Palette::orangeDeep, 0.0f, y0 + thickness, false));
    g.fillPath (band);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawLine (-2.0f, y0 + 0.5f, (float) L::width + 2.0f, y1 + 0.5f, 1.0f);

    // A thin companion line below the band.
    g.setColour (Palette::orange.withAlpha (0.85f));
    g.drawLine (-2.0f, y0 + thickness + 4.0f, (float) L::width + 2.0f, y1 + thickness + 4.0f, 1.6f);
}

void drawTypePrint (juce::Graphics& g)
{
    // switchCentre is local to the type switch's frame; adding the frame's origin gives panel
    // coordinates.
    const auto origin = L::type.getPosition().toFloat();
    const auto c = L::switchCentre + origin;

    // Printed mounting ring around the switch's nut.
    g.setColour (Palette::print.withAlpha (0.35f));
    g.drawEllipse (juce::Rectangle<float> (44.0f, 44.0f).withCentre (c), 1.0f);

    // labels and names are matched by index: entry i of each describes the same switch position.
    const juce::Rectangle<int> labels[] = {L::type1Label, L::type2Label, L::type3Label};
    const char* names[] = {"VCA", "FET", "OPTO"};

    // Each label is the click area of its type shortcut, so its ink has to lie
    // inside that area: the three share one face, condensed just enough for
    // the tightest of them (FET) to fit with a pixel to spare on each side.
    constexpr float labelHeight = 11.0f;
    constexpr float labelKerning = 0.02f;
    constexpr float labelInset = 1.0f;
    float labelScale = 1.0f;

    // labelScale takes the smallest ratio of available width to ink width over the three names,
    // starting at 1.0 so the face is never widened. For example, a 22 px label leaves 20 px, and
    // 25 px of ink gives 0.8.
    for (int i = 0; i < 3; ++i)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font (labelHeight, true, 1.0f, labelKerning), names[i], 0.0f, 0.0f);
        const float available = (float) labels[i].getWidth() - 2.0f * labelInset;
        labelScale = juce::jmin (labelScale, available / glyphs.getBoundingBox (0, -1, true).getWidth());
    }

    // Text is placed on half pixels; the margin keeps the rounding inside.
    const auto labelFont = font (labelHeight, true, labelScale * 0.97f, labelKerning);

    for (int i = 0; i < 3; ++i)
    {
        const auto r = labels[i].toFloat();
        // Each label's dot sits at the fixed x 78, level with the label's vertical centre, with a
        // darker copy 0.5 px lower as its shadow.
        const juce::Point<float> dot (78.0f, r.getCentreY());
        g.setColour (juce::Colours::black.withAlpha (0.2f));
        g.fillEllipse (juce::Rectangle<float> (5.6f, 5.6f).withCentre (dot.translated (0.0f, 0.5f)));
        g.setColour (juce::Colour (0xff8d877d));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (dot));
        // The box is reduced only horizontally, so the label keeps the click area's full height
        // for vertical centring.
        printedText (g, names[i], labelFont, r.reduced (labelInset, 0.0f), Palette::orangeDeep, juce::Justification::centredLeft);
    }

    // The caption is 60 px wide from the switch frame's left edge, at y 285.
    printedText (g, "TYPE", font (9.0f, true, 1.0f, 0.16f), {origin.x, 285.0f, 60.0f, 9.0f}, Palette::print);
}

void drawLettering (juce::Graphics& g)
{
    // All three lines are placed relative to aboutHotSpot, at offsets 13, 30 and 51. The last is
    // drawn with plain text, so it has no emboss.
    const auto r = L::aboutHotSpot.toFloat();
    printedText (g, "LUMIDOR", font (17.0f, true, 1.0f, 0.1f), {r.getX() + 3.0f, r.getY() + 13.0f, 200.0f, 13.0f}, juce::Colour (0xff7f796f), juce::Justification::centredLeft);
    printedText (g, "RM4812", font (25.0f, true, 0.94f, 0.02f), {r.getX() + 2.0f, r.getY() + 30.0f, 200.0f, 17.0f}, Palette::orange, juce::Justification::centredLeft);
    text (g, "THREE-CIRCUIT COMPRESSOR", font (6.5f, true, 1.0f, 0.1f), {r.getX() + 3.0f, r.getY() + 51.0f, 200.0f, 5.0f}, Palette::print.withAlpha (0.75f), juce::Justification::centredLeft);
}

// The white disc 0.7 px lower is covered by the dark disc, leaving a light crescent at the bottom
// of the countersink. Each call site passes a different slotAngle.
void drawScrew (juce::Graphics& g, juce::Point<float> c, float slotAngle)
{
    juce::Path head;
    head.addEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (c));

    // Countersink: a dark ring pressed into the paint, lit on its lower edge.
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (c.translated (0.0f, 0.7f)));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (c));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f4f1), c.x - 3.0f, c.y - 3.5f, juce::Colour (0xff76777a), c.x + 3.0f, c.y + 4.0f, false));
    g.fillPath (head);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (head, juce::PathStrokeType (0.6f));

    // Cross recess.
    for (float a : {slotAngle, slotAngle + pi * 0.5f})
    {
        // d is a 3 px half-length along the slot angle, so each recess line is 6 px long through
        // the centre, over a white copy 0.6 px lower.
        const auto d = juce::Point<float> (std::cos (a), std::sin (a)) * 3.0f;
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawLine ({c - d + juce::Point<float> (0.0f, 0.6f), c + d + juce::Point<float> (0.0f, 0.6f)}, 1.1f);
        g.setColour (juce::Colour (0xff2b2b2d));
        g.drawLine ({c - d, c + d}, 1.1f);
    }
}

void drawChevrons (juce::Graphics& g)
{
    // Five chevrons 28 px apart, at y 122 to 234, each 16 px tall between x 309 and 318. A white
    // copy 1 px lower under a faint black stroke makes them look pressed into the metal.
    for (int i = 0; i < 5; ++i)
    {
        const float y = 122.0f + (float) i * 28.0f;
        juce::Path chevron;
        chevron.startNewSubPath (309.0f, y);
        chevron.lineTo (318.0f, y + 8.0f);
        chevron.lineTo (309.0f, y + 16.0f);
        const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.strokePath (chevron, stroke, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (juce::Colours::black.withAlpha (0.09f));
        g.strokePath (chevron, stroke);
    }
}

void drawFootswitchPrint (juce::Graphics& g)
{
    const auto b = L::bypass.toFloat();
    // Printed ring around the footswitch and the LED caption.
    g.setColour (Palette::print.withAlpha (0.3f));
    // The ring is centred 62 px below the control's top, the same depth as the cap centre in
    // drawFootswitch.
    g.drawEllipse (juce::Rectangle<float> (72.0f, 72.0f).withCentre ({b.getCentreX(), b.getY() + 62.0f}), 1.0f);
    printedText (g, "ON", font (8.0f, true, 1.0f, 0.15f), {b.getCentreX() + 12.0f, b.getY() + 13.0f, 20.0f, 7.0f}, Palette::print, juce::Justification::centredLeft);
}

void drawPanel (juce::Graphics& g)
{
    // The panel covers every row below the top bar.
    const auto panel = juce::Rectangle<float> (0.0f, (float) L::barHeight, (float) L::width, (float) (L::height - L::barHeight));
    g.setGradientFill (juce::ColourGradient (Palette::panelTop, 0.0f, panel.getY(), Palette::panelBottom, 0.0f, panel.getBottom(), false));
    g.fillRect (panel);
    grain (g, panel.toNearestInt(), 23, 0.03f);

    // Soft light falling from the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.18f), 40.0f, 110.0f, juce::Colours::white.withAlpha (0.0f), 260.0f, 420.0f, true));
    g.fillRect (panel);

    // The bar casts a shadow onto the panel below it.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), 0.0f, panel.getY(), juce::Colours::black.withAlpha (0.0f), 0.0f, panel.getY() + 9.0f, false));
    // The nine rows under the bar go from 35% black to clear.
    g.fillRect (panel.withHeight (9.0f));

    // Edges of the folded metal.
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    // The left, right and bottom edges each get a 1 px dark line.
    g.fillRect (0.0f, panel.getY(), 1.0f, panel.getHeight());
    g.fillRect ((float) L::width - 1.0f, panel.getY(), 1.0f, panel.getHeight());
    g.fillRect (0.0f, (float) L::height - 1.0f, (float) L::width, 1.0f);

    // The chevrons and the band go down before the screws and printing, so those are drawn over
    // them.
    drawChevrons (g);
    drawOrangeBand (g);

    drawScrew (g, {9.0f, 104.0f}, 0.35f);
    drawScrew (g, {316.0f, 104.0f}, 1.1f);
    drawScrew (g, {9.0f, 445.0f}, 0.8f);
    drawScrew (g, {316.0f, 445.0f}, 0.15f);
    drawKnobPrint (g, L::comp, "COMP");
    drawKnobPrint (g, L::release, "RELEASE");
    drawKnobPrint (g, L::level, "LEVEL");
    drawTypePrint (g);
    drawLettering (g);
    drawFootswitchPrint (g);
}

//==============================================================================
void drawKnob (juce::Graphics& g, float angle)
{
    // drawKnob uses frame-local coordinates, so callers must either set the origin with DrawingAt
    // or draw into a frame cropped to the knob's bounds.
    const auto c = L::knobCentre;
    const float rs = L::knobSkirtRadius, rc = L::knobCapRadius;

    juce::Path skirt;
    skirt.addEllipse (juce::Rectangle<float> (rs * 2.0f, rs * 2.0f).withCentre (c));
    // A wide soft shadow and a tight contact shadow together give the knob height above the panel.
    shadow (g, skirt, juce::Colours::black.withAlpha (0.55f), 7, {1, 4});
    shadow (g, skirt, juce::Colours::black.withAlpha (0.35f), 2, {0, 1});

    // Dark skirt: a shallow cone lit from the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5a5e), c.x - rs * 0.6f, c.y - rs * 0.8f, juce::Colour (0xff17171a), c.x + rs * 0.5f, c.y + rs, false));
    g.fillPath (skirt);

    // Knurling on the skirt turns with the knob.
    for (int i = 0; i < 60; ++i)
    {
        // The 60 lines are 6 degrees apart and offset by angle, so the knurling turns with the
        // knob. light peaks where a is -0.8, upper left in this clockwise-from-top scheme, giving
        // alpha between 0.05 and 0.17.
        const float a = angle + (float) i * 2.0f * pi / 60.0f;
        const float light = 0.5f + 0.5f * std::cos (a - (-0.8f));
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.12f * light));
        g.drawLine ({onCircle (c, rs - 3.2f, a), onCircle (c, rs - 0.6f, a)}, 0.7f);
    }

    // A dark ring on the skirt's edge and a faint light ring 1 px inside it bevel the rim.
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.drawEllipse (juce::Rectangle<float> (rs * 2.0f, rs * 2.0f).withCentre (c), 0.9f);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawEllipse (juce::Rectangle<float> (rs * 2.0f - 2.0f, rs * 2.0f - 2.0f).withCentre (c), 0.6f);

    // White indicator on the skirt, in line with the pointer.
    {
        juce::Path mark;
        // The indicator runs from 1.5 px outside the cap to 1.5 px inside the skirt's edge, along
        // the pointer's angle.
        mark.startNewSubPath (onCircle (c, rc + 1.5f, angle));
        mark.lineTo (onCircle (c, rs - 1.5f, angle));
        g.setColour (juce::Colour (0xfff5f3ee));
        g.strokePath (mark, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // White cap with its own small shadow on the skirt.
    juce::Path cap;
    cap.addEllipse (juce::Rectangle<float> (rc * 2.0f, rc * 2.0f).withCentre (c));
    // The cap's shadow falls on the skirt, drawn after the knurling and the indicator so it covers
    // them near the cap.
    shadow (g, cap, juce::Colours::black.withAlpha (0.6f), 3, {0, 2});
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffdfcf9), c.x - rc * 0.7f, c.y - rc * 0.8f, juce::Colour (0xffbdbab3), c.x + rc * 0.6f, c.y + rc, false));
    g.fillPath (cap);

    // Concave centre: a faint inner ring and a highlight on the far side.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.08f), c.x, c.y - rc * 0.6f, juce::Colours::white.withAlpha (0.25f), c.x, c.y + rc * 0.7f, false));
    g.fillEllipse (juce::Rectangle<float> (rc * 1.5f, rc * 1.5f).withCentre (c));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawEllipse (juce::Rectangle<float> (rc * 2.0f, rc * 2.0f).withCentre (c), 0.7f);

    juce::Path pointer;
    // The pointer starts 3.5 px from the centre and stops 2 px short of the cap's edge.
    pointer.startNewSubPath (onCircle (c, 3.5f, angle));
    pointer.lineTo (onCircle (c, rc - 2.0f, angle));
    g.setColour (juce::Colour (0xff1e1d1b));
    g.strokePath (pointer, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** Draws into a control's bounds as if they were the whole frame. */
struct DrawingAt
{
    // save is constructed before the body runs, so the state is saved before the origin moves. The
    // clip is set in the new coordinates, and leaving the scope restores both.
    DrawingAt (juce::Graphics& g, juce::Rectangle<int> bounds)
        : save (g)
    {
        g.setOrigin (bounds.getPosition());
        g.reduceClipRegion (bounds.withZeroOrigin());
    }

    juce::Graphics::ScopedSaveState save;
};

juce::Image frameOf (const juce::Image& bg, juce::Rectangle<int> bounds)
{
    // The target size equals the area's size, so the crop is a 1:1 copy.
    return crop (bg, bounds, bounds.getWidth(), bounds.getHeight());
}

//==============================================================================
void drawHexNut (juce::Graphics& g, juce::Point<float> c, float radius)
{
    // The washer's diameter is 2.5 times radius, the hex's corner radius equals radius (rotated
    // pi/6), and the bushing's diameter is 1.1 times radius. Radius 10.5 gives a 26.25 px washer
    // and an 11.55 px bushing.
    juce::Path washer;
    washer.addEllipse (juce::Rectangle<float> (radius * 2.5f, radius * 2.5f).withCentre (c));
    shadow (g, washer, juce::Colours::black.withAlpha (0.45f), 5, {1, 3});
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeeeeea), c.x - radius, c.y - radius, juce::Colour (0xff77777a), c.x + radius, c.y + radius, false));
    g.fillPath (washer);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.strokePath (washer, juce::PathStrokeType (0.7f));

    juce::Path hex;
    hex.addPolygon (c, 6, radius, pi / 6.0f);
    shadow (g, hex, juce::Colours::black.withAlpha (0.6f), 2, {0, 1});
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4c4c50), c.x - radius, c.y - radius, juce::Colour (0xff141416), c.x + radius * 0.8f, c.y + radius, false));
    g.fillPath (hex);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.strokePath (hex, juce::PathStrokeType (0.8f));

    // The threaded bushing the lever comes out of.
    juce::Path bushing;
    bushing.addEllipse (juce::Rectangle<float> (radius * 1.1f, radius * 1.1f).withCentre (c));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd0d0cc), c.x - radius * 0.5f, c.y - radius * 0.5f, juce::Colour (0xff4a4a4c), c.x + radius * 0.5f, c.y + radius * 0.5f, false));
    g.fillPath (bushing);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (bushing, juce::PathStrokeType (0.7f));
}

/** position: -1 lever up, 0 centred (facing the viewer), +1 down. */
void drawBatLever (juce::Graphics& g, juce::Point<float> c, int position)
{
    const juce::Colour chromeLight (0xfffbfbf8), chromeMid (0xffb9bab8), chromeDark (0xff5b5c5e);

    // Position 0 draws only the tip ball and returns before any of the lever geometry below.
    if (position == 0)
    {
        // Seen end-on: only the rounded tip of the lever, a bright ball.
        juce::Path ball;
        ball.addEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (c));
        shadow (g, ball, juce::Colours::black.withAlpha (0.7f), 4, {1, 3});
        juce::ColourGradient grad (chromeLight, c.x - 2.5f, c.y - 3.0f, chromeDark, c.x + 6.0f, c.y + 6.0f, true);
        grad.addColour (0.45, chromeMid);
        g.setGradientFill (grad);
        g.fillPath (ball);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.strokePath (ball, juce::PathStrokeType (0.7f));
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.fillEllipse (juce::Rectangle<float> (3.0f, 2.4f).withCentre (c.translated (-2.2f, -2.6f)));
        return;
    }

    // dir flips the lever: the tip is 23 px above the bushing for -1 and 23 px below it for +1.
    const float dir = (float) position;
    const float length = 23.0f;
    const auto tip = c.translated (0.0f, dir * length);

    // A bat-shaped lever: slim at the bushing, flaring towards a rounded tip.
    juce::Path lever;
    // Two cubic sides widen from a half-width of 2.8 at the bushing to 5 at the tip, and circles
    // round both ends. Non-zero winding makes the overlapping circles add to the outline instead
    // of cancelling it.
    lever.startNewSubPath (c.x - 2.8f, c.y);
    lever.cubicTo (c.x - 2.6f, c.y + dir * length * 0.5f, tip.x - 4.6f, tip.y - dir * 6.0f, tip.x - 5.0f, tip.y);
    lever.lineTo (tip.x + 5.0f, tip.y);
    lever.cubicTo (tip.x + 4.6f, tip.y - dir * 6.0f, c.x + 2.6f, c.y + dir * length * 0.5f, c.x + 2.8f, c.y);
    lever.closeSubPath();
    lever.addEllipse (juce::Rectangle<float> (5.6f, 5.6f).withCentre (c));
    lever.addEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (tip));
    lever.setUsingNonZeroWinding (true);

    // The lever leans towards the viewer; its shadow falls down and right.
    shadow (g, lever, juce::Colours::black.withAlpha (0.55f), 4, {3, position < 0 ? 2 : 6});

    // Both y values are 0, so the shading runs across the lever's width only: dark edges, with a
    // bright band at 28% and mid grey at 55%.
    juce::ColourGradient grad (chromeDark, c.x - 5.0f, 0.0f, chromeDark.darker (0.3f), c.x + 5.0f, 0.0f, false);
    grad.addColour (0.28, chromeLight);
    grad.addColour (0.55, chromeMid);
    g.setGradientFill (grad);
    g.fillPath (lever);

    // A bright streak along the lever's lit side.
    juce::Path streak;
    streak.startNewSubPath (c.x - 1.2f, c.y + dir * 3.0f);
    streak.lineTo (tip.x - 2.2f, tip.y - dir * 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.strokePath (streak, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (lever, juce::PathStrokeType (0.7f));

    // Highlight on the tip.
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.fillEllipse (juce::Rectangle<float> (3.0f, 2.2f).withCentre (tip.translated (-1.8f, -1.8f)));
}

//==============================================================================
void drawFootswitch (juce::Graphics& g, bool on, bool pressed)
{
    // The LED and cap centres are frame-local; callers provide the origin.
    const juce::Point<float> led (45.0f, 16.0f), c (45.0f, 62.0f);

    // LED in a chrome bezel.
    {
        juce::Path bezel;
        bezel.addEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (led));
        shadow (g, bezel, juce::Colours::black.withAlpha (0.45f), 3, {0, 2});
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeeeeea), led.x - 6.0f, led.y - 6.0f, juce::Colour (0xff6b6b6e), led.x + 6.0f, led.y + 6.0f, false));
        g.fillPath (bezel);

        // The glow is only drawn when on: a radial fade out to 15 px around the LED, under the
        // lens.
        if (on)
        {
            juce::ColourGradient glow (juce::Colour (0xffff3a2a).withAlpha (0.55f), led.x, led.y, juce::Colour (0xffff3a2a).withAlpha (0.0f), led.x + 15.0f, led.y, true);
            g.setGradientFill (glow);
            g.fillEllipse (juce::Rectangle<float> (30.0f, 30.0f).withCentre (led));
        }

        const auto lens = juce::Rectangle<float> (10.0f, 10.0f).withCentre (led);
        const juce::Colour core = on ? juce::Colour (0xffff5a40) : juce::Colour (0xff5c1512);
        const juce::Colour rim = on ? juce::Colour (0xffc8140e) : juce::Colour (0xff2a0807);
        // When on, the lens goes from a pale centre to a bright red rim; when off, from a slightly
        // lifted dark core to a near-black rim.
        g.setGradientFill (juce::ColourGradient (on ? juce::Colour (0xffffd2b8) : core.brighter (0.3f), led.x - 1.5f, led.y - 1.5f, rim, led.x + 5.0f, led.y + 5.0f, true));
        g.fillEllipse (lens);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (lens, 0.7f);
        g.setColour (juce::Colours::white.withAlpha (on ? 0.85f : 0.45f));
        g.fillEllipse (juce::Rectangle<float> (3.0f, 2.2f).withCentre (led.translated (-1.8f, -2.0f)));
    }

    // Dark mounting ring.
    juce::Path ring;
    ring.addEllipse (juce::Rectangle<float> (60.0f, 60.0f).withCentre (c));
    shadow (g, ring, juce::Colours::black.withAlpha (0.5f), 6, {1, 4});
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4a4e), c.x - 20.0f, c.y - 25.0f, juce::Colour (0xff111113), c.x + 20.0f, c.y + 28.0f, false));
    g.fillPath (ring);

    for (int i = 0; i < 48; ++i)
    {
        // 48 ticks 7.5 degrees apart, brightest where a is -0.8, the same upper-left light as the
        // knob's knurling.
        const float a = (float) i * 2.0f * pi / 48.0f;
        const float light = 0.5f + 0.5f * std::cos (a + 0.8f);
        g.setColour (juce::Colours::white.withAlpha (0.04f + 0.1f * light));
        g.drawLine ({onCircle (c, 26.5f, a), onCircle (c, 29.3f, a)}, 0.8f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.strokePath (ring, juce::PathStrokeType (0.9f));

    juce::Path hole;
    // The 46 px dark hole sits inside the 60 px ring, so a 7 px band of ring shows around it.
    hole.addEllipse (juce::Rectangle<float> (46.0f, 46.0f).withCentre (c));
    g.setColour (juce::Colour (0xff0b0b0c));
    g.fillPath (hole);
    innerShadow (g, hole, 2.0f, 0.8f);

    // The chrome cap: domed, stepping down and darkening when pressed.
    const float capRadius = pressed ? 18.5f : 20.0f;
    const auto capCentre = c.translated (0.0f, pressed ? 1.2f : 0.0f);
    juce::Path cap;
    cap.addEllipse (juce::Rectangle<float> (capRadius * 2.0f, capRadius * 2.0f).withCentre (capCentre));
    shadow (g, cap, juce::Colours::black.withAlpha (0.8f), pressed ? 2 : 5, {0, pressed ? 1 : 3});

    const float dim = pressed ? 0.25f : 0.0f;
    // The radial chrome gradient is centred up and left of the cap's centre, so the brightest spot
    // falls on the upper left of the dome.
    juce::ColourGradient chrome (juce::Colour (0xffffffff).darker (dim), capCentre.x - 7.0f, capCentre.y - 9.0f, juce::Colour (0xff3e3f42).darker (dim), capCentre.x + 14.0f, capCentre.y + 18.0f, true);
    chrome.addColour (0.35, juce::Colour (0xffc9cac8).darker (dim));
    chrome.addColour (0.7, juce::Colour (0xff8a8b8d).darker (dim));
    g.setGradientFill (chrome);
    g.fillPath (cap);

    // Machined rings on the dome.
    for (float r : {7.0f, 11.5f, 15.5f})
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.drawEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (capCentre), 0.6f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawEllipse (juce::Rectangle<float> (r * 2.0f + 1.2f, r * 2.0f + 1.2f).withCentre (capCentre), 0.5f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (cap, juce::PathStrokeType (0.8f));
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.45f : 0.75f));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 5.0f).withCentre (capCentre.translated (-6.0f, -9.0f)));
}
} // namespace

//==============================================================================
void drawLogo (juce::Graphics& g, juce::Point<float> centre, float letterHeight, juce::Colour ink)
{
    // The emblem, gap and measured text are centred as one group on centre.x. letterHeight 13
    // gives an 18.85 px emblem and a 5.85 px gap. The text box is 20 px wider than the measured
    // text.
    const auto f = font (letterHeight / 0.627f, true, 1.0f, 0.22f);
    const float textWidth = f.getStringWidthFloat ("TALVOR");
    const float emblem = letterHeight * 1.45f;
    const float gap = letterHeight * 0.45f;
    const float total = emblem + gap + textWidth;
    const float left = centre.x - total * 0.5f;

    // Emblem: an orange disc with a light wave cut through it.
    const auto disc = juce::Rectangle<float> (emblem, emblem).withCentre ({left + emblem * 0.5f, centre.y});
    g.setGradientFill (juce::ColourGradient (Palette::orange.brighter (0.2f), disc.getX(), disc.getY(), Palette::orangeDeep, disc.getRight(), disc.getBottom(), false));
    g.fillEllipse (disc);
    juce::Path wave;
    const float w = disc.getWidth();
    // The wave runs from 16% to 84% across the disc, with control points 38% above and below its
    // centre line and a stroke 11% of the disc's width.
    wave.startNewSubPath (disc.getX() + w * 0.16f, disc.getCentreY());
    wave.cubicTo (disc.getX() + w * 0.36f, disc.getCentreY() - w * 0.38f, disc.getX() + w * 0.52f, disc.getCentreY() + w * 0.38f, disc.getX() + w * 0.84f, disc.getCentreY() - w * 0.05f);
    g.setColour (juce::Colour (0xff1e1f22));
    g.strokePath (wave, juce::PathStrokeType (w * 0.11f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    text (g, "TALVOR", f, {disc.getRight() + gap, centre.y - letterHeight, textWidth + 20.0f, letterHeight * 2.0f}, ink, juce::Justification::centredLeft);
}

juce::Image panelBase()
{
    // The panel is painted before the top bar, and the result has no controls on it, so strips can
    // be cut from it.
    auto image = canvas (L::width, L::height);
    juce::Graphics g (image);
    drawPanel (g);
    drawTopBar (g);
    return image;
}

juce::Image background (const juce::Image& base)
{
    // The full picture, with the panel's controls at rest: knobs at their
    // double-click values, the switch at VCA, the footswitch off.
    auto image = base.createCopy();
    juce::Graphics g (image);

    // angleAt maps 0 to 1 linearly onto the travel, so 0.2 sits a fifth of the way from the start
    // angle.
    const auto angleAt = [] (float v)
    { return L::knobStartAngle + (L::knobEndAngle - L::knobStartAngle) * v; };
    {
        // Each control gets its own scope, so the origin and clip are restored before the next
        // control.
        DrawingAt at (g, L::comp);
        drawKnob (g, angleAt (0.2f));
    }
    {
        DrawingAt at (g, L::release);
        drawKnob (g, angleAt (0.5f));
    }
    {
        DrawingAt at (g, L::level);
        drawKnob (g, angleAt (0.5f));
    }
    {
        DrawingAt at (g, L::type);
        drawHexNut (g, L::switchCentre, 10.5f);
        // Position -1 is the raised lever, the first frame of typeSwitchStrip.
        drawBatLever (g, L::switchCentre, -1);
    }
    {
        DrawingAt at (g, L::bypass);
        // Off and not pressed, the first frame of footswitchStrip.
        drawFootswitch (g, false, false);
    }
    return image;
}

juce::Image knobStrip (const juce::Image& bg, juce::Rectangle<int> bounds)
{
    const auto base = frameOf (bg, bounds);
    std::vector<juce::Image> frames;

    // 101 frames: frame k is k% of the way through the travel, so frame 0 is at the start angle
    // and frame 100 at the end.
    for (int k = 0; k <= 100; ++k)
    {
        auto frame = base.createCopy();
        juce::Graphics g (frame);
        drawKnob (g, L::knobStartAngle + (L::knobEndAngle - L::knobStartAngle) * (float) k / 100.0f);
        frames.push_back (frame);
    }

    // The knob strips are converted to RGB, which drops their alpha channel.
    return stack (frames, juce::Image::RGB);
}

juce::Image typeSwitchStrip (const juce::Image& bg)
{
    const auto base = frameOf (bg, L::type);
    std::vector<juce::Image> frames;

    // Frames are ordered up, centred, down.
    for (int position : {-1, 0, 1})
    {
        auto frame = base.createCopy();
        juce::Graphics g (frame);
        drawHexNut (g, L::switchCentre, 10.5f);
        drawBatLever (g, L::switchCentre, position);
        frames.push_back (frame);
    }

    return stack (frames, juce::Image::RGB);
}

juce::Image footswitchStrip (const juce::Image& bg)
{
    const auto base = frameOf (bg, L::bypass);
    std::vector<juce::Image> frames;

    for (int k = 0; k < 4; ++k)
    {
        auto frame = base.createCopy();
        juce::Graphics g (frame);
        // k maps to on = k >= 2 and pressed = k odd: off up, off pressed, on up, on pressed.
        drawFootswitch (g, k >= 2, (k % 2) == 1);
        frames.push_back (frame);
    }

    return stack (frames, juce::Image::RGB);
}

juce::Image about()
{
    auto image = canvas (L::width, L::height);
    juce::Graphics g (image);

    // The panel occupies x 4 to 321 and y 48 to 414 of the full canvas, with a shadow around it.
    const juce::Rectangle<float> panel (4.0f, 48.0f, 317.0f, 366.0f);
    juce::Path outline;
    outline.addRoundedRectangle (panel, 9.0f);

    shadow (g, outline, juce::Colours::black.withAlpha (0.6f), 4, {0, 1});
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2d2e32), 0.0f, panel.getY(), juce::Colour (0xff19191c), 0.0f, panel.getBottom(), false));
    g.fillPath (outline);
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);
        grain (g, panel.toNearestInt(), 37, 0.02f);
    }

    g.setColour (juce::Colour (0xffbdb9b1).withAlpha (0.55f));
    g.drawRoundedRectangle (panel.reduced (3.5f), 6.5f, 1.0f);
    g.setColour (juce::Colours::black);
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    drawLogo (g, {162.5f, 72.0f}, 12.0f, juce::Colour (0xffe7e3dc));

    const auto nameFont = font (15.0f, true, 1.0f, 0.1f);
    // The first word's width includes a trailing space, so the second word starts one space later.
    // The pair is centred on x 162.5, half the canvas width.
    const float lw = nameFont.getStringWidthFloat ("LUMIDOR ");
    const float rw = nameFont.getStringWidthFloat ("RM4812");
    const float x0 = 162.5f - (lw + rw) * 0.5f;
    text (g, "LUMIDOR", nameFont, {x0, 88.0f, lw, 12.0f}, juce::Colour (0xffa9a49b), juce::Justification::centredLeft);
    text (g, "RM4812", nameFont, {x0 + lw, 88.0f, rw + 4.0f, 12.0f}, Palette::orange, juce::Justification::centredLeft);

    // The version row: the panel's label writes the number from x 150.
    text (g, "VERSION", font (9.0f, true, 1.0f, 0.16f), {60.0f, 119.0f, 82.0f, 6.0f}, juce::Colour (0xff8d8982), juce::Justification::centredRight);

    auto rule = [&g] (float y)
    {
        // The rule is 277 px wide from x 24, clear at both ends and half-opaque grey in the
        // middle.
        juce::ColourGradient grad (juce::Colour (0x00d3d3d3), 24.0f, y, juce::Colour (0x00d3d3d3), 301.0f, y, false);
        grad.addColour (0.5, juce::Colour (0x80d3d3d3));
        g.setGradientFill (grad);
        g.fillRect (24.0f, y, 277.0f, 1.0f);
    };

    rule (140.0f);

    const auto heading = font (8.5f, true, 1.0f, 0.18f);
    const auto body = font (10.5f, false);
    const juce::Colour grey (0xffd3d3d3), soft (0xffa6a29b);

    // Each block puts an orange heading at y, then lines every 14 px from y + 14. The first line
    // is brighter than the rest.
    auto block = [&] (float y, const juce::String& title, const juce::StringArray& lines)
    {
        text (g, title, heading, {20.0f, y, 285.0f, 6.0f}, Palette::orange);

        for (int i = 0; i < lines.size(); ++i)
            text (g, lines[i], body, {20.0f, y + 14.0f + (float) i * 14.0f, 285.0f, 8.0f}, i == 0 ? grey : soft);
    };

    block (153.0f, "CIRCUIT MODELLING", {"VCA, FET and optical gain cells", "solved sample by sample at twice the rate"});
    block (208.0f, "DESIGN AND DEVELOPMENT", {"Talvor Audio Engineering", "Panel art and interface by the Talvor studio"});
    rule (263.0f);

    const auto legal = font (8.6f, false);
    const juce::StringArray notices{"Copyright 2026 Talvor. All rights reserved.",
                                    "Lumidor and RM4812 are trademarks of Talvor.",
                                    "VST is a registered trademark of",
                                    "Steinberg Media Technologies GmbH.",
                                    "Built with the JUCE framework."};

    // Notices are spaced 13 px apart from y 278, so the fifth is at 330, above the rule at 350.
    for (int i = 0; i < notices.size(); ++i)
        text (g, notices[i], legal, {20.0f, 278.0f + (float) i * 13.0f, 285.0f, 6.0f}, soft);

    rule (350.0f);
    text (g, "www.talvor-audio.example", font (9.5f, true, 1.0f, 0.05f), {20.0f, 364.0f, 285.0f, 7.0f}, grey);
    text (g, "CLICK ANYWHERE TO CLOSE", font (7.0f, true, 1.0f, 0.2f), {20.0f, 392.0f, 285.0f, 5.0f}, juce::Colour (0xff6f6b65));
    return image;
}
} // namespace MainPanelArt
