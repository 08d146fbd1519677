/*
 * Unit tests for a rotary knob, a vertical switch and four kinds of film-strip button. Each widget
 * gets a strip from indexedStrip, where frame k paints red k, so reading a pixel through frameAt
 * tells which frame the widget drew. A test builds a fresh widget, then sets its image, bounds and
 * value or button state. It paints the widget offscreen with paintOf and compares the frame read
 * at chosen pixels. The switch tests also drive real mouseDown and mouseUp calls with synthetic
 * events, and the button tests pick the concrete class from a short name through makeButton and
 * framesOf.
 */
#include "WidgetTestSupport.h"
#include "ui/components/Talvor2StateButton.h"
#include "ui/components/Talvor2StateKickButton.h"
#include "ui/components/Talvor4StateButton.h"
#include "ui/components/Talvor4StateButton3PDT.h"
#include "ui/components/TalvorKnob.h"
#include "ui/components/TalvorVerticalSwitch2.h"

#include <gtest/gtest.h>

#include <memory>

using namespace WidgetTestSupport;

namespace
{
// Paints the component and reads the frame at its centre pixel, or -1 where nothing was drawn; a
// 64 x 65 knob is probed at (32, 32).
int centreFrame (juce::Component& c)
{
    return frameAt (paintOf (c), c.getWidth() / 2, c.getHeight() / 2);
}
} // namespace

//==============================================================================
TEST (TalvorKnob, ShowsTheCeilingFrameOfItsValue)
{
    TalvorKnob knob ("compKnob_");
    // 101 frames of 64 x 65, so the strip is 64 x 6565 and the frame index runs 0 to 100.
    knob.setImage (indexedStrip (101, 64, 65), 101, false);
    knob.setBounds (0, 0, 64, 65);

    struct Case
    {
        double value;
        int frame;
    };
    // Expected frames follow the ceiling of value times 100: 0.005 gives 0.5, which rounds up to
    // 1; 0.995 gives 99.5, which rounds up to 100; (double) 0.2f is about 0.2000000030, giving
    // 20.0000003 and so 21.
    const Case cases[] = {
        {0.0, 0},
        {1.0e-9, 1}, // anything above the minimum leaves frame 0
        {0.005, 1},
        {0.01, 1},
        {0.2, 20},
        {(double) 0.2f, 21}, // single-precision 0.2 is a hair above 0.2
        {0.5, 50},
        {0.995, 100},
        {1.0, 100},
    };

    for (const auto& c : cases)
    {
        // dontSendNotification changes the value without calling listeners; only the painted frame
        // is checked.
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (centreFrame (knob), c.frame) << "value " << c.value;
    }
}

TEST (TalvorKnob, ConstructorSetsRotaryDragWithoutTextBox)
{
    // The name passed to the constructor becomes the component name, and the range is continuous 0
    // to 1 because the interval is 0.
    TalvorKnob knob ("releaseKnob_");
    EXPECT_EQ (knob.getName(), "releaseKnob_");
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    EXPECT_EQ (knob.getInterval(), 0.0);
}

TEST (TalvorKnob, StretchesTheFrameOverAnyComponentSize)
{
    TalvorKnob knob ("levelKnob_");
    knob.setImage (indexedStrip (101, 64, 65), 101, false);
    // A 64 x 65 frame drawn into 130 x 40 bounds; probes near all four edges and the centre all
    // reading frame 50 show the frame fills the bounds unevenly scaled.
    knob.setBounds (0, 0, 130, 40);
    knob.setValue (0.5, juce::dontSendNotification);

    const auto painted = paintOf (knob);
    for (auto p : {juce::Point<int> (1, 1), juce::Point<int> (128, 1), juce::Point<int> (65, 20), juce::Point<int> (128, 38)})
        EXPECT_EQ (frameAt (painted, p.x, p.y), 50) << p.toString();
}

TEST (TalvorKnob, NullImageOrNoFramesDrawsNothing)
{
    // Three ways to draw nothing: no image yet, a null image, or a frame count of 0 with a valid
    // strip; frame 30 in between shows the knob did draw once given a usable image.
    TalvorKnob knob ("compKnob_");
    knob.setBounds (0, 0, 64, 65);
    EXPECT_EQ (centreFrame (knob), -1);

    knob.setImage (indexedStrip (101, 64, 65), 101, false);
    knob.setValue (0.3, juce::dontSendNotification);
    EXPECT_EQ (centreFrame (knob), 30);

    knob.setImage (juce::Image(), 101, false);
    EXPECT_EQ (centreFrame (knob), -1);

    knob.setImage (indexedStrip (101, 64, 65), 0, false);
    EXPECT_EQ (centreFrame (knob), -1);
}

