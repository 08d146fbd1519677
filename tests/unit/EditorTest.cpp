/*
 * Tests the plugin editor as a whole against a real processor: the place and stacking of its
 * children, what the first refresh copies from the processor onto the controls and the preset
 * label, which parameter changes each control sends to the host, and how stepping, loading, saving
 * and the file menu behave, including preset files that cannot be read. Most tests open the
 * fixture's editor, advance it with tick and find children by name with child<>. Pictures are
 * checked by painting a component off screen and comparing its pixels with an image built from the
 * same embedded resources. Cases that leave a panel open close it with closeModals before the next
 * case.
 */
#include "EditorTestSupport.h"
#include "LumidorDialogBoxBinImg.h"
#include "LumidorRM4812BinImg.h"
#include "LumidorRM4812UpperPanelBinImg.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using namespace TestSupport;

namespace
{
/** The copy button's picture, frame 0, as it should look at the button's size. */
juce::Image copyFrame (bool channelB)
{
    // The strip follows the channel the button stands for: btoa when channel B is active, atob for
    // channel A, so a test can tell from the picture which channel the editor shows.
    const auto strip = channelB ? juce::ImageFileFormat::loadFrom (LumidorRM4812UpperPanelBinImg::btoa_png, (size_t) LumidorRM4812UpperPanelBinImg::btoa_pngSize)
                                : juce::ImageFileFormat::loadFrom (LumidorRM4812UpperPanelBinImg::atob_png, (size_t) LumidorRM4812UpperPanelBinImg::atob_pngSize);
    // Transparent and 75 x 26, the copy button's bounds in the layout test, so the size check in
    // samePixels can pass against the painted button.
    juce::Image out (juce::Image::ARGB, 75, 26, true);
    juce::Graphics g (out);
    // Takes the strip's top 75 x 25 pixels, frame 0, and scales them onto all 26 rows; with the
    // last argument false the picture's own colours are drawn rather than the brush filling its
    // alpha.
    g.drawImage (strip, 0, 0, 75, 26, 0, 0, 75, 25, false);
    return out;
}

/** The message an alert shows. */
juce::String titleOf (juce::Component& alert)
{
    // An alert keeps its text in a child label named titleText_; the overwrite question is read
    // the same way in FileMenuResults.
    return child<juce::Label> (alert, "titleText_").getText();
}

// Names a file inside the user preset folder; relativePath may hold a sub-folder part.
juce::File presetFolderFile (const juce::String& relativePath)
{
    const auto folder = LumidorRM4812AudioProcessor::getUserPresetFolder();
    // Made first so that the replaceWithText and writeTo calls in the tests have a folder to write
    // into.
    folder.createDirectory();
    return folder.getChildFile (relativePath);
}

// Counts how many of the two buttons are visible: 1 for a message with OK alone, 2 when CANCEL
// shows as well.
int visibleButtonsOf (juce::Component& alert)
{
    return (child<juce::Button> (alert, "OK").isVisible() ? 1 : 0) + (child<juce::Button> (alert, "CANCEL").isVisible() ? 1 : 0);
}

// Exact comparison: a single pixel differing in colour or alpha makes it false.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first so the loop never reads a pixel outside b.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    // Two images of the same size with every pixel equal, including two empty ones.
    return true;
}
/** Whether the alert shows the icon of that id (its picture drawn over the
    dialog panel, as the alert places it). */
bool showsIcon (juce::Component& alert, int iconId)
{
    // The icon is loaded the way the alert loads it, so the expectation follows whatever picture
    // belongs to that id.
    const auto icon = TalvorAlertComponent::loadIconImage (iconId);
    const auto painted = WidgetTestSupport::paintOf (alert);
    juce::Image expected (juce::Image::ARGB, alert.getWidth(), alert.getHeight(), true);
    {
        juce::Graphics g (expected);
        // The clean dialog panel at the top-left, the same background the alert paints under its
        // icon.
        g.drawImageAt (juce::ImageFileFormat::loadFrom (LumidorDialogBoxBinImg::dialog_box_clean_png, (size_t) LumidorDialogBoxBinImg::dialog_box_clean_pngSize), 0, 0);
        // The icon is centred across the alert and 12 pixels down; with the alert 325 wide and an
        // icon 64 wide, it starts at 162 - 32 = 130.
        g.drawImageAt (icon, alert.getWidth() / 2 - icon.getWidth() / 2, 12);
    }

    // The band above the message, where only the panel and the icon are drawn.
    for (int y = 90; y < 130; ++y)
        for (int x = 60; x < 265; ++x)
            if (painted.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return false;

    // True only when the whole band from x 60 to 264 and y 90 to 129 matches the expected picture,
    // so another icon id or a missing icon fails.
    return true;
}
} // namespace

