#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle button drawn from a four-frame strip (off, off under the mouse, on
    under the mouse, on); drawn at 40 % opacity while disabled. */
class Talvor4StateButton : public juce::Button
{
public:
    explicit Talvor4StateButton (const juce::String& componentName);
    ~Talvor4StateButton() override;

    /** Hands the button its four-frame strip; a null image keeps the frame sizes
        but makes the button draw nothing. */
    void setImage (juce::Image newImage);

    /** Height of one frame, or 0 without an image. */
    virtual int getImageHeight();
    /** Width of the strip, or 0 without an image. */
    virtual int getImageWidth();

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Draws one frame over the whole component at the opacity the enabled
        state asks for. */
    void drawStateFrame (juce::Graphics& g, int frame);

private:
    juce::Image image;
    int frameWidth = 0;
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Talvor4StateButton)
};
