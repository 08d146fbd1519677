#pragma once

#include <juce_graphics/juce_graphics.h>

/** The main panel's pictures: the background, the knobs, the type switch, the
    footswitch and the about picture. The control strips are cut from the
    background they sit on, so they take the background as their argument. */
namespace MainPanelArt
{
juce::Image background();
juce::Image knobStrip (const juce::Image& background, juce::Rectangle<int> bounds);
juce::Image typeSwitchStrip (const juce::Image& background);
juce::Image footswitchStrip (const juce::Image& background);
juce::Image about();

/** The maker's emblem and word mark, centred on a point, sized by the height of
    the letters. Shared with the about picture. */
void drawLogo (juce::Graphics& g, juce::Point<float> centre, float letterHeight, juce::Colour ink);
} // namespace MainPanelArt