TEST (TalvorKnob, DegenerateRangeShowsFrameZero)
{
    TalvorKnob knob ("compKnob_");
    knob.setImage (indexedStrip (5, 10, 10), 5, false);
    knob.setBounds (0, 0, 10, 10);
    // A zero-width range from 0.5 to 0.5 is expected to show frame 0 instead of dividing by the
    // empty span.
    knob.setRange (0.5, 0.5, 0.0);
    EXPECT_EQ (centreFrame (knob), 0);
}

//==============================================================================
TEST (TalvorVerticalSwitch2, SetImageStepsOncePerFrame)
{
    TalvorVerticalSwitch2 sw ("typeKnob_");
    EXPECT_EQ (sw.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (sw.getInterval(), 0.0);

    // With 3 frames the switch expects an interval of 1 / (3 - 1) = 0.5, so its values snap to 0,
    // 0.5 and 1.
    sw.setImage (indexedStrip (3, 64, 90), 3);
    sw.setBounds (0, 0, 64, 90);
    EXPECT_EQ (sw.getInterval(), 0.5);

    struct Case
    {
        double value;
        double snapped;
        int frame;
    };
    // Each case gives the raw value, its snapped value and that value divided by 0.5 as the frame;
    // for example 0.3 snaps to 0.5, which is frame 1.
    const Case cases[] = {{0.0, 0.0, 0}, {0.2, 0.0, 0}, {0.3, 0.5, 1}, {0.5, 0.5, 1}, {0.8, 1.0, 2}, {1.0, 1.0, 2}};

    for (const auto& c : cases)
    {
        sw.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (sw.getValue(), c.snapped) << "value " << c.value;
        EXPECT_EQ (centreFrame (sw), c.frame) << "value " << c.value;
    }

    // A null image leaves the range as it was and draws nothing.
    sw.setImage (juce::Image(), 5);
    // The null image arrives with 5 frames, yet the interval stays at 0.5 from the 3-frame strip.
    EXPECT_EQ (sw.getInterval(), 0.5);
    EXPECT_EQ (centreFrame (sw), -1);
}

TEST (TalvorVerticalSwitch2, DrawsTheFrameAtItsOwnSizeInTheTopLeftCorner)
{
    TalvorVerticalSwitch2 sw ("typeKnob_");
    sw.setImage (indexedStrip (3, 64, 90), 3);
    // The text box is turned off so that only the frame paints into the larger bounds.
    sw.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    sw.setBounds (0, 0, 100, 150);
    sw.setValue (1.0, juce::dontSendNotification);

    const auto painted = paintOf (sw);
    // (63, 89) is the last pixel of the 64 x 90 frame; (64, 10) and (10, 90) lie just outside it,
    // so there the switch paints nothing.
    EXPECT_EQ (frameAt (painted, 0, 0), 2);
    EXPECT_EQ (frameAt (painted, 63, 89), 2);
    EXPECT_EQ (frameAt (painted, 64, 10), -1);
    EXPECT_EQ (frameAt (painted, 10, 90), -1);
}

namespace
{
/** A 64 x 90 type switch as the editor sets it up: drag zone of 45 pixels. */
struct TypeSwitch
{
    // The image is set before the bounds, and the track is read from the look-and-feel layout only
    // after setBounds, because that layout depends on the component size. A drag zone of 45 is
    // half the 90-pixel frame.
    TypeSwitch()
    {
        sw.setImage (indexedStrip (3, 64, 90), 3);
        sw.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        sw.setBounds (0, 0, 64, 90);
        sw.setControllableImageHeight (45);
        track = sw.getLookAndFeel().getSliderLayout (sw).sliderBounds;
    }

    double pressAt (double fractionDownTheTrack)
    {
        // x = 32 is the horizontal middle of the 64-wide switch; y lies the given fraction of the
        // way down the track.
        const juce::Point<float> p (32.0f, (float) (track.getY() + fractionDownTheTrack * track.getHeight()));
        // Both mouseDown and mouseUp are sent so the slider sees a whole click; the value is read
        // after release.
        sw.mouseDown (mouseAt (sw, p));
        sw.mouseUp (mouseAt (sw, p));
        return sw.getValue();
    }

    // sw is declared before track, so it is built first.
    TalvorVerticalSwitch2 sw{"typeKnob_"};
    juce::Rectangle<int> track;
};
} // namespace

TEST (TalvorVerticalSwitch2, ClickPositionMapsOverTheUpperHalfOfTheTrack)
{
    TypeSwitch t;
    ASSERT_GT (t.track.getHeight(), 0);

    struct Case
    {
        double fraction;
        double value;
    };
    // Only the upper half of the track maps to the range: the value is 2 x fraction, snapped to
    // steps of 0.5; 0.1 gives 0.2, which snaps to 0, and 0.2 gives 0.4, which snaps to 0.5.
    const Case cases[] = {
        {0.0, 0.0},  // top of the track: minimum
        {0.1, 0.0},  // 0.2 snaps down
        {0.2, 0.5},  // 0.4 snaps up
        {0.25, 0.5}, // halfway between top and middle
        {0.45, 1.0}, // 0.9 snaps up
        {0.5, 1.0},  // middle reaches the maximum
        {0.75, 1.0}, // below the middle stays at the maximum
        {1.0, 1.0},
    };

    for (const auto& c : cases)
    {
        // The value is first set to the end opposite the expected result (1.0 where 0 or 0.5 is
        // expected, 0.0 where 1.0 is), so a click that changed nothing would fail.
        t.sw.setValue (c.fraction < 0.3 ? 1.0 : 0.0, juce::dontSendNotification);
        EXPECT_EQ (t.pressAt (c.fraction), c.value) << "fraction " << c.fraction;
    }
}

TEST (TalvorVerticalSwitch2, ValueToProportionInvertsProportionToValue)
{
    TypeSwitch t;
    // For proportions p from 0.5 to 1 the expected value is 2 x (1 - p); p = 0.75 gives 0.5, and
    // valueToProportionOfLength must map it back to 0.75.
    t.sw.setRange (0.0, 1.0, 0.0); // continuous, so the round trip is not snapped

    for (double p : {0.5, 0.55, 0.625, 0.75, 0.9, 0.99, 1.0})
    {
        const double v = t.sw.proportionOfLengthToValue (p);
        EXPECT_NEAR (v, 2.0 * (1.0 - p), 1e-12) << "p " << p;
        EXPECT_NEAR (t.sw.valueToProportionOfLength (v), p, 1e-12) << "p " << p;
    }

    // The framework clamps the base mapping: the lower half all gives the maximum.
    EXPECT_EQ (t.sw.proportionOfLengthToValue (0.2), 1.0);
}

TEST (TalvorVerticalSwitch2, NonPositiveDragZoneIsIgnored)
{
    TypeSwitch t;
    // Both calls are expected to keep the earlier zone of 45, which is why p = 0.75 still gives 2
    // x (1 - 0.75) = 0.5.
    t.sw.setControllableImageHeight (0);
    t.sw.setControllableImageHeight (-3);
    t.sw.setRange (0.0, 1.0, 0.0);
    EXPECT_NEAR (t.sw.proportionOfLengthToValue (0.75), 0.5, 1e-12);
}

//==============================================================================
namespace
{
enum class Mouse
{
    none,
    over,
    down
};

// Maps the pointer situation onto the button state that setState takes.
juce::Button::ButtonState stateOf (Mouse m)
{
    return m == Mouse::none ? juce::Button::buttonNormal : m == Mouse::over ? juce::Button::buttonOver
                                                                            : juce::Button::buttonDown;
}

struct ButtonCase
{
    // cls picks the class in makeButton, and frame is the index expected on screen.
    const char* cls;
    bool clickingToggles;
    bool on;
    Mouse mouse;
    int frame;
};

// setImage is called on the concrete type before the button is returned as a juce::Button. Any
// name other than the first three builds the 3PDT footswitch.
std::unique_ptr<juce::Button> makeButton (const std::string& cls, const juce::Image& strip)
{
    if (cls == "2State")
    {
        auto b = std::make_unique<Talvor2StateButton> ("b");
        b->setImage (strip);
        return b;
    }
    if (cls == "Kick")
    {
        auto b = std::make_unique<Talvor2StateKickButton> ("b");
        b->setImage (strip);
        return b;
    }
    if (cls == "4State")
    {
        auto b = std::make_unique<Talvor4StateButton> ("b");
        b->setImage (strip);
        return b;
    }
    auto b = std::make_unique<Talvor4StateButton3PDT> ("b");
    b->setImage (strip);
    return b;
}

int framesOf (const std::string& cls)
{
    // Two frames for "2State" and "Kick", four for every other name.
    return cls == "2State" || cls == "Kick" ? 2 : 4;
}
} // namespace

TEST (TalvorButtons, FrameFollowsStateMouseAndToggleMode)
{
    const ButtonCase cases[] = {
        // Toggling: the toggle state alone, whatever the mouse does.
        {"2State", true, false, Mouse::none, 0},
        {"2State", true, false, Mouse::down, 0},
        {"2State", true, true, Mouse::none, 1},
        {"2State", true, true, Mouse::over, 1},
        // Momentary: the finger alone.
        {"2State", false, true, Mouse::none, 0},
        {"2State", false, false, Mouse::down, 1},
        // The kick button never looks at the toggle state.
        {"Kick", false, false, Mouse::none, 0},
        {"Kick", false, false, Mouse::over, 0},
        {"Kick", false, false, Mouse::down, 1},
        {"Kick", true, true, Mouse::none, 0},
        {"Kick", true, true, Mouse::down, 1},
        // Four states: off, off under the mouse, on under the mouse, on.
        {"4State", true, false, Mouse::none, 0},
        {"4State", true, false, Mouse::over, 1},
        {"4State", true, true, Mouse::over, 2},
        {"4State", true, true, Mouse::down, 2},
        {"4State", true, true, Mouse::none, 3},
        {"4State", false, false, Mouse::none, 0},
        {"4State", false, false, Mouse::over, 1},
        {"4State", false, true, Mouse::down, 2},
        // Footswitch: state and pressed; a momentary one always shows frame 0.
        {"3PDT", true, false, Mouse::none, 0},
        {"3PDT", true, false, Mouse::over, 0},
        {"3PDT", true, false, Mouse::down, 1},
        {"3PDT", true, true, Mouse::none, 2},
        {"3PDT", true, true, Mouse::over, 2},
        {"3PDT", true, true, Mouse::down, 3},
        {"3PDT", false, true, Mouse::down, 0},
    };

    for (const auto& c : cases)
    {
        // A new button per case keeps toggle and mouse state from leaking between cases; the 20 x
        // 10 frames are stretched to 40 x 30.
        auto button = makeButton (c.cls, indexedStrip (framesOf (c.cls), 20, 10));
        button->setBounds (0, 0, 40, 30); // stretched to the bounds
        button->setClickingTogglesState (c.clickingToggles);
        button->setToggleState (c.on, juce::dontSendNotification);
        button->setState (stateOf (c.mouse));

        const auto painted = paintOf (*button);
        EXPECT_EQ (frameAt (painted, 20, 15), c.frame) << c.cls << " toggles " << c.clickingToggles << " on " << c.on << " mouse " << (int) c.mouse;
        // (37, 27) lies outside a 20 x 10 frame drawn at native size, so reading the expected
        // frame there shows the frame was stretched.
        EXPECT_EQ (frameAt (painted, 37, 27), c.frame) << c.cls << " not stretched";
    }
}

TEST (TalvorButtons, ConstructorsSetTheToggleMode)
{
    EXPECT_TRUE (Talvor2StateButton ("abButton_").getClickingTogglesState());
    EXPECT_FALSE (Talvor2StateKickButton ("fileButton_").getClickingTogglesState());
    EXPECT_TRUE (Talvor4StateButton ("b").getClickingTogglesState());
    EXPECT_TRUE (Talvor4StateButton3PDT ("bypassButton_").getClickingTogglesState());
    EXPECT_EQ (Talvor4StateButton3PDT ("bypassButton_").getName(), "bypassButton_");
}

TEST (TalvorButtons, FootswitchCycleThroughTwoClicks)
{
    Talvor4StateButton3PDT b ("bypassButton_");
    b.setImage (indexedStrip (4, 90, 99));
    b.setBounds (0, 0, 90, 99);

    // Steps in order: off, off pressed, on, on pressed, and off again after the second release.
    const struct
    {
        bool press;
        int frame;
    } steps[] = {{false, 0}, {true, 1}, {false, 2}, {true, 3}, {false, 0}};

    for (const auto& s : steps)
    {
        // A release only toggles when the previous step left the button down, so the first step
        // only paints the starting off frame.
        if (s.press)
        {
            b.setState (juce::Button::buttonDown);
        }
        else if (b.getState() == juce::Button::buttonDown)
        {
            // Release: the framework toggles a clicking-toggles button on the click.
            b.setState (juce::Button::buttonNormal);
            b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        }

        EXPECT_EQ (centreFrame (b), s.frame);
    }
}

TEST (TalvorButtons, OpacityWhileDisabled)
{
    struct Case
    {
        const char* cls;
        bool enabled;
        int alpha;
    };
    // 102 is 0.4 x 255; a tolerance of 1 allows for rounding in the alpha.
    const Case cases[] = {
        {"3PDT", true, 255},
        {"3PDT", false, 102},
        {"4State", false, 102},
        {"2State", false, 255}, // looks the same disabled
        {"Kick", false, 255},
    };

    for (const auto& c : cases)
    {
        auto button = makeButton (c.cls, indexedStrip (framesOf (c.cls), 20, 10));
        button->setBounds (0, 0, 20, 10);
        button->setEnabled (c.enabled);
        const auto alpha = paintOf (*button).getPixelAt (10, 5).getAlpha();
        EXPECT_NEAR ((int) alpha, c.alpha, 1) << c.cls << " enabled " << c.enabled;
    }
}

TEST (TalvorButtons, NullImageDrawsNothing)
{
    // The final branch covers "4State" and "3PDT" through a reference cast to Talvor4StateButton,
    // which throws std::bad_cast for any object that is not one.
    for (const char* cls : {"2State", "Kick", "4State", "3PDT"})
    {
        auto button = makeButton (cls, indexedStrip (framesOf (cls), 20, 10));
        button->setBounds (0, 0, 20, 10);
        EXPECT_EQ (centreFrame (*button), 0) << cls;

        if (auto* b = dynamic_cast<Talvor2StateButton*> (button.get()))
            b->setImage ({});
        else if (auto* k = dynamic_cast<Talvor2StateKickButton*> (button.get()))
            k->setImage ({});
        else
            dynamic_cast<Talvor4StateButton&> (*button).setImage ({});

        EXPECT_EQ (centreFrame (*button), -1) << cls;
    }

    // A kick button without a picture is an invisible area that still clicks.
    Talvor2StateKickButton hotSpot ("aboutShowButton_");
    // No image was ever set on this button.
    hotSpot.setBounds (0, 0, 109, 58);
    EXPECT_EQ (centreFrame (hotSpot), -1);
    EXPECT_TRUE (hotSpot.isEnabled());
}

TEST (TalvorButtons, FourStateImageSize)
{
    Talvor4StateButton3PDT b ("bypassButton_");
    // Sizes are reported per frame: the 4-frame strip is 90 x 396, and the expected height is 396
    // / 4 = 99; a null image reports 0 x 0.
    EXPECT_EQ (b.getImageHeight(), 0);
    EXPECT_EQ (b.getImageWidth(), 0);

    b.setImage (indexedStrip (4, 90, 99));
    EXPECT_EQ (b.getImageHeight(), 99);
    EXPECT_EQ (b.getImageWidth(), 90);

    b.setImage ({});
    EXPECT_EQ (b.getImageHeight(), 0);
    EXPECT_EQ (b.getImageWidth(), 0);
}

TEST (TalvorButtons, SwappingTheStripRepaintsWithTheNewPicture)
{
    Talvor2StateKickButton copy ("abCopyButton_");
    // The 25-pixel frames are stretched to a 26-pixel height, and the centre (37, 13) falls in
    // frame 0, the frame the kick button shows when not pressed.
    copy.setBounds (0, 0, 75, 26);
    copy.setImage (indexedStrip (2, 75, 25));
    EXPECT_EQ (centreFrame (copy), 0);

    // A strip whose frames carry other indices stands in for the second picture.
    juce::Image other (juce::Image::RGB, 75, 50, true);
    {
        // The Graphics lives in its own block, so it is finished with the image before the button
        // takes it; only the top 25-pixel frame carries index 7.
        juce::Graphics g (other);
        g.setColour (juce::Colour ((juce::uint8) 7, (juce::uint8) 200, (juce::uint8) 0));
        g.fillRect (0, 0, 75, 25);
    }
    copy.setImage (other);
    EXPECT_EQ (centreFrame (copy), 7);
}
