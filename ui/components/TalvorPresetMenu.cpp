/*
 * Keeps the preset label in step with the user preset folder: choosing a path rebuilds the menu
 * tree and sets the label, adding "*" when the path is not listed or the settings differ from the
 * file. Reads and writes go through resolveInsideFolder and parsePresetFile, which both refuse
 * files outside rootFolder(). A write that succeeds ends in setSelectedFilePath, so selection and
 * label follow the saved file. presetXml holds a parsed file only until it is moved into the
 * processor.
 */
#include "TalvorPresetMenu.h"

#include "PathContainment.h"
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/PatchXml.h"

TalvorPresetMenu::TalvorPresetMenu (const juce::String& componentName)
    : TalvorOptionMenuTree (componentName)
{
}

TalvorPresetMenu::~TalvorPresetMenu()
{
    presetXml.reset();
}

//==============================================================================
void TalvorPresetMenu::setSelectedFilePath (juce::String path)
{
    // Backslashes become "/", so the stored path uses one separator whatever form it arrived in.
    selectedFilePath = path.replaceCharacter ('\\', '/');

    // Once per window: the preset folder itself, not the tree below it (a
    // save cleans the folder it writes into).
    if (! cleanedPresetFolder)
    {
        cleanedPresetFolder = true;
        removeStaleSaveFiles (rootFolder());
    }

    // On success the label takes the listed name at selectedIndex - 1 (menu ids start at 1, as
    // handleMenuResult's range 1..filePaths.size() shows) and the mark goes; otherwise the file's
    // name plus "*" is shown, so an unlisted path always reads as changed.
    if (createMenuTree())
    {
        setText (fileNames[selectedIndex - 1], juce::dontSendNotification);
        markedAsChanged = false;
    }
    else
    {
        setText (rootFolder().getChildFile (path).getFileNameWithoutExtension() + "*", juce::dontSendNotification);
        markedAsChanged = true;
    }
}

void TalvorPresetMenu::setSelectedFileIndex (int id)
{
    // An id that is not listed leaves selection and mark untouched.
    if (! isListedId (id))
        return;

    TalvorOptionMenuTree::setSelectedFileIndex (id);
    markedAsChanged = false;
}

void TalvorPresetMenu::mouseDown (const juce::MouseEvent&)
{
    showRootMenu ([this] (int result)
                  { handleMenuResult (result); });
}

void TalvorPresetMenu::handleMenuResult (int result)
{
    // Zero or less is a dismissed pop-up, above the list size is no file; both change nothing.
    if (result <= 0 || result > filePaths.size())
        return;

    // If the tree's handling deletes this component, the SafePointer turns null and the flag is
    // not written into freed memory.
    juce::Component::SafePointer<TalvorPresetMenu> safeThis (this);
    TalvorOptionMenuTree::handleMenuResult (result);

    if (safeThis != nullptr)
        markedAsChanged = false;
}

//==============================================================================
void TalvorPresetMenu::setPresetHasChanged()
{
    // The flag keeps the label to one "*": "Bass" becomes "Bass*" once, later changes leave it.
    if (markedAsChanged)
        return;

    setText (getText() + "*", juce::dontSendNotification);
    markedAsChanged = true;
}

void TalvorPresetMenu::setMarkedAsChange (bool isMarked)
{
    markedAsChanged = isMarked;
}

void TalvorPresetMenu::compareAndMarkPreset (LumidorRM4812AudioProcessor* processor)
{
    if (processor == nullptr)
        return;

    const auto folder = rootFolder();

    if (folder == juce::File())
        return;

    const auto file = folder.getChildFile (selectedFilePath);

    if (! file.existsAsFile())
        return;

    // The element is moved into comparePreset; a file that does not parse leaves presetXml null
    // and the label unmarked.
    presetXml = parsePresetFile (file);

    if (presetXml != nullptr && processor->comparePreset (std::move (presetXml)))
        setPresetHasChanged();
}