//==============================================================================
TEST_F (EditorFixture, ChildrenSitInTheirPlacesInCreationOrder)
{
    // One child as it should be right after the editor opens: name, bounds in editor coordinates,
    // and visibility.
    struct Expected
    {
        const char* name;
        juce::Rectangle<int> bounds;
        bool visible;
    };

    // Creation order is z-order: later children lie above earlier ones.
    const Expected expected[] = {
        {"fileButton_", {4, 3, 60, 28}, true},
        {"presetDecButton_", {262, 3, 29, 28}, true},
        {"presetIncButton_", {291, 3, 29, 28}, true},
        {"presetMenu_", {67, 3, 192, 26}, true},
        {"abButton_", {92, 35, 62, 23}, true},
        {"abCopyButton_", {162, 30, 75, 26}, true},
        {"bypassButton_", {222, 354, 90, 99}, true},
        {"linkOnButton_", {263, 62, 54, 22}, true},
        // Below the type switch, which its lower edge overlaps.
        {"aboutShowButton_", {15, 379, 109, 58}, true},
        {"typeKnob_", {18, 297, 64, 90}, true},
        {"compKnob_", {35, 136, 64, 65}, true},
        {"releaseKnob_", {131, 156, 64, 65}, true},
        {"levelKnob_", {226, 177, 64, 65}, true},
        {"aboutContainer_", {0, 0, 325, 454}, false},
        {"type1ShortcutButton_", {88, 304, 39, 10}, true},
        {"type2ShortcutButton_", {88, 323, 18, 10}, true},
        {"type3ShortcutButton_", {88, 342, 49, 10}, true},
        {"savePresetBrowser_", {0, 0, 325, 454}, false},
        {"overwritePresetComponent_", {0, 0, 325, 454}, false},
        {"alert_", {0, 0, 325, 454}, false},
    };

    // The fixture's editor is used without a tick, so the layout is checked as the constructor
    // leaves it.
    auto& editor = openEditor();
    EXPECT_EQ (editor.getWidth(), 325);
    EXPECT_EQ (editor.getHeight(), 454);

    // The tooltip window has no parent, so the editor's children are exactly these.
    ASSERT_EQ (editor.getNumChildComponents(), (int) std::size (expected));

    // Index i follows getChildComponent order, which is the order of addition, so a child moved in
    // creation order fails on its name even when its bounds are right.
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto* child = editor.getChildComponent (i);
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (child->getName(), expected[i].name);
        EXPECT_EQ (child->getBounds(), expected[i].bounds);
        EXPECT_EQ (child->isVisible(), expected[i].visible);
    }

    // Interval 0.5 on 0 to 1 gives the type switch three positions, 0, 0.5 and 1, the values the
    // three shortcut buttons send in EachControlSendsItsParameters.
    auto& type = child<juce::Slider> (editor, "typeKnob_");
    EXPECT_EQ (type.getInterval(), 0.5);
    EXPECT_EQ (type.getMinimum(), 0.0);
    EXPECT_EQ (type.getMaximum(), 1.0);
}

