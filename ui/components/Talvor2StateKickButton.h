#pragma once

#include "Talvor2StateButton.h"

/** A momentary button drawn from a two-frame strip: frame 1 while held down.
    Without an image it draws nothing and serves as an invisible click area. */
class Talvor2StateKickButton : public Talvor2StateButton
{
public:
    explicit Talvor2StateKickButton (const juce::String& componentName);
    ~Talvor2StateKickButton() override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Talvor2StateKickButton)
};
