#include "EditorTestSupport.h"

#include <functional>
#include <map>
#include <set>

// Hosts' touch and latch automation take a value as the user's only inside a
// change gesture: every value that a control of the window reports must come
// between the begin and the end of a gesture of its parameter, and a knob that
// the user holds must not be moved by the values that the host plays back.

using namespace EditorTestSupport;

namespace
{
/** Gestures and values in the order the host hears them. */
struct GestureRecorder : juce::AudioProcessorListener
{
    explicit GestureRecorder (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }

    ~GestureRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (open.count (index) == 0)
            valuesOutsideGestures.insert (index);
        reported.insert (index);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (! open.insert (index).second)
            ++nestedBegins;
        begun.insert (index);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (open.erase (index) == 0)
            ++endsWithoutBegin;
    }

    juce::AudioProcessor& processor;
    std::set<int> open, begun, reported, valuesOutsideGestures;
    int nestedBegins = 0, endsWithoutBegin = 0;
};

class EditorGestures : public EditorFixture
{
};
} // namespace

TEST_F (EditorGestures, EveryValueAControlReportsComesInsideAGestureOfItsParameter)
{
    writePresetFile ("First.trmp", processor);
    processor.setParameter (HostParameter::compressor, 0.7f);
    writePresetFile ("Second.trmp", processor);

    auto& e = openEditor();
    tick (e);

    const auto drag = [&e] (const char* name, std::initializer_list<double> values)
    {
        auto& slider = TestSupport::child<juce::Slider> (e, name);
        // What the slider does for a drag, a wheel step and a double-click.
        juce::Slider::ScopedDragNotification gesture (slider);
        for (auto value : values)
            slider.setValue (value, juce::sendNotificationSync);
    };

    struct Case
    {
        const char* action;
        std::function<void()> act;
        std::set<int> parameters;
    };
    const std::set<int> all{0, 1, 2, 3, 4, 5};
    const Case cases[] = {
        {"a compression knob drag", [&]
         { drag ("compKnob_", {0.3, 0.45, 0.6}); },
         {HostParameter::compressor}},
        {"a level knob drag", [&]
         { drag ("levelKnob_", {0.55}); },
         {HostParameter::level}},
        {"a type switch drag", [&]
         { drag ("typeKnob_", {0.5, 1.0}); },
         {HostParameter::compressorType}},
        {"a footswitch click", [&]
         { click (e, "bypassButton_"); },
         {HostParameter::onBypass}},
        {"a link click", [&]
         { click (e, "linkOnButton_"); },
         {HostParameter::linkOn}},
        {"a type shortcut click", [&]
         { click (e, "type3ShortcutButton_"); },
         {HostParameter::compressorType}},
        {"an A/B switch", [&]
         { click (e, "abButton_"); },
         all},
        {"the next preset", [&]
         { click (e, "presetIncButton_"); },
         all},
        {"the previous preset", [&]
         { click (e, "presetDecButton_"); },
         all},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        GestureRecorder recorder (processor);
        c.act();
        tick (e);

        EXPECT_FALSE (recorder.reported.empty()) << "nothing reached the host";
        EXPECT_TRUE (recorder.valuesOutsideGestures.empty()) << "a value outside a gesture, parameter " << *recorder.valuesOutsideGestures.begin();
        EXPECT_EQ (recorder.begun, c.parameters);
        EXPECT_TRUE (recorder.open.empty()) << "a gesture was left open";
        EXPECT_EQ (recorder.nestedBegins, 0);
        EXPECT_EQ (recorder.endsWithoutBegin, 0);
    }
}

TEST_F (EditorGestures, AKnobBeingDraggedIsLeftAloneAndShowsTheParameterAfterwards)
{
    auto& e = openEditor();
    tick (e);
    auto& knob = TestSupport::child<juce::Slider> (e, "compKnob_");

    {
        juce::Slider::ScopedDragNotification gesture (knob);
        knob.setValue (0.4, juce::sendNotificationSync);

        // The host plays its automation back meanwhile: the other controls
        // follow, the held knob stays under the mouse.
        processor.setParameter (HostParameter::compressor, 0.9f);
        processor.setParameter (HostParameter::release, 0.8f);
        tick (e);
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.4);
        EXPECT_NEAR (TestSupport::child<juce::Slider> (e, "releaseKnob_").getValue(), 0.8, 1.0e-6);

        knob.setValue (0.45, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor.getParameter (HostParameter::compressor), 0.45f);
        processor.setParameter (HostParameter::compressor, 0.1f);
    }

    // Let go: the knob shows what the processor holds now.
    tick (e);
    EXPECT_NEAR (knob.getValue(), processor.getParameter (HostParameter::compressor), 1.0e-6);
    EXPECT_NEAR (knob.getValue(), 0.1, 1.0e-6);
}

// The window closed while the user holds a knob or the type switch (the host
// closes it, or the user does from the keyboard): no drag end comes, so the
// editor itself ends what it began, or the host keeps the parameter touched.
TEST_F (EditorGestures, ClosingTheWindowDuringADragEndsTheGesture)
{
    for (const char* name : {"compKnob_", "typeKnob_"})
    {
        SCOPED_TRACE (name);
        auto& e = openEditor();
        tick (e);
        GestureRecorder recorder (processor);

        // A press on the control and a move, as the mouse delivers them; no
        // release follows.
        auto& slider = TestSupport::child<juce::Slider> (e, name);
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&] (juce::Point<float> at, bool dragged)
        {
            return juce::MouseEvent (mouse, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &slider, &slider, now, centre, now, 1, dragged);
        };
        slider.mouseDown (event (centre, false));
        slider.mouseDrag (event (centre.translated (0.0f, -40.0f), true));
        ASSERT_FALSE (recorder.open.empty()) << "the drag began no gesture";

        editor.reset();

        EXPECT_TRUE (recorder.open.empty()) << "a gesture was left open";
        EXPECT_EQ (recorder.endsWithoutBegin, 0);
    }
}