TEST_F (EditorFixture, FirstTickShowsTheProcessorsState)
{
    // prepare alters a fresh processor before its editor is built; the other fields are what the
    // controls and label must show afterwards.
    struct Case
    {
        const char* name;
        std::function<void (LumidorRM4812AudioProcessor&)> prepare;
        bool bypassOn, linkOn, channelB;
        double type;
        const char* label;
    };

    // Presets listed in the folder; "Vocals/Smooth" is compared with the
    // processor's settings, so each case that shows it unmarked keeps them equal.
    writePresetFile ("Init.trmp", processor);
    // Both files hold the default processor's settings, so a case that keeps the defaults and
    // points at either shows it without the star.
    writePresetFile ("Vocals/Smooth.trmp", processor);

    // A trailing star marks settings that differ from the named preset; an unlisted path still
    // shows its file name without extension, as "Missing*" for Gone/Missing.trmp.
    const Case cases[] = {
        {"defaults", [] (auto&) {}, true, false, false, 0.0, "Init"},
        {"channel B active",
         [] (auto& p)
         {
             // Channel B is made active and given the Smooth path; its values are left at the
             // defaults, which equal that file, so the label shows Smooth unmarked.
             p.programs[0].activeChannel = 1;
             p.setPresetPath (0, 1, "Vocals/Smooth.trmp");
         },
         true,
         false,
         true,
         0.0,
         "Smooth"},
        {"bypass off", [] (auto& p)
         { p.setParameter (HostParameter::onBypass, 0.0f); },
         false,
         false,
         false,
         0.0,
         "Init*"},
        {"link on", [] (auto& p)
         { p.setParameter (HostParameter::linkOn, 0.3f); },
         true,
         true,
         false,
         0.0,
         "Init*"},
        {"type Opto", [] (auto& p)
         { p.setParameter (HostParameter::compressorType, 1.0f); },
         true,
         false,
         false,
         1.0,
         "Init*"},
        {"unlisted preset path", [] (auto& p)
         { p.setPresetPath (0, 0, "Gone/Missing.trmp"); },
         true,
         false,
         false,
         0.0,
         "Missing*"},
        {"another program, channel B",
         [] (auto& p)
         {
             // Only program 3's channel B gets a compressor of 0.9 against the file's default, so
             // after the program change the label reads Smooth*.
             p.programs[3].activeChannel = 1;
             p.programs[3].values[1][HostParameter::compressor] = 0.9f;
             p.setPresetPath (3, 1, "Vocals/Smooth.trmp");
             p.setCurrentProgram (3);
         },
         true,
         false,
         true,
         0.0,
         "Smooth*"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case builds its own processor, so one case's changes cannot reach the next.
        LumidorRM4812AudioProcessor p;
        c.prepare (p);
        // Flags left set by earlier changes must not matter: the editor sets them.
        p.parametersChanged = false;
        p.channelChanged = false;
        p.presetChanged = false;

        // Building the editor must raise all three flags so that its first refresh covers
        // everything.
        auto editor = std::make_unique<LumidorRM4812AudioProcessorEditor> (&p);
        EXPECT_TRUE (p.parametersChanged.load());
        EXPECT_TRUE (p.channelChanged.load());
        EXPECT_TRUE (p.presetChanged.load());

        // Three timer calls are enough for the refresh to finish, and each flag must be cleared
        // once it has been handled.
        for (int tick = 0; tick < 3; ++tick)
            editor->timerCallback();

        EXPECT_FALSE (p.parametersChanged.load());
        EXPECT_FALSE (p.channelChanged.load());
        EXPECT_FALSE (p.presetChanged.load());

        EXPECT_EQ (child<juce::Button> (*editor, "bypassButton_").getToggleState(), c.bypassOn);
        EXPECT_EQ (child<juce::Button> (*editor, "linkOnButton_").getToggleState(), c.linkOn);
        EXPECT_EQ (child<juce::Button> (*editor, "abButton_").getToggleState(), c.channelB);
        EXPECT_EQ (child<juce::Slider> (*editor, "typeKnob_").getValue(), c.type);
        // The knobs are compared with the processor's own parameter values, so any case's settings
        // are covered without listing them.
        EXPECT_EQ (child<juce::Slider> (*editor, "compKnob_").getValue(), (double) p.getParameter (HostParameter::compressor));
        EXPECT_EQ (child<juce::Slider> (*editor, "releaseKnob_").getValue(), (double) p.getParameter (HostParameter::release));
        EXPECT_EQ (child<juce::Slider> (*editor, "levelKnob_").getValue(), (double) p.getParameter (HostParameter::level));
        EXPECT_EQ (child<juce::Label> (*editor, "presetMenu_").getText(), c.label);
        // The copy button's picture must follow the active channel from the first refresh.
        EXPECT_TRUE (samePixels (WidgetTestSupport::paintOf (child<juce::Component> (*editor, "abCopyButton_")), copyFrame (c.channelB)));
    }
}

TEST_F (EditorFixture, BuildingSendsNothingToTheHost)
{
    // The recorder listens from before the four setParameter calls; the test expects it to record
    // nothing, through those calls, construction and two ticks.
    HostRecorder host (processor);
    processor.setParameter (HostParameter::onBypass, 0.0f);
    processor.setParameter (HostParameter::linkOn, 1.0f);
    processor.setParameter (HostParameter::compressorType, 0.5f);
    processor.setParameter (HostParameter::compressor, 0.7f);

    auto& editor = openEditor();
    tick (editor);
    tick (editor);

    EXPECT_TRUE (host.changes.empty());
    EXPECT_EQ (host.displayUpdates, 0);
    // Showing the values must not rewrite them: 0.5 and 0.7 come through unchanged after the
    // editor has put them on its controls.
    EXPECT_EQ (processor.getParameter (HostParameter::compressorType), 0.5f);
    EXPECT_EQ (processor.getParameter (HostParameter::compressor), 0.7f);
}

TEST_F (EditorFixture, EachControlSendsItsParameters)
{
    // act works one control; expected is the exact list of changes the host must hear, empty for
    // controls that send nothing.
    struct Case
    {
        const char* name;
        std::function<void (LumidorRM4812AudioProcessorEditor&)> act;
        std::vector<HostRecorder::Change> expected;
    };

    // The processor starts at its defaults: on, VCA, unlinked, 0.2, 0.5, 0.5.
    const Case cases[] = {
        {"comp knob", [] (auto& e)
         { child<juce::Slider> (e, "compKnob_").setValue (0.7, juce::sendNotificationSync); },
         {{HostParameter::compressor, 0.7f}}},
        {"release knob", [] (auto& e)
         { child<juce::Slider> (e, "releaseKnob_").setValue (0.25, juce::sendNotificationSync); },
         {{HostParameter::release, 0.25f}}},
        {"level knob", [] (auto& e)
         { child<juce::Slider> (e, "levelKnob_").setValue (1.0, juce::sendNotificationSync); },
         {{HostParameter::level, 1.0f}}},
        {"type switch", [] (auto& e)
         { child<juce::Slider> (e, "typeKnob_").setValue (0.5, juce::sendNotificationSync); },
         {{HostParameter::compressorType, 0.5f}}},
        {"footswitch", [] (auto& e)
         { click (e, "bypassButton_"); },
         {{HostParameter::onBypass, 0.0f}}},
        {"link", [] (auto& e)
         { click (e, "linkOnButton_"); },
         {{HostParameter::linkOn, 1.0f}}},
        {"VCA label", [] (auto& e)
         { click (e, "type1ShortcutButton_"); },
         {{HostParameter::compressorType, 0.0f}}},
        {"FET label", [] (auto& e)
         { click (e, "type2ShortcutButton_"); },
         {{HostParameter::compressorType, 0.5f}}},
        {"OPTO label", [] (auto& e)
         { click (e, "type3ShortcutButton_"); },
         {{HostParameter::compressorType, 1.0f}}},
        {"copy", [] (auto& e)
         { click (e, "abCopyButton_"); },
         {}},
        {"about", [] (auto& e)
         { click (e, "aboutShowButton_"); },
         {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh processor at its defaults and an editor on the stack, so the actions start from
        // the same values each time.
        LumidorRM4812AudioProcessor p;
        LumidorRM4812AudioProcessorEditor editor (&p);
        tick (editor);
        // Attached after the first tick, so only the action's changes are recorded.
        HostRecorder host (p);

        c.act (editor);
        // The exact list, so a control that sends one change twice or also sends another parameter
        // fails.
        EXPECT_EQ (host.changes, c.expected);

        // The controls' own refresh sends nothing back.
        tick (editor);
        EXPECT_EQ (host.changes, c.expected);
        // The copy and about cases can leave a panel open; it is closed before the next case.
        closeModals();
    }
}

TEST_F (EditorFixture, ControlsFollowChangesMadeElsewhere)
{
    // Init.trmp holds the default settings, so after three ticks the label shows Init unmarked.
    writePresetFile ("Init.trmp", processor);
    auto& editor = openEditor();
    tick (editor);
    tick (editor);
    tick (editor);
    auto& label = child<juce::Label> (editor, "presetMenu_");
    EXPECT_EQ (label.getText(), "Init");

    // Host automation: shown on the next tick, and the preset is marked changed.
    HostRecorder host (processor);
    // 0.3 on the type switch is shown as 0.5 below, the nearest of the switch's three positions.
    processor.setParameter (HostParameter::compressorType, 0.3f);
    processor.setParameter (HostParameter::release, 0.9f);
    tick (editor);
    EXPECT_EQ (child<juce::Slider> (editor, "typeKnob_").getValue(), 0.5);
    EXPECT_EQ (child<juce::Slider> (editor, "releaseKnob_").getValue(), (double) 0.9f);
    EXPECT_EQ (label.getText(), "Init*");
    // Automation is only shown; the refresh sends nothing back to the host.
    EXPECT_TRUE (host.changes.empty());

    // Choosing the same preset again reloads it, and the mark goes once the
    // refresh finds the settings equal to the file.
    editor.labelTextChanged (&child<TalvorPresetMenu> (editor, "presetMenu_"));
    // The reload puts release back to the file's 0.5 at once, before any tick.
    EXPECT_EQ (processor.getParameter (HostParameter::release), 0.5f);
    for (int i = 0; i < 3; ++i)
        tick (editor);
    EXPECT_EQ (label.getText(), "Init");
    EXPECT_EQ (child<juce::Slider> (editor, "releaseKnob_").getValue(), 0.5);

    // A program change by the host starts a new refresh: its preset is shown,
    // marked because its settings differ from the file.
    processor.programs[5].values[0][HostParameter::compressor] = 0.9f;
    // Program 5's channel A gets a compressor of 0.9 and the Init path, so when it becomes current
    // the label shows Init marked changed.
    processor.setPresetPath (5, 0, "Init.trmp");
    processor.setCurrentProgram (5);
    for (int i = 0; i < 3; ++i)
        tick (editor);
    EXPECT_EQ (child<juce::Slider> (editor, "compKnob_").getValue(), (double) 0.9f);
    EXPECT_EQ (label.getText(), "Init*");
}

TEST_F (EditorFixture, ABSwitchSendsTheOtherChannelAndCopyCopiesWithoutSending)
{
    // Channel B's six values; the change list expected at the switch pairs them in this same
    // order.
    const float bValues[] = {0.0f, 1.0f, 1.0f, 0.8f, 0.1f, 0.3f};
    for (int i = 0; i < 6; ++i)
        processor.programs[0].values[1][i] = bValues[i];
    // A path for channel B of program 0; no such file is written in this test.
    processor.setPresetPath (0, 1, "Drums/Glue.trmp");

    auto& editor = openEditor();
    tick (editor);
    HostRecorder host (processor);

    click (editor, "abButton_");
    EXPECT_EQ (processor.programs[0].activeChannel.load(), 1);
    // The switch sends all six of B's values, in one pass, and asks the host for one display
    // update.
    EXPECT_EQ (host.changes, (std::vector<HostRecorder::Change>{{HostParameter::onBypass, 0.0f}, {HostParameter::compressorType, 1.0f}, {HostParameter::linkOn, 1.0f}, {HostParameter::compressor, 0.8f}, {HostParameter::release, 0.1f}, {HostParameter::level, 0.3f}}));
    EXPECT_EQ (host.displayUpdates, 1);
    // The host's text for the type parameter at 1.0 is Opto.
    EXPECT_EQ (processor.getParameterText (HostParameter::compressorType), "Opto");
    EXPECT_EQ (child<juce::Label> (editor, "presetMenu_").getText(), "Glue*");
    // The copy button's picture changes right away, without waiting for a tick.
    EXPECT_TRUE (samePixels (WidgetTestSupport::paintOf (child<juce::Component> (editor, "abCopyButton_")), copyFrame (true)));

    // The next tick shows B's values on the controls; the switch stays on B.
    tick (editor);
    EXPECT_FALSE (child<juce::Button> (editor, "bypassButton_").getToggleState());
    EXPECT_EQ (child<juce::Slider> (editor, "compKnob_").getValue(), (double) 0.8f);
    EXPECT_TRUE (child<juce::Button> (editor, "abButton_").getToggleState());

    // Copy B over A: nothing is sent, the sound and controls stay as they are.
    host.changes.clear();
    // Copying writes into the inactive channel only, so nothing reaches the host.
    click (editor, "abCopyButton_");
    EXPECT_TRUE (host.changes.empty());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (processor.programs[0].values[0][i].load(), bValues[i]) << i;
    // parametersChanged stays false, so the next refresh has nothing to redraw.
    EXPECT_FALSE (processor.parametersChanged.load());

    // Back to A, which now holds B's values, then copy A over B after a change.
    click (editor, "abButton_");
    EXPECT_EQ (processor.programs[0].activeChannel.load(), 0);
    EXPECT_TRUE (samePixels (WidgetTestSupport::paintOf (child<juce::Component> (editor, "abCopyButton_")), copyFrame (false)));
    // A's compressor is changed directly in the program's storage, without going through the host,
    // before A is copied over B.
    processor.programs[0].values[0][HostParameter::compressor] = 0.4f;
    click (editor, "abCopyButton_");
    EXPECT_EQ (processor.programs[0].values[1][HostParameter::compressor].load(), 0.4f);
}

TEST_F (EditorFixture, PreviousAndNextStepWrapAndLoad)
{
    // Three presets that differ only in compressor; listed in the order A, B, Sub/C.
    const float comps[] = {0.1f, 0.2f, 0.3f};
    const char* names[] = {"A.trmp", "B.trmp", "Sub/C.trmp"};

    for (int i = 0; i < 3; ++i)
    {
        processor.setParameter (HostParameter::compressor, comps[i]);
        writePresetFile (names[i], processor);
    }

    // Starting on the last preset, so the first Inc step has to wrap to the first.
    processor.setPresetPath (0, 0, "Sub/C.trmp");
    auto& editor = openEditor();
    tick (editor);
    HostRecorder host (processor);

    struct Step
    {
        const char* button;
        const char* path;
        float comp;
    };

    const Step steps[] = {
        {"presetIncButton_", "A.trmp", 0.1f}, // wraps from the last to the first
        {"presetIncButton_", "B.trmp", 0.2f},
        {"presetDecButton_", "A.trmp", 0.1f},
        {"presetDecButton_", "Sub/C.trmp", 0.3f}, // wraps from the first to the last
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.button) + " to " + step.path);
        // Reset for each step so the count below checks that step alone.
        host.displayUpdates = 0;
        click (editor, step.button);
        EXPECT_EQ (processor.getPresetPath (0, 0), step.path);
        EXPECT_EQ (processor.getParameter (HostParameter::compressor), step.comp);
        // At least one display update; the exact number is not part of the rule.
        EXPECT_GE (host.displayUpdates, 1);
        tick (editor);
        EXPECT_EQ (child<juce::Slider> (editor, "compKnob_").getValue(), (double) step.comp);
        // The label shows the file name without folder or extension: Sub/C.trmp shows as C.
        EXPECT_EQ (child<juce::Label> (editor, "presetMenu_").getText(), juce::File (step.path).getFileNameWithoutExtension());
    }
}

TEST_F (EditorFixture, APresetFromANewerVersionLoadsAndSaysSo)
{
    processor.setParameter (HostParameter::compressor, 0.65f);
    // Future.trmp is written with a newer version string than the running code and a compressor of
    // 0.65.
    writePresetFile ("Future.trmp", processor, "1.1");
    processor.setParameter (HostParameter::compressor, 0.2f);
    writePresetFile ("Today.trmp", processor);

    auto& editor = openEditor();
    tick (editor);

    auto& alert = child<TalvorAlertComponent> (editor, "alert_");
    auto& menu = child<TalvorPresetMenu> (editor, "presetMenu_");

    // Chosen in the menu: the label's listener loads it.
    menu.setSelectedFilePath ("Future.trmp");
    // Called directly, as the menu's label would call it after a choice.
    editor.labelTextChanged (&menu);
    // The newer preset is still loaded; the alert only tells the user.
    EXPECT_EQ (processor.getParameter (HostParameter::compressor), 0.65f);
    EXPECT_TRUE (alert.isVisible());
    EXPECT_TRUE (showsIcon (alert, 1));
    EXPECT_EQ (visibleButtonsOf (alert), 1);
    EXPECT_EQ (titleOf (alert), juce::String ("\"Future.trmp\"\nwas made using a newer version of Lumidor RM4812.\n"
                                              "To use this preset correctly, please install the newest version from:\n")
                                    + LumidorRM4812AudioProcessorEditor::downloadAddress);

    // As drawn: the address whole on a line of its own.
    auto& message = child<juce::Label> (alert, "titleText_");
    // The message's usable width is its bounds minus the label's border, the width the text is
    // drawn into.
    const auto width = message.getBorderSize().subtractedFrom (message.getLocalBounds()).getWidth();
    // breakIntoLines splits the text as the alert draws it, so the last line must be the download
    // address on its own.
    const auto lines = TalvorAlertComponent::breakIntoLines (message.getText(), message.getFont(), (float) width);
    EXPECT_EQ (lines[lines.size() - 1], LumidorRM4812AudioProcessorEditor::downloadAddress);
    EXPECT_TRUE (juce::String (LumidorRM4812AudioProcessorEditor::downloadAddress).startsWith ("https://www.talvor-audio.example/"));
    // The alert is closed so that the next load starts with it hidden.
    closeModals();

    // A preset of this version says nothing.
    menu.setSelectedFilePath ("Today.trmp");
    editor.labelTextChanged (&menu);
    EXPECT_EQ (processor.getParameter (HostParameter::compressor), 0.2f);
    EXPECT_FALSE (alert.isVisible());
}

// A file that cannot be read loads nothing: the user is told why, and the
// previous preset stays active and shown. A missing file stays silent.
TEST_F (EditorFixture, APresetThatCannotBeReadIsReportedAndThePreviousStaysActive)
{
    processor.setParameter (HostParameter::compressor, 0.3f);
    writePresetFile ("Today.trmp", processor);
    // Plain text, not a preset file at all, to be reported as damaged.
    presetFolderFile ("Broken.trmp").replaceWithText ("not a preset at all");
    {
        // A valid preset from the current processor whose deviceProductID is changed, so it reads
        // cleanly but belongs to another product.
        auto other = processor.writePreset (true);
        other->getChildByName (PatchXml::propertiesTag)->setAttribute ("deviceProductID", "com.example.other");
        other->writeTo (presetFolderFile ("Other.trmp"));
    }

    struct Case
    {
        const char* path;
        const char* reason; // empty: no message
        bool byStepping;
    };

    // The first two cases choose the file in the menu, the third reaches Other by stepping back
    // from Today.
    const Case cases[] = {
        {"Broken.trmp", "could not be loaded: the file is damaged or is not a preset file.", false},
        {"Other.trmp", "could not be loaded: it is not a preset of Lumidor RM4812.", false},
        {"Other.trmp", "could not be loaded: it is not a preset of Lumidor RM4812.", true},
    };

    // Today is the active preset before any case, and each case must leave it so.
    processor.setPresetPath (0, 0, "Today.trmp");
    auto& editor = openEditor();
    auto& alert = child<TalvorAlertComponent> (editor, "alert_");
    auto& menu = child<TalvorPresetMenu> (editor, "presetMenu_");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.path) + (c.byStepping ? " stepped to" : " chosen"));
        // Three ticks let the label settle on Today; the assert stops the test if an earlier case
        // left something else active.
        for (int i = 0; i < 3; ++i)
            tick (editor);
        ASSERT_EQ (menu.getText(), "Today");

        if (c.byStepping)
        {
            // The list is Broken, Other, Today: one step back from Today.
            click (editor, "presetDecButton_");
        }
        else
        {
            menu.setSelectedFilePath (c.path);
            editor.labelTextChanged (&menu);
        }

        // Nothing from the failed file reached the processor: compressor and path are still
        // Today's.
        EXPECT_EQ (processor.getParameter (HostParameter::compressor), 0.3f);
        EXPECT_EQ (processor.getPresetPath (0, 0), "Today.trmp");
        EXPECT_TRUE (alert.isVisible());
        EXPECT_TRUE (showsIcon (alert, 1));
        EXPECT_EQ (visibleButtonsOf (alert), 1);
        // The message quotes the path, then gives the reason on the next line.
        EXPECT_EQ (titleOf (alert), "\"" + juce::String (c.path) + "\"\n" + c.reason);

        // A later refresh still shows Today, so the failed file is not shown as chosen.
        tick (editor);
        EXPECT_EQ (menu.getText(), "Today");
        closeModals();
    }

    // A preset path whose file is missing is taken without a message.
    menu.setSelectedFilePath ("Gone.trmp");
    // A missing file loads nothing, yet its path is taken and no alert opens.
    editor.labelTextChanged (&menu);
    EXPECT_FALSE (alert.isVisible());
    EXPECT_EQ (processor.getPresetPath (0, 0), "Gone.trmp");
}

