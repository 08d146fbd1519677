#pragma once

#include <juce_graphics/juce_graphics.h>

/** The main panel's pictures: the background, the knobs, the type switch, the
    footswitch and the about picture. The control strips are cut from the bare
    panel they sit on (the panel without its controls), so they take it as
    their argument. */
namespace MainPanelArt
{
/** The panel and the top bar with every print and well, but no controls. */
juce::Image panelBase();
/** The window's background: the bare panel with the controls drawn at rest. */
juce::Image background (const juce::Image& panelBase);
juce::Image knobStrip (const juce::Image& panelBase, juce::Rectangle<int> bounds);
juce::Image typeSwitchStrip (const juce::Image& panelBase);
juce::Image footswitchStrip (const juce::Image& panelBase);
juce::Image about();

/** The maker's emblem and word mark, centred on a point, sized by the height of
    the letters. Shared with the about picture. */
void drawLogo (juce::Graphics& g, juce::Point<float> centre, float letterHeight, juce::Colour ink);
} // namespace MainPanelArt