int TalvorPresetMenu::readPreset (LumidorRM4812AudioProcessor* processor, juce::String path)
{
    const auto file = resolveInsideFolder (path);

    if (processor == nullptr || file == juce::File() || ! file.existsAsFile())
        return 0;

    // A file that does not parse hands the processor no element, which it
    // answers with "not a preset".
    presetXml = parsePresetFile (file);
    return processor->readPreset (std::move (presetXml), true);
}

juce::Result TalvorPresetMenu::writePreset (LumidorRM4812AudioProcessor* processor, juce::String path)
{
    // A path holding the folder's text is turned into its folder-relative form for the label; any
    // other path is already relative.
    const bool isFullPath = path.contains (directoryPath);
    const auto relative = isFullPath ? relativeFormOf (path) : path;
    const auto file = resolveInsideFolder (path);

    if (processor == nullptr)
        return juce::Result::fail ("there are no settings to save.");

    if (file == juce::File())
        return juce::Result::fail ("it does not lie inside the preset folder.");

    auto xml = processor->writePreset (true);

    if (xml == nullptr)
        return juce::Result::fail (failureReason (SafeFileWriter::Outcome::failed));

    // Only the target folder is cleaned, before the new write.
    removeStaleSaveFiles (file.getParentDirectory());

    // The whole UTF-8 text, wrapped at 60 characters, is built in memory first, so SafeFileWriter
    // gets it in one call.
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    juce::MemoryOutputStream text;
    xml->writeTo (text, format);

    // Written whole or not at all, so a failed save leaves the previous file
    // (or none) and the label as they were: the "*" stays until a save works.
    if (const auto outcome = SafeFileWriter::write (file, text.getData(), text.getDataSize()); outcome != SafeFileWriter::Outcome::written)
        return juce::Result::fail (failureReason (outcome));

    // Reached only after a complete write, so a failure keeps the old selection and its "*".
    setSelectedFilePath (relative);
    return juce::Result::ok();
}

juce::String TalvorPresetMenu::failureReason (SafeFileWriter::Outcome outcome)
{
    using Outcome = SafeFileWriter::Outcome;

    switch (outcome)
    {
        case Outcome::noSpace:
            return "there is not enough space on the disk.";
        case Outcome::readOnlyDisk:
            return "the disk is read-only.";
        case Outcome::readOnlyFolder:
            return "the folder is read-only.";
        case Outcome::noPermission:
            return "you have no permission to write to this folder.";
        case Outcome::readOnlyFile:
            return "the preset file is read-only.";
        case Outcome::nameTooLong:
            return "the name is too long.";
        case Outcome::notAFile:
            return "a folder or another item of that name is in the way.";
        case Outcome::written:
        case Outcome::failed:
        default:
            return "the file could not be written.";
    }
}

void TalvorPresetMenu::removeStaleSaveFiles (const juce::File& folder) const
{
    // Temporaries younger than staleSaveMinutes (five) are left in place.
    SafeFileWriter::removeStaleTemporaries (folder, juce::RelativeTime::minutes (staleSaveMinutes));
}

//==============================================================================
juce::File TalvorPresetMenu::resolveInsideFolder (const juce::String& path) const
{
    const auto folder = rootFolder();

    // An empty file here is refused by readPreset and writePreset alike.
    if (folder == juce::File() || path.isEmpty())
        return {};

    juce::File file;

    // A path is full only when it both holds the folder's text and is absolute; "Bass/Deep.trmp"
    // becomes folder/Bass/Deep.trmp, and isInside then judges either form.
    if (path.contains (directoryPath) && juce::File::isAbsolutePath (path))
        file = juce::File (path);
    else
        file = folder.getChildFile (path);

    return PathContainment::isInside (file, folder) ? file : juce::File();
}

std::unique_ptr<juce::XmlElement> TalvorPresetMenu::parsePresetFile (const juce::File& file) const
{
    // Checked again because compareAndMarkPreset builds its file from selectedFilePath without
    // resolveInsideFolder.
    if (! PathContainment::isInside (file, rootFolder()))
        return {};

    return PatchXml::parseFile (file);
}
