#include "../support/TestSupport.h"
#include "HostFixture.h"
#include "RawLv2Host.h"

#include <gtest/gtest.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <vector>

// A host's touch and latch automation take a control's values as the user's
// only between the begin and the end of a change gesture. A knob dragged in
// the plug-in's own window must reach the host as begin, values, end: through
// VST3 as beginEdit, performEdit, endEdit; through LV2 as a touch of the
// parameter's port, port writes, and its release. The drag is made with the
// display's mouse, as a user makes it.

namespace
{
/** Where the compression knob's centre lies in the window. */
const juce::Point<int> compressionKnobCentre{35 + 32, 136 + 32};

/** One thing the host heard, for the parameter under test. */
struct HostEvent
{
    enum Kind
    {
        begin,
        value,
        end
    };
    Kind kind;
    float newValue = 0.0f;
};

const char* nameOf (HostEvent::Kind kind)
{
    return kind == HostEvent::begin ? "begin" : kind == HostEvent::value ? "value"
                                                                         : "end";
}

/** Drags with the display's pointer from `start` (screen coordinates)
    upwards, a step at a time, letting `pump` run the program between steps;
    with `release` off the button stays down (releaseButton() lets it go). */
void dragUpwards (juce::Point<int> start, const std::function<void()>& pump, bool release = true)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto step = [&] (auto&& action)
    {
        action();
        XSync (display, False);
        pump();
    };

    step ([&]
          { XTestFakeMotionEvent (display, -1, start.x, start.y, CurrentTime); });
    step ([&]
          { XTestFakeButtonEvent (display, 1, True, CurrentTime); });
    for (int i = 1; i <= 8; ++i)
        step ([&]
              { XTestFakeMotionEvent (display, -1, start.x, start.y - 5 * i, CurrentTime); });
    if (release)
        step ([&]
              { XTestFakeButtonEvent (display, 1, False, CurrentTime); });
    XCloseDisplay (display);
}

void releaseButton()
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        XCloseDisplay (display);
    }
}

/** The events form one gesture: begin, at least one value, end, and nothing
    outside it. */
void expectOneGesture (const std::vector<HostEvent>& events)
{
    juce::String sequence;
    for (const auto& e : events)
        sequence << nameOf (e.kind) << " ";

    ASSERT_GE (events.size(), 3u) << sequence;
    EXPECT_EQ (events.front().kind, HostEvent::begin) << sequence;
    EXPECT_EQ (events.back().kind, HostEvent::end) << sequence;
    for (size_t i = 1; i + 1 < events.size(); ++i)
        EXPECT_EQ (events[i].kind, HostEvent::value) << sequence;
    EXPECT_GT (events[events.size() - 2].newValue, events[1].newValue) << "the knob did not turn up: " << sequence;
}

bool haveDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

/** Records what the framework's VST3 host hears of one parameter. */
struct ParameterRecorder : juce::AudioProcessorParameter::Listener
{
    explicit ParameterRecorder (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }

    ~ParameterRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override { events.push_back ({HostEvent::value, newValue}); }
    void parameterGestureChanged (int, bool starting) override { events.push_back ({starting ? HostEvent::begin : HostEvent::end}); }

    juce::AudioProcessorParameter& parameter;
    std::vector<HostEvent> events;
};

// Opens the plug-in's window on the display, as a host shows it, and waits
// until the plug-in's view has mapped inside it.
void showEditor (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    editor.reset (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (TestSupport::waitUntil ([&]
                                         { return editor->isShowing(); }));
    TestSupport::pumpMessagesFor (500);
}
} // namespace