// Stepping onto files that cannot be read reports the first one and steps
// on to the next preset that loads, so the buttons never stick at them.
TEST_F (EditorFixture, SteppingPassesOverPresetsThatCannotBeRead)
{
    // Today holds 0.3 and Zeta 0.6; the processor is put back to 0.3 afterwards so its settings
    // match Today before the steps.
    processor.setParameter (HostParameter::compressor, 0.3f);
    writePresetFile ("Today.trmp", processor);
    processor.setParameter (HostParameter::compressor, 0.6f);
    writePresetFile ("Zeta.trmp", processor);
    processor.setParameter (HostParameter::compressor, 0.3f);
    presetFolderFile ("Broken.trmp").replaceWithText ("not a preset at all");
    {
        auto other = processor.writePreset (true);
        other->getChildByName (PatchXml::propertiesTag)->setAttribute ("deviceProductID", "com.example.other");
        other->writeTo (presetFolderFile ("Other.trmp"));
    }

    // The list is Broken, Other, Today, Zeta, and stepping wraps around.
    const struct
    {
        const char* button;
        const char* from;
        const char* to;
        float compressor;
        const char* reported;
    } steps[] = {
        {"presetDecButton_", "Today", "Zeta", 0.6f, "Other.trmp"},
        {"presetIncButton_", "Zeta", "Today", 0.3f, "Broken.trmp"},
    };

    // Each run starts from Today; the first step then goes backwards from it.
    processor.setPresetPath (0, 0, "Today.trmp");
    auto& editor = openEditor();
    auto& alert = child<TalvorAlertComponent> (editor, "alert_");
    auto& menu = child<TalvorPresetMenu> (editor, "presetMenu_");

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.button) + " from " + step.from);
        for (int i = 0; i < 3; ++i)
            tick (editor);
        ASSERT_EQ (menu.getText(), step.from);

        // Dec from Today tries Other, which fails and is reported, then Broken, which fails
        // quietly, and wraps to Zeta at 0.6; Inc from Zeta wraps to Broken, reported, then Other,
        // and lands on Today at 0.3.
        click (editor, step.button);

        EXPECT_EQ (processor.getPresetPath (0, 0), juce::String (step.to) + ".trmp");
        EXPECT_EQ (processor.getParameter (HostParameter::compressor), step.compressor);
        EXPECT_TRUE (alert.isVisible());
        // Only the first failed file is named, at the start of the message.
        EXPECT_TRUE (titleOf (alert).startsWith ("\"" + juce::String (step.reported) + "\"\n"));

        tick (editor);
        EXPECT_EQ (menu.getText(), step.to);
        closeModals();
    }
}

