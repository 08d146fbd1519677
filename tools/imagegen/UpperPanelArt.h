#pragma once

#include <juce_graphics/juce_graphics.h>

/** The top bar's buttons. Each frame shows the bar behind the control (cut
    from the background at the control's bounds), then the control on it. */
namespace UpperPanelArt
{
juce::Image fileButton (const juce::Image& background);
juce::Image arrowButton (const juce::Image& background, bool pointsRight);
juce::Image abSlide (const juce::Image& background);
juce::Image copyButton (const juce::Image& background, bool aToB);
juce::Image linkButton (const juce::Image& background);
} // namespace UpperPanelArt
