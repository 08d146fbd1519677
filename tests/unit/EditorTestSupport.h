#pragma once

#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/PatchXml.h"
#include "ui/ExternalLauncher.h"
#include "ui/LumidorRM4812AudioProcessorEditor.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** Helpers for driving the editor without a host: clicking, ticking its
    timer, recording what the host hears and what would have been launched
    outside the plug-in. */
namespace EditorTestSupport
{
/** A click as the user makes it: the button's own click path, delivered.
    A triggered click shows the button held down until it has been painted on
    screen; off screen it is let go here, as the mouse would. */
inline void click (juce::Component& root, const juce::String& buttonName)
{
    auto& button = TestSupport::child<juce::Button> (root, buttonName);
    button.triggerClick();
    TestSupport::runPendingMessages();
    button.setState (juce::Button::buttonNormal);
}

inline void tick (LumidorRM4812AudioProcessorEditor& editor)
{
    editor.timerCallback();
}

/** Everything the processor tells its host. */
struct HostRecorder : juce::AudioProcessorListener
{
    struct Change
    {
        int index;
        float value;

        bool operator== (const Change& other) const { return index == other.index && value == other.value; }
        friend std::ostream& operator<< (std::ostream& os, const Change& c) { return os << "(" << c.index << ", " << c.value << ")"; }
    };

    explicit HostRecorder (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }

    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.push_back ({index, value}); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }

    juce::AudioProcessor& processor;
    std::vector<Change> changes;
    int displayUpdates = 0;
};

/** Stands in for the desktop's viewer and browser. */
struct RecordingLauncher : ExternalLauncher
{
    void openDocument (const juce::File& document) override { documents.add (document.getFullPathName()); }
    void openWebPage (const juce::URL& address) override { addresses.add (address.toString (true)); }

    juce::StringArray documents, addresses;
};

/** Writes the processor's current settings as a preset file below the user
    preset folder, optionally claiming another preset version. */
inline juce::File writePresetFile (const juce::String& relativePath, LumidorRM4812AudioProcessor& processor, const juce::String& presetVersion = {})
{
    auto xml = processor.writePreset (true);

    if (presetVersion.isNotEmpty())
        if (auto* properties = xml->getChildByName (PatchXml::propertiesTag))
            properties->setAttribute ("presetVersion", presetVersion);

    const auto file = LumidorRM4812AudioProcessor::getUserPresetFolder().getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    xml->writeTo (file);
    return file;
}

/** A processor, an editor over it, and a clean user folder for each test. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        musicApps().deleteRecursively();
        ExternalLauncher::replace (&launcher);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        closeModals();
        ExternalLauncher::replace (nullptr);
        musicApps().deleteRecursively();
    }

    LumidorRM4812AudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<LumidorRM4812AudioProcessorEditor> (&processor);
        return *editor;
    }

    /** Closes whatever dialog or panel a test left open. */
    static void closeModals()
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            modal->exitModalState (0);
            modal->setVisible (false);
        }
    }

    static juce::File musicApps()
    {
        return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Audio Music Apps");
    }

    LumidorRM4812AudioProcessor processor;
    RecordingLauncher launcher;
    std::unique_ptr<LumidorRM4812AudioProcessorEditor> editor;
};
} // namespace EditorTestSupport