// The menu's ids as these cases use them: 1 Save Preset, 2 Save Preset As, 3 the user manual, 4
// the web site.
TEST_F (EditorFixture, FileMenuResults)
{
    auto& editor = openEditor();
    tick (editor);

    auto& browser = child<juce::Component> (editor, "savePresetBrowser_");
    auto& overwrite = child<TalvorOverwriteComponent> (editor, "overwritePresetComponent_");
    auto& alert = child<TalvorAlertComponent> (editor, "alert_");
    const auto folder = LumidorRM4812AudioProcessor::getUserPresetFolder();
    const auto manual = LumidorRM4812AudioProcessorEditor::getUserManualFile();

    const auto shown = [&]
    {
        juce::StringArray names;
        for (auto* c : {(juce::Component*) &browser, (juce::Component*) &overwrite, (juce::Component*) &alert})
            if (c->isVisible())
                names.add (c->getName());
        return names.joinIntoString (",");
    };

    // Dismissed, and ids the menu does not have: nothing at all.
    for (int result : {0, 5, -1})
    {
        // 0 is a dismissed menu; 5 and -1 match no entry.
        editor.fileMenuResult (result);
        EXPECT_EQ (shown(), "") << result;
        EXPECT_TRUE (launcher.documents.isEmpty());
        EXPECT_TRUE (launcher.addresses.isEmpty());
    }
    // None of those ids made the preset folder either.
    EXPECT_FALSE (folder.exists());

    // Save Preset with no such file: the folder is made and the browser opens.
    editor.fileMenuResult (1);
    // Save Preset makes the preset folder when it is missing.
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (shown(), "savePresetBrowser_");
    closeModals();

    // Save Preset over a file that is there: the question, naming the file.
    writePresetFile ("Init.trmp", processor);
    editor.fileMenuResult (1);
    EXPECT_EQ (shown(), "overwritePresetComponent_");
    // The question keeps the full file inside the preset folder, so its answer overwrites that
    // file.
    EXPECT_EQ (overwrite.presetFile, folder.getChildFile ("Init.trmp"));
    EXPECT_EQ (titleOf (overwrite), "Are you sure you want to overwrite this preset?\n\n\"Init.trmp\"");
    closeModals();

    // A preset in a sub-folder is named with the folder.
    writePresetFile ("Bass/Round.trmp", processor);
    processor.setPresetPath (0, 0, "Bass/Round.trmp");
    editor.fileMenuResult (1);
    // The question names the preset by its path relative to the preset folder, sub-folder
    // included.
    EXPECT_EQ (titleOf (overwrite), "Are you sure you want to overwrite this preset?\n\n\"Bass/Round.trmp\"");
    closeModals();

    // Save Preset As: always the browser.
    editor.fileMenuResult (2);
    EXPECT_EQ (shown(), "savePresetBrowser_");
    closeModals();

    // User manual missing: the message with icon 4 and one button.
    editor.fileMenuResult (3);
    EXPECT_EQ (shown(), "alert_");
    // The message quotes the manual's full path.
    EXPECT_EQ (titleOf (alert), "User manual on: \"" + manual.getFullPathName() + "\" is not available.");
    EXPECT_TRUE (showsIcon (alert, 4));
    // Icon 4 is drawn, not the icon 1 of the load messages, so the two ids give different
    // pictures.
    EXPECT_FALSE (showsIcon (alert, 1));
    EXPECT_EQ (visibleButtonsOf (alert), 1);
    EXPECT_TRUE (launcher.documents.isEmpty());
    closeModals();

    // A folder in its place is not a manual either.
    manual.createDirectory();
    // The manual path exists but is a folder, and still only the alert opens.
    editor.fileMenuResult (3);
    EXPECT_EQ (shown(), "alert_");
    EXPECT_TRUE (launcher.documents.isEmpty());
    closeModals();
    manual.deleteRecursively();

    // With the manual in place it is handed to the desktop's viewer.
    manual.create();
    // Made a non-empty file so that it counts as present.
    manual.replaceWithText ("%PDF-1.4\n");
    editor.fileMenuResult (3);
    EXPECT_EQ (shown(), "");
    // The manual goes to the launcher once, by its full path, and no panel opens.
    EXPECT_EQ (launcher.documents, juce::StringArray (manual.getFullPathName()));

    // The web site.
    editor.fileMenuResult (4);
    EXPECT_EQ (shown(), "");
    // The web site entry hands exactly one address to the launcher and opens no panel.
    EXPECT_EQ (launcher.addresses, juce::StringArray ("https://www.talvor-audio.example"));
}

