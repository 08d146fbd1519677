#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary knob drawn from a vertical film strip: the slider's value picks one
    frame, which is stretched over the whole component. Value handling, dragging
    and listeners are the framework slider's. */
class TalvorKnob : public juce::Slider
{
public:
    explicit TalvorKnob (const juce::String& componentName);
    ~TalvorKnob() override;

    /** Hands the knob its strip of numFrames frames stacked from the top. The flag
        is kept for callers that pass a layout hint; nothing reads it. A null image
        makes the knob draw nothing. */
    void setImage (juce::Image newImage, int newNumFrames, bool flag);

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    int numFrames = 0;
    bool layoutFlag = false;
    int frameWidth = 0;
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorKnob)
};
