#pragma once

#include "Talvor4StateButton.h"

/** A latching footswitch: the four frames are off and up, off and pressed, on
    and up, on and pressed. Drawn at 40 % opacity while disabled. */
class Talvor4StateButton3PDT : public Talvor4StateButton
{
public:
    explicit Talvor4StateButton3PDT (const juce::String& componentName);
    ~Talvor4StateButton3PDT() override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Talvor4StateButton3PDT)
};
