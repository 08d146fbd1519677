#include "TalvorOverwriteComponent.h"

#include "PathContainment.h"
#include "TalvorFileBrowser.h"
#include "TalvorPresetMenu.h"
#include "plugin/LumidorRM4812AudioProcessor.h"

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
    if (presetMenu != nullptr && processor != nullptr)
    {
        writeActivePreset (*processor, *presetMenu, presetFile);
        processor->updateHostDisplay();
    }

    hide();
}

void TalvorOverwriteComponent::cancelButtonClicked()
{
    hide();
}

bool TalvorOverwriteComponent::writeActivePreset (LumidorRM4812AudioProcessor& processor, TalvorPresetMenu& presetMenu, const juce::File& file)
{
    // The file may come from a host project or a typed name: it is written
    // only when it really lies inside the preset folder.
    if (! PathContainment::isInside (file, LumidorRM4812AudioProcessor::getUserPresetFolder()))
        return false;

    presetMenu.writePreset (&processor, file.getFullPathName());

    const int program = processor.currentProgram.load();

    if (program < 0 || program >= LumidorRM4812AudioProcessor::numPrograms)
        return true;

    const int channel = processor.programs[program].activeChannel.load();
    processor.setPresetPath (program, channel, presetMenu.getSelectedFilePath());
    return true;
}

TalvorOverwriteComponent2::TalvorOverwriteComponent2 (const juce::String& componentName, LumidorRM4812AudioProcessor* processorToUse, TalvorPresetMenu* presetMenuToUse)
    : TalvorOverwriteComponent (componentName, processorToUse, presetMenuToUse)
{
}

void TalvorOverwriteComponent2::okButtonClicked()
{
    TalvorOverwriteComponent::okButtonClicked();

    // The question has handed the modal state back to the browser; the
    // browser now closes as well.
    if (auto* browser = dynamic_cast<TalvorFileBrowser*> (getParentComponent()))
        browser->hide();
}
