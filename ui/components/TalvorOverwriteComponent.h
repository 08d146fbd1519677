#pragma once

#include "TalvorAlertComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LumidorRM4812AudioProcessor;
class TalvorPresetMenu;

/** The question "may this preset file be overwritten?": OK writes the current
    settings over presetFile through the preset menu, makes it the active
    preset and closes; CANCEL only closes. The owner sets presetFile and the
    message just before showing it. */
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

    /** Writes the processor's settings to file through the preset menu and
        makes the menu's selected path the active preset path. Files outside
        the user preset folder (resolved paths) are not written: false. */
    static bool writeActivePreset (LumidorRM4812AudioProcessor& processor, TalvorPresetMenu& presetMenu, const juce::File& file);

protected:
    LumidorRM4812AudioProcessor* processor = nullptr;
    TalvorPresetMenu* presetMenu = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorOverwriteComponent)
};

/** The overwrite question of the preset save browser: OK also closes the
    browser it lies over (its parent). */
class TalvorOverwriteComponent2 : public TalvorOverwriteComponent
{
public:
    TalvorOverwriteComponent2 (const juce::String& componentName, LumidorRM4812AudioProcessor* processor, TalvorPresetMenu* presetMenu);

    void okButtonClicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorOverwriteComponent2)
};
