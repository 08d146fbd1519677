#pragma once

#include "TalvorAlertComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class LumidorRM4812AudioProcessor;
class TalvorPresetMenu;

/** The question "may this preset file be overwritten?": OK writes the current
    settings over presetFile through the preset menu, makes it the active
    preset and closes; CANCEL only closes. The owner sets presetFile and the
    message just before showing it. A write that fails changes neither the
    file nor the active preset: the question closes and onSaveFailure gets
    the message that says why. */
class TalvorOverwriteComponent : public TalvorAlertComponent
{
public:
    /** Neither pointer is owned; without both, OK only closes. */
    TalvorOverwriteComponent (const juce::String& componentName, LumidorRM4812AudioProcessor* processor, TalvorPresetMenu* presetMenu);
    ~TalvorOverwriteComponent() override;

    void okButtonClicked() override;
    void cancelButtonClicked() override;

    /** The file OK overwrites; keeps the last file it was given. */
    juce::File presetFile;

    /** Called after OK closed the question when the file was not written,
        with the message for the user (see failedSaveMessage). */
    std::function<void (const juce::String& message)> onSaveFailure;

    /** Writes the processor's settings to file through the preset menu and
        makes the menu's selected path the active preset path. Files outside
        the user preset folder (resolved paths) are not written. On failure
        the active preset path stays, and the result says why. */
    static juce::Result writeActivePreset (LumidorRM4812AudioProcessor& processor, TalvorPresetMenu& presetMenu, const juce::File& file);

    /** The message for a save of file that failed: the path below the user
        preset folder in quotes, then why (the failed result's text). */
    static juce::String failedSaveMessage (const juce::File& file, const juce::Result& failure);

    /** The failure that saving file would meet before anything is written
        (a read-only preset), so the user is told instead of asked. */
    static juce::Result checkCanOverwrite (const juce::File& file);

protected:
    LumidorRM4812AudioProcessor* processor = nullptr;
    TalvorPresetMenu* presetMenu = nullptr;
    /** Whether the last OK failed to write the file. */
    bool lastSaveFailed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorOverwriteComponent)
};

/** The overwrite question of the preset save browser: OK also closes the
    browser it lies over (its parent), unless the file could not be written:
    the browser then stays for another name or folder. */
class TalvorOverwriteComponent2 : public TalvorOverwriteComponent
{
public:
    TalvorOverwriteComponent2 (const juce::String& componentName, LumidorRM4812AudioProcessor* processor, TalvorPresetMenu* presetMenu);

    void okButtonClicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorOverwriteComponent2)
};
