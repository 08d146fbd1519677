#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A momentary button drawn from a two-frame strip: frame 1 while held down.
    Without an image it draws nothing and serves as an invisible click area. */
class Talvor2StateKickButton : public juce::Button
{
public:
    explicit Talvor2StateKickButton (const juce::String& componentName);
    ~Talvor2StateKickButton() override;

    /** Hands the button its two-frame strip; a null image keeps the frame sizes
        but makes the button draw nothing. May be called at any time. */
    void setImage (juce::Image newImage);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image image;
    int frameWidth = 0;
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Talvor2StateKickButton)
};
