#pragma once

#include <juce_graphics/juce_graphics.h>

/** The dialogs' pictures: panels, header captions, alert icons and the
    two-frame button strips (up with a bright caption, pressed with a dim one). */
namespace DialogArt
{
juce::Image alertPanel();
juce::Image browserPanel();
juce::Image headerCaption (const juce::String& caption);
juce::Image warningIcon();
juce::Image successIcon();
juce::Image failureIcon();
juce::Image buttonStrip (const juce::String& caption);
} // namespace DialogArt
