#pragma once

#include "TalvorFileBrowser.h"
#include "TalvorOverwriteComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LumidorRM4812AudioProcessor;
class TalvorPresetMenu;

/** The preset save dialog: a save-mode file browser that writes the current
    settings as a preset file (".trmp" appended) inside the user preset
    folder, asking first when the file exists. Choices outside the preset
    folder, decided on resolved paths, cannot be saved, and new folders are
    made only inside it. */
class TalvorPresetBrowser : public TalvorFileBrowser
{
public:
    /** The first nine arguments are the file browser's; neither pointer is
        owned, and the preset menu outlives this dialog. */
    TalvorPresetBrowser (const juce::String& componentName,
                         const juce::String& title,
                         const juce::File& initialDirectory,
                         const juce::String& wildcard,
                         int mode,
                         int headerId,
                         int okImageId,
                         int cancelImageId,
                         int newFolderImageId,
                         LumidorRM4812AudioProcessor* processor,
                         TalvorPresetMenu* presetMenu);
    ~TalvorPresetBrowser() override;

    /** As the file browser's, but always in the preset folder or below it:
        a current folder outside it, or one that is gone, is replaced by the
        preset folder (created when missing). */
    void show() override;

    /** The file browser's timer work (the name box's focus), then OK usable
        only for a file name inside the preset folder, New Folder only while
        the selection is inside it. While the selection lies outside, the
        browser's message line (titleText_) says why both are greyed. */
    void timerCallback() override;
    void okButtonClicked() override;
    void cancelButtonClicked() override;

    /** Saves the typed name as a new preset, or asks before overwriting.
        A name too long for the file system, a read-only preset and a save
        that fails are reported in the browser's own message, and the
        browser stays open with the name kept. */
    void savePreset();

    /** Shows message over the browser (one OK, the warning icon). */
    void showMessage (const juce::String& message);

    /** What the message line says while the selection lies outside the
        preset folder. */
    static constexpr const char* outsideReason = "Presets are saved only inside the preset folder.";

protected:
    TalvorPresetMenu* presetMenu = nullptr;
    LumidorRM4812AudioProcessor* processor = nullptr;
    std::unique_ptr<TalvorOverwriteComponent2> overwriteComponent_;
    std::unique_ptr<TalvorAlertComponent> alertComponent_;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorPresetBrowser)
};
