#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A multi-position lever switch drawn from a vertical film strip. The value
    steps through the frames (interval 1 / (frames - 1)); the frame is drawn at
    its own size in the top-left corner. A drag over controllableImageHeight
    pixels from the top of the track spans the whole range, top = minimum. */
class TalvorVerticalSwitch2 : public juce::Slider
{
public:
    explicit TalvorVerticalSwitch2 (const juce::String& componentName);
    ~TalvorVerticalSwitch2() override;

    /** Hands the switch its strip and makes the range step once per frame.
        A null image (or a strip without frames) makes the switch draw nothing
        and leaves the range alone. */
    void setImage (juce::Image newImage, int newNumFrames);

    /** Height in pixels of the drag zone that spans the whole range. Heights of
        0 or less would divide by zero and are ignored. */
    void setControllableImageHeight (int h);

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    void paint (juce::Graphics& g) override;

private:
    double trackScale() const noexcept;

    juce::Image image;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    double controllableImageHeight = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorVerticalSwitch2)
};
