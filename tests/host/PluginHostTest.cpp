#include "../support/TestSupport.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <set>

namespace
{
struct ExpectedParameter
{
    const char* name;
    float defaultValue;
    const char* defaultText;
};

const ExpectedParameter expectedParameters[] = {
    {"onBypass", 1.0f, "On"},
    {"compressorType", 0.0f, "VCA"},
    {"linkOn", 0.0f, "Off"},
    {"compressor", 0.2f, "2.00"},
    {"release", 0.5f, "5.00"},
    {"level", 0.5f, "5.00"},
};

class PluginInHost : public ::testing::TestWithParam<HostFixture::Format>
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = GetParam().load (48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P (PluginInHost, ShowsItsIdentityAndParameters)
{
    EXPECT_EQ (plugin->getName(), "Lumidor RM4812");

    const auto& description = plugin->getPluginDescription();
    EXPECT_EQ (description.manufacturerName, "Talvor");
    EXPECT_FALSE (description.isInstrument);

    // Hosts may add their own bypass parameter and LV2 hosts list parameters in
    // no particular order, so ours are looked up by name.
    auto findParameter = [this] (const juce::String& name) -> juce::AudioProcessorParameter*
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (64) == name)
                return p;
        return nullptr;
    };

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.name);
        auto* parameter = findParameter (expected.name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultValue, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), expected.defaultValue, 1.0e-6f);

        // LV2 has no display-text callback; VST3 asks the plug-in.
        if (juce::String (GetParam().name) == "VST3")
        {
            EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        }
    }
}

TEST_P (PluginInHost, ProcessesABlockOfAudio)
{
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));

    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
        plugin->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginInHost, ::testing::ValuesIn (HostFixture::formats), [] (const auto& info)
                          { return std::string (info.param.name); });

// Programs reach hosts through the VST3 unit/program-list interface.
TEST (PluginInVst3Host, HasTwelveInitProgramsThatSwitch)
{
    juce::String error;
    auto plugin = HostFixture::loadVst3 (44100.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    ASSERT_EQ (plugin->getNumPrograms(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (plugin->getProgramName (i), "Init") << i;

    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    plugin->setCurrentProgram (7);
    EXPECT_EQ (plugin->getCurrentProgram(), 7);
}

TEST (PluginInVst3Host, ReportsCategoryAndVersion)
{
    juce::String error;
    auto plugin = HostFixture::loadVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.category, "Fx|Dynamics");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

namespace
{
/** The screen's pixels under a rectangle (in screen coordinates), read back
    from the X server: the plug-in draws into its own embedded window, which
    no snapshot of the host's component would include. */
juce::Image grabScreen (juce::Rectangle<int> area)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image result;

    if (XImage* pixels = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (pixels, x, y);
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff)));
            }

        XDestroyImage (pixels);
    }

    XCloseDisplay (display);
    return result;
}
} // namespace

// The plug-in's own window, opened the way a VST3 host opens it.
TEST (PluginInVst3Host, OpensItsOwnWindowAndPaintsIt)
{
    juce::String error;
    auto plugin = HostFixture::loadVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 325);
    EXPECT_EQ (editor->getHeight(), 454);

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display: the window's painting is not checked";

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The window shows its picture: the dark top bar above the light panel,
    // and the many colours of a drawn panel rather than a blank window.
    juce::Image screen;
    const auto brightness = [&screen] (int x, int y)
    { return screen.getPixelAt (x, y).getPerceivedBrightness(); };
    const auto numColours = [&screen]
    {
        std::set<juce::uint32> colours;
        for (int y = 0; y < screen.getHeight(); y += 3)
            for (int x = 0; x < screen.getWidth(); x += 3)
                colours.insert (screen.getPixelAt (x, y).getARGB());
        return colours.size();
    };

    // The window is mapped and painted asynchronously: the screen is read
    // again every 25 ms until it shows the picture (or the wait gives up).
    juce::uint32 lastRead = 0;
    TestSupport::waitUntil ([&]
                            {
                                const auto now = juce::Time::getMillisecondCounter();
                                if (now - lastRead < 25)
                                    return false;
                                lastRead = now;
                                screen = grabScreen (editor->getScreenBounds());
                                return screen.isValid() && brightness (10, 60) < 0.3f && brightness (10, 200) > 0.6f && numColours() > 200u; });

    ASSERT_TRUE (screen.isValid());
    EXPECT_EQ (editor->getWidth(), 325);
    EXPECT_EQ (editor->getHeight(), 454);
    EXPECT_LT (brightness (10, 60), 0.3f);
    EXPECT_GT (brightness (10, 200), 0.6f);
    EXPECT_GT (numColours(), 200u);

    editor.reset();
}
