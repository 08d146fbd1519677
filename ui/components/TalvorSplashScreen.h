#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The about panel: the about picture, as large as the editor, with the version
    written on it. It lies hidden over the editor; show() makes it the modal
    component and a press anywhere on it hides it again. Modal state is entered
    and left without a blocking loop. */
class TalvorSplashScreen : public juce::Component
{
public:
    explicit TalvorSplashScreen (const juce::String& componentName);
    ~TalvorSplashScreen() override;

    /** The version line, set without notification. */
    void setVersion (juce::String& text);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Input meant for the window around the editor (the standalone app's
        title bar, its close button above all) is not held up while this is
        up; the editor underneath stays blocked. */
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    virtual void show();
    virtual void hide();

private:
    juce::Image image;
    std::unique_ptr<juce::Label> versionLabel_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorSplashScreen)
};
