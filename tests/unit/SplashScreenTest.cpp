/*
 * Tests for the about panel. It starts hidden at 325 by 454 with an empty version label, and it
 * shows the version text without notifying label listeners. Once shown it is modal over its
 * parent's controls until a press on it hides it, but presses on the version line go to the label
 * instead. It paints its embedded picture scaled to its bounds. EditorStandIn gives the panel a
 * parent and a control, so that the blocking effect of the modal panel can be observed.
 */
#include "LumidorRM4812BinImg.h"
#include "WidgetTestSupport.h"
#include "ui/components/TalvorSplashScreen.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
// Finds the panel's child named versionLabel_ and returns null when there is none or it is not a
// Label; the tests assert against null before use.
juce::Label* versionLabelOf (TalvorSplashScreen& panel)
{
    for (auto* child : panel.getChildren())
        if (child->getName() == "versionLabel_")
            return dynamic_cast<juce::Label*> (child);

    return nullptr;
}

/** The editor's part in this: a parent with a control under the panel. */
struct EditorStandIn
{
    // The panel is added hidden over the whole parent area, with the control underneath it, so
    // that blocking by the modal panel can be checked.
    EditorStandIn()
    {
        editor.setSize (325, 454);
        editor.addAndMakeVisible (control);
        control.setBounds (10, 10, 50, 20);
        editor.addChildComponent (panel);
        panel.setBounds (0, 0, 325, 454);
    }

    juce::Component editor;
    juce::TextButton control{"control"};
    TalvorSplashScreen panel{"aboutContainer_"};
};
} // namespace

TEST (TalvorSplashScreen, StartsHiddenAtThePictureSizeWithAnEmptyVersionLine)
{
    TalvorSplashScreen panel ("aboutContainer_");
    EXPECT_EQ (panel.getName(), "aboutContainer_");
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.getWidth(), 325);
    EXPECT_EQ (panel.getHeight(), 454);

    auto* label = versionLabelOf (panel);
    ASSERT_NE (label, nullptr);
    EXPECT_TRUE (label->isVisible());
    // The label sits at 150,112, 100 wide and 16 high, inside the picture area.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (150, 112, 100, 16));
    EXPECT_TRUE (label->getText().isEmpty());
    EXPECT_EQ (label->getJustificationType(), juce::Justification::bottomLeft);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (211, 211, 211));
}

TEST (TalvorSplashScreen, SetVersionShowsTheTextWithoutNotifying)
{
    struct Counter : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++calls; }
        int calls = 0;
    } counter;

    TalvorSplashScreen panel ("aboutContainer_");
    auto* label = versionLabelOf (panel);
    ASSERT_NE (label, nullptr);
    label->addListener (&counter);

    juce::String version = juce::String ("1.0.1") + " (64bit)";
    panel.setVersion (version);
    EXPECT_EQ (label->getText(), "1.0.1 (64bit)");
    // No listener call is made, because the text is set without a change notification.
    EXPECT_EQ (counter.calls, 0);
    label->removeListener (&counter);
}

TEST (TalvorSplashScreen, ShowIsModalAndAPressHidesIt)
{
    EditorStandIn s;
    EXPECT_FALSE (s.control.isCurrentlyBlockedByAnotherModalComponent());

    s.panel.show();
    EXPECT_TRUE (s.panel.isVisible());
    EXPECT_TRUE (s.panel.isCurrentlyModal());
    EXPECT_TRUE (s.control.isCurrentlyBlockedByAnotherModalComponent());

    // A press over the picture (any button) reaches the panel and hides it.
    const juce::Point<int> onPicture (40, 300);
    // 40,300 lies outside the version label, so the press reaches the panel itself; a right-button
    // press hides it too.
    ASSERT_EQ (s.panel.getComponentAt (onPicture), &s.panel);
    s.panel.mouseDown (mouseAt (s.panel, onPicture.toFloat(), juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (s.panel.isVisible());
    EXPECT_FALSE (s.panel.isCurrentlyModal());
    EXPECT_FALSE (s.control.isCurrentlyBlockedByAnotherModalComponent());

    // Shown again after hiding, and hidden directly.
    s.panel.show();
    EXPECT_TRUE (s.panel.isCurrentlyModal());
    s.panel.hide();
    EXPECT_FALSE (s.panel.isVisible());
    // Once the panel is hidden, no component is left modal and the parent's controls respond
    // again.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (TalvorSplashScreen, PressOnTheVersionLineGoesToTheLabel)
{
    EditorStandIn s;
    s.panel.show();
    auto* label = versionLabelOf (s.panel);
    ASSERT_NE (label, nullptr);

    // The label takes its own presses, so the panel stays up.
    EXPECT_EQ (s.panel.getComponentAt (juce::Point<int> (160, 120)), label);
    label->mouseDown (mouseAt (*label, {10.0f, 8.0f}));
    EXPECT_TRUE (s.panel.isVisible());
    EXPECT_TRUE (s.panel.isCurrentlyModal());
    s.panel.hide();
}

TEST (TalvorSplashScreen, PaintStretchesThePictureOverTheBounds)
{
    // The reference picture is decoded from the embedded image data, so the painted panel can be
    // compared pixel by pixel.
    const auto about = juce::ImageFileFormat::loadFrom (LumidorRM4812BinImg::about_png, (size_t) LumidorRM4812BinImg::about_pngSize);
    ASSERT_TRUE (about.isValid());

    TalvorSplashScreen panel ("aboutContainer_");
    // At its natural size the panel's paint matches the picture exactly at three points spread
    // over it.
    const auto natural = paintOf (panel);
    for (auto p : {juce::Point<int> (0, 0), juce::Point<int> (162, 200), juce::Point<int> (320, 410)})
        EXPECT_EQ (natural.getPixelAt (p.x, p.y).getARGB(), about.getPixelAt (p.x, p.y).getARGB()) << p.toString();

    // Twice the size: the margins stay clear, the middle is the picture's middle.
    panel.setSize (650, 908);
    // At twice the size, pixels near the corners stay transparent while 325,500 near the middle is
    // opaque.
    const auto doubled = paintOf (panel);
    EXPECT_EQ (doubled.getPixelAt (3, 3).getAlpha(), 0);
    EXPECT_EQ (doubled.getPixelAt (325, 500).getAlpha(), 255);
    EXPECT_EQ (doubled.getPixelAt (645, 900).getAlpha(), 0);
}