TEST_F (EditorFixture, SavePresetNeverOverwritesOutsideThePresetFolder)
{
    const auto folder = LumidorRM4812AudioProcessor::getUserPresetFolder();
    // A folder next to the preset folder, outside it, holding a file that must survive.
    const auto outside = folder.getParentDirectory().getChildFile ("Elsewhere");
    outside.createDirectory();
    const auto victim = outside.getChildFile ("Victim.trmp");
    victim.replaceWithText ("keep me");
    folder.createDirectory();
    // A symbolic link inside the preset folder that leads to the outside folder.
    folder.getChildFile ("Linked").createSymbolicLink (outside, true);

    auto& editor = openEditor();
    tick (editor);
    auto& browser = child<juce::Component> (editor, "savePresetBrowser_");
    auto& overwrite = child<juce::Component> (editor, "overwritePresetComponent_");

    // Paths that a host project or a hand-edited preset could hold.
    for (const auto& path : {victim.getFullPathName(), juce::String ("../Elsewhere/Victim.trmp"), juce::String ("Linked/Victim.trmp")})
    {
        SCOPED_TRACE (path);
        // An absolute path, a path climbing out with .., and a path through the link; each must
        // open the browser, never the overwrite question.
        processor.setPresetPath (0, 0, path);
        editor.fileMenuResult (1);
        EXPECT_FALSE (overwrite.isVisible());
        EXPECT_TRUE (browser.isVisible());
        closeModals();
    }

    // The outside file keeps its content after all three attempts.
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
}

