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
    selectedFilePath = path.replaceCharacter ('\\', '/');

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
    if (result <= 0 || result > filePaths.size())
        return;

    juce::Component::SafePointer<TalvorPresetMenu> safeThis (this);
    TalvorOptionMenuTree::handleMenuResult (result);

    if (safeThis != nullptr)
        markedAsChanged = false;
}

//==============================================================================
void TalvorPresetMenu::setPresetHasChanged()
{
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

void TalvorPresetMenu::writePreset (LumidorRM4812AudioProcessor* processor, juce::String path)
{
    const bool isFullPath = path.contains (directoryPath);
    const auto relative = isFullPath ? relativeFormOf (path) : path;
    const auto file = resolveInsideFolder (path);

    if (processor == nullptr)
        return;

    // A path outside the folder is refused like a file that cannot be
    // written: nothing is written, and the selection below shows it marked.
    if (auto xml = file == juce::File() ? nullptr : processor->writePreset (true))
    {
        // Failures to create or write show up below: the file is not listed,
        // so the label keeps the "*".
        file.create();
        juce::XmlElement::TextFormat format;
        format.customEncoding = "UTF-8";
        format.lineWrapLength = 60;
        xml->writeTo (file, format);
    }

    setSelectedFilePath (relative);
}

//==============================================================================
juce::File TalvorPresetMenu::resolveInsideFolder (const juce::String& path) const
{
    const auto folder = rootFolder();

    if (folder == juce::File() || path.isEmpty())
        return {};

    juce::File file;

    if (path.contains (directoryPath) && juce::File::isAbsolutePath (path))
        file = juce::File (path);
    else
        file = folder.getChildFile (path);

    return PathContainment::isInside (file, folder) ? file : juce::File();
}

std::unique_ptr<juce::XmlElement> TalvorPresetMenu::parsePresetFile (const juce::File& file) const
{
    if (! PathContainment::isInside (file, rootFolder()))
        return {};

    return PatchXml::parseFile (file);
}