TEST (OnScreenGestures, KnobDragReachesAVst3HostAsBeginValuesEnd)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    auto plugin = HostFixture::loadPrepared (HostFixture::loadVst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto* compression = HostFixture::findParameter (*plugin, "compressor");
    ASSERT_NE (compression, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ASSERT_NO_FATAL_FAILURE (showEditor (*plugin, editor));

    ParameterRecorder recorder (*compression);
    dragUpwards (editor->getScreenPosition() + compressionKnobCentre, []
                 { TestSupport::pumpMessagesFor (30); });
    TestSupport::pumpMessagesFor (200);

    expectOneGesture (recorder.events);
    editor.reset();
    plugin->releaseResources();
}

// The host closes the window while the user still holds the knob: the
// gesture ends all the same, or the host keeps the parameter touched.
TEST (OnScreenGestures, ClosingTheVst3WindowDuringAKnobDragEndsTheGesture)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    auto plugin = HostFixture::loadPrepared (HostFixture::loadVst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto* compression = HostFixture::findParameter (*plugin, "compressor");
    ASSERT_NE (compression, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ASSERT_NO_FATAL_FAILURE (showEditor (*plugin, editor));

    ParameterRecorder recorder (*compression);
    dragUpwards (
        editor->getScreenPosition() + compressionKnobCentre,
        []
        { TestSupport::pumpMessagesFor (30); },
        false);
    TestSupport::pumpMessagesFor (100);
    ASSERT_FALSE (recorder.events.empty()) << "the drag reached nothing";

    editor.reset();
    TestSupport::pumpMessagesFor (200);
    releaseButton();
    TestSupport::pumpMessagesFor (100);

    expectOneGesture (recorder.events);
    plugin->releaseResources();
}

namespace
{
/** A host's side of an LV2 window: the parent window, the features the
    plug-in's window asks for, and what the window writes and touches. */
class Lv2WindowHost
{
public:
    explicit Lv2WindowHost (const Lv2Library& libraryIn)
        : library (libraryIn)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 40, 325, 454, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        options[0] = {LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), UridMap::map (&uridMap, LV2_ATOM__Int), &maxBlockLength};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
        const LV2_Feature* const pluginFeatures[] = {&mapFeature, &optionsFeature, nullptr};
        plugin = library.descriptor->instantiate (library.descriptor, 48000.0, library.bundlePath.toRawUTF8(), pluginFeatures);
        if (plugin == nullptr)
            return;

        const auto getUi = reinterpret_cast<LV2UI_DescriptorFunction> (::dlsym (library.handle, "lv2ui_descriptor"));
        uiDescriptor = getUi != nullptr ? getUi (0) : nullptr;
        if (uiDescriptor == nullptr)
            return;

        const LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, plugin};
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*> (parent)};
        const LV2_Feature touchFeature{LV2_UI__touch, &touch};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        const LV2_Feature* const uiFeatures[] = {&mapFeature, &instanceFeature, &parentFeature, &touchFeature, &idleFeature, nullptr};
        LV2UI_Widget widget = nullptr;
        ui = uiDescriptor->instantiate (uiDescriptor, RM4812_LV2_URI, library.bundlePath.toRawUTF8(), write, this, &widget, uiFeatures);
        if (ui != nullptr)
            idle = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));
    }

    ~Lv2WindowHost()
    {
        if (ui != nullptr)
            uiDescriptor->cleanup (ui);
        if (plugin != nullptr)
            library.descriptor->cleanup (plugin);
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    Lv2WindowHost (const Lv2WindowHost&) = delete;
    Lv2WindowHost& operator= (const Lv2WindowHost&) = delete;

    bool isOpen() const { return ui != nullptr && idle != nullptr; }

    /** The host's idle calls, which run the window, for a while. */
    void runFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            idle->idle (ui);
            juce::Thread::sleep (5);
        }
    }

    juce::Point<int> parentPosition() const { return {40, 40}; }

    uint32_t recordedPort = 0;
    std::vector<HostEvent> events;

private:
    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& self = *static_cast<Lv2WindowHost*> (controller);
        if (port == self.recordedPort && protocol == 0 && size == sizeof (float))
            self.events.push_back ({HostEvent::value, *static_cast<const float*> (buffer)});
    }

    static void touched (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
    {
        auto& self = *static_cast<Lv2WindowHost*> (handle);
        if (port == self.recordedPort)
            self.events.push_back ({grabbed ? HostEvent::begin : HostEvent::end});
    }

    const Lv2Library& library;
    UridMap uridMap;
    const LV2_Feature mapFeature{LV2_URID__map, &uridMap.feature};
    const int32_t maxBlockLength = 256;
    LV2_Options_Option options[2]{};
    LV2UI_Touch touch{this, touched};
    Display* display = nullptr;
    Window parent = 0;
    LV2_Handle plugin = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};
} // namespace

TEST (OnScreenGestures, KnobDragReachesAnLv2HostAsTouchWritesRelease)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    Lv2Library library;
    ASSERT_NE (library.descriptor, nullptr) << ::dlerror();
    ASSERT_TRUE (library.description ("ui.ttl").contains ("ui:touch")) << "the window does not ask for the host's touch";

    Lv2WindowHost host (library);
    ASSERT_TRUE (host.isOpen());
    host.recordedPort = (uint32_t) library.portIndex ("compressor");
    host.runFor (500); // the window maps, and reports the values it starts with
    host.events.clear();

    dragUpwards (host.parentPosition() + compressionKnobCentre, [&]
                 { host.runFor (30); });
    host.runFor (200);

    expectOneGesture (host.events);
}
