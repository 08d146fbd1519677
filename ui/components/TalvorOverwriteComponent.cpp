#include "TalvorOverwriteComponent.h"

#include "PathContainment.h"
#include "TalvorFileBrowser.h"
#include "TalvorPresetMenu.h"
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/SafeFileWriter.h"

TalvorOverwriteComponent::TalvorOverwriteComponent (const juce::String& componentName, LumidorRM4812AudioProcessor* processorToUse, TalvorPresetMenu* presetMenuToUse)
    : TalvorAlertComponent (componentName, warningIcon, okButtonImage, cancelButtonImage)
    , processor (processorToUse)
    , presetMenu (presetMenuToUse)
{
    setTitle (juce::String());
}

TalvorOverwriteComponent::~TalvorOverwriteComponent()
{
    processor = nullptr;
    presetMenu = nullptr;
}

void TalvorOverwriteComponent::okButtonClicked()
{
    juce::String failure;
    lastSaveFailed = false;

    if (presetMenu != nullptr && processor != nullptr)
    {
        if (const auto result = writeActivePreset (*processor, *presetMenu, presetFile); result.failed())
        {
            lastSaveFailed = true;
            failure = failedSaveMessage (presetFile, result);
        }

        processor->updateHostDisplay();
    }

    // The message comes after the question has handed the modal state back,
    // so it can take it over from the same owner.
    hide();

    if (lastSaveFailed && onSaveFailure != nullptr)
        onSaveFailure (failure);
}

void TalvorOverwriteComponent::cancelButtonClicked()
{
    hide();
}

juce::Result TalvorOverwriteComponent::writeActivePreset (LumidorRM4812AudioProcessor& processor, TalvorPresetMenu& presetMenu, const juce::File& file)
{
    // The file may come from a host project or a typed name: it is written
    // only when it really lies inside the preset folder.
    if (! PathContainment::isInside (file, LumidorRM4812AudioProcessor::getUserPresetFolder()))
        return juce::Result::fail ("it does not lie inside the preset folder.");

    if (const auto result = presetMenu.writePreset (&processor, file.getFullPathName()); result.failed())
        return result;

    const int program = processor.currentProgram.load();

    if (program < 0 || program >= LumidorRM4812AudioProcessor::numPrograms)
        return juce::Result::ok();

    const int channel = processor.programs[program].activeChannel.load();
    processor.setPresetPath (program, channel, presetMenu.getSelectedFilePath());
    return juce::Result::ok();
}

juce::String TalvorOverwriteComponent::failedSaveMessage (const juce::File& file, const juce::Result& failure)
{
    const auto presetFolder = PathContainment::resolve (LumidorRM4812AudioProcessor::getUserPresetFolder());
    const auto resolved = PathContainment::resolve (file);
    const auto shown = resolved.isAChildOf (presetFolder) ? resolved.getRelativePathFrom (presetFolder) : file.getFileName();

    return "\"" + shown + "\"\ncould not be saved: " + failure.getErrorMessage();
}

juce::Result TalvorOverwriteComponent::checkCanOverwrite (const juce::File& file)
{
    if (SafeFileWriter::isReadOnly (file))
        return juce::Result::fail (TalvorPresetMenu::failureReason (SafeFileWriter::Outcome::readOnlyFile));

    return juce::Result::ok();
}

TalvorOverwriteComponent2::TalvorOverwriteComponent2 (const juce::String& componentName, LumidorRM4812AudioProcessor* processorToUse, TalvorPresetMenu* presetMenuToUse)
    : TalvorOverwriteComponent (componentName, processorToUse, presetMenuToUse)
{
}

void TalvorOverwriteComponent2::okButtonClicked()
{
    TalvorOverwriteComponent::okButtonClicked();

    // The question has handed the modal state back to the browser; the
    // browser now closes as well, unless the save failed: the user may then
    // choose another name or folder.
    if (lastSaveFailed)
        return;

    if (auto* browser = dynamic_cast<TalvorFileBrowser*> (getParentComponent()))
        browser->hide();
}