TEST_F (EditorFixture, FileMenuAnswersOnlyAWindowThatIsStillOpen)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "the pop-up menu needs a display";

    for (const bool closeBeforeTheAnswer : {false, true})
    {
        SCOPED_TRACE (closeBeforeTheAnswer ? "closed first" : "still open");
        // An editor owned here rather than by the fixture, so it can be destroyed while its menu
        // is still up.
        auto editor = std::make_unique<LumidorRM4812AudioProcessorEditor> (&processor);

        // The file button pops the menu up and returns at once.
        child<juce::Button> (*editor, "fileButton_").triggerClick();
        // Looks for a visible desktop window named menu that is not the editor itself.
        const auto openMenu = [&editor]() -> juce::Component*
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* c = juce::Desktop::getInstance().getComponent (i); c != editor.get() && c->getName() == "menu" && c->isVisible())
                    return c;
            return nullptr;
        };
        // The menu appears asynchronously, so the test waits for it.
        waitUntil ([&]
                   { return openMenu() != nullptr; });
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr);

        // Choose the fourth entry, the web site, with the keyboard; the answer
        // is delivered later, by which time the window may be gone.
        for (int i = 0; i < 4; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        // Four down steps then return pick the fourth entry; the choice is delivered after the
        // menu closes.
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        if (closeBeforeTheAnswer)
            editor.reset();

        // The menu closes and then delivers its answer.
        waitUntil ([&]
                   { return openMenu() == nullptr; });
        // Delivers the menu's pending answer.
        runPendingMessages();
        // An answer for an editor that no longer exists must do nothing: no address when it was
        // closed first.
        EXPECT_EQ (launcher.addresses.size(), closeBeforeTheAnswer ? 0 : 1);
        launcher.addresses.clear();
    }
}

