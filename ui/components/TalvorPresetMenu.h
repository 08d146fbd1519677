#pragma once

#include "TalvorOptionMenuTree.h"
#include "plugin/SafeFileWriter.h"

#include <memory>

class LumidorRM4812AudioProcessor;

/** The preset label of the editor: the option menu tree over the user preset
    folder, plus the "*" mark and the three preset-file operations.

    The mark: the label shows the preset name followed by one "*" once the
    settings changed after the preset was chosen, were found to differ from its
    file, or when the selected path is not a listed file.

    Preset files are read and written only inside the menu's folder
    (directoryPath) after links and ".." are resolved: paths that reach the
    menu from host projects or preset files cannot make it touch anything
    else. Files are parsed with the hardened patch-XML parser. */
class TalvorPresetMenu : public TalvorOptionMenuTree
{
public:
    explicit TalvorPresetMenu (const juce::String& componentName);
    ~TalvorPresetMenu() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void setSelectedFilePath (juce::String path) override;
    void setSelectedFileIndex (int id) override;

    /** Appends "*" unless the label already carries it. */
    virtual void setPresetHasChanged();

    /** Marks the label when the selected file's values differ from the
        processor's current ones; never removes a mark. Null processor: nothing. */
    virtual void compareAndMarkPreset (LumidorRM4812AudioProcessor* processor);

    /** Loads a preset file (full path, or relative to the folder) into the
        processor; the processor's result code, or 0 when nothing was read
        (no processor, no such file, or a file outside the folder). */
    virtual int readPreset (LumidorRM4812AudioProcessor* processor, juce::String path);

    /** Writes the processor's settings as a preset file (full path, or
        relative to the folder) and selects it. The file is either written
        whole or left as it was: on failure nothing changes in the folder or
        in the label, and the result says why, in words for the user ("there
        is not enough space on the disk."). Nothing is written without a
        processor or for a path outside the folder. */
    virtual juce::Result writePreset (LumidorRM4812AudioProcessor* processor, juce::String path);

    /** Stores the mark flag only; the text is not touched. */
    virtual void setMarkedAsChange (bool isMarked);

    /** The pop-up's result: the tree's handling, then the mark is cleared
        (a dismissed menu, r <= 0, changes nothing). It stands in for the
        tree's function of the same name, which is not virtual: call it on a
        TalvorPresetMenu, as this class's pop-up does. */
    void handleMenuResult (int result);

    bool isMarkedAsChanged() const noexcept { return markedAsChanged; }

    /** The file readPreset reads for path, or an empty file when the path
        does not lie inside the folder. */
    juce::File getPresetFile (const juce::String& path) const { return resolveInsideFolder (path); }

    /** Why a write failed, as the end of the sentence the save dialogs
        show ("there is not enough space on the disk."). */
    static juce::String failureReason (SafeFileWriter::Outcome outcome);

    /** How long a temporary file of an interrupted save may stay in a
        folder before it is removed: in the preset folder when a window
        opens, in any folder when a preset is saved into it. */
    static constexpr int staleSaveMinutes = 5;

private:
    /** Removes what saves that never finished left in folder (only there:
        walking the whole preset tree could take long on the message thread). */
    void removeStaleSaveFiles (const juce::File& folder) const;

    /** The file a read or write path names (full when it holds the folder's
        path text, else relative to the folder), or an empty file when it does
        not lie inside the folder. */
    juce::File resolveInsideFolder (const juce::String& path) const;

    /** The parsed preset file, or nothing when it is not a regular file
        inside the folder or does not parse. */
    std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file) const;

    bool markedAsChanged = false;
    bool cleanedPresetFolder = false;
    std::unique_ptr<juce::XmlElement> presetXml;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorPresetMenu)
};