TEST_F (EditorFixture, AboutPanelShowsTheVersion)
{
    auto& editor = openEditor();
    click (editor, "aboutShowButton_");
    auto& about = child<juce::Component> (editor, "aboutContainer_");
    // The about button shows the about panel, hidden when the editor opens.
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (child<juce::Label> (about, "versionLabel_").getText(), "1.0.1 (64bit)");
}

TEST_F (EditorFixture, PaintsTheBackgroundAndItsControls)
{
    auto& editor = openEditor();
    tick (editor);
    // The whole editor painted off screen, children included.
    const auto painted = WidgetTestSupport::paintOf (editor);
    const auto background = juce::ImageFileFormat::loadFrom (LumidorRM4812BinImg::background_png, (size_t) LumidorRM4812BinImg::background_pngSize);

    // Where no child lies the window is the background picture; over a knob
    // it is the knob's frame.
    EXPECT_EQ (painted.getPixelAt (5, 100), background.getPixelAt (5, 100));
    EXPECT_EQ (painted.getPixelAt (160, 300), background.getPixelAt (160, 300));
    // A corner pixel must be fully opaque.
    EXPECT_EQ (painted.getPixelAt (10, 440).getAlpha(), 255);

    const auto comp = juce::ImageFileFormat::loadFrom (LumidorRM4812BinImg::comp_png, (size_t) LumidorRM4812BinImg::comp_pngSize);
    const int frame = 20; // 0.2
    // The knob sits at (35, 136); its local pixel (32, 20) must match the comp strip, whose frames
    // are 65 rows tall, in frame 20: row 20 * 65 + 20 = 1320.
    EXPECT_EQ (painted.getPixelAt (35 + 32, 136 + 20), comp.getPixelAt (32, frame * 65 + 20));
}
