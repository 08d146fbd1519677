#include "TalvorPresetBrowser.h"

#include "PathContainment.h"
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/SafeFileWriter.h"

namespace
{
const juce::String presetExtension (".trmp");

/** The free corner under New Folder, left of CANCEL. */
const juce::Rectangle<int> outsideReasonArea (16, 389, 132, 48);

/** True when every name of relative (a path below folder) fits the file
    system's limit on the length of a file name. */
bool namesFit (const juce::File& folder, const juce::String& relative)
{
    const auto limit = (size_t) SafeFileWriter::maxNameBytes (folder);

    for (const auto& name : juce::StringArray::fromTokens (relative, "/", {}))
        if (name.getNumBytesAsUTF8() > limit)
            return false;

    return true;
}

/** True when a name of relative could be taken for a save's temporary file,
    which would be removed as a leftover. */
bool holdsReservedName (const juce::String& relative)
{
    for (const auto& name : juce::StringArray::fromTokens (relative, "/", {}))
        if (SafeFileWriter::isReservedName (name))
            return true;

    return false;
}
} // namespace

TalvorPresetBrowser::TalvorPresetBrowser (const juce::String& componentName,
                                          const juce::String& title,
                                          const juce::File& initialDirectory,
                                          const juce::String& wildcard,
                                          int mode,
                                          int headerId,
                                          int okImageId,
                                          int cancelImageId,
                                          int newFolderImageId,
                                          LumidorRM4812AudioProcessor* processorToUse,
                                          TalvorPresetMenu* presetMenuToUse)
    : TalvorFileBrowser (componentName, title, initialDirectory, wildcard, mode, headerId, okImageId, cancelImageId, newFolderImageId)
    , presetMenu (presetMenuToUse)
    , processor (processorToUse)
{
    // The browser's own messages. The question stays last in the z-order;
    // the two are never up at the same time.
    alertComponent_ = std::make_unique<TalvorAlertComponent> ("alertComponent_", TalvorAlertComponent::warningIcon, TalvorAlertComponent::okButtonImage, TalvorAlertComponent::cancelButtonImage);
    addChildComponent (alertComponent_.get());
    alertComponent_->needChangeParentModal (true);

    overwriteComponent_ = std::make_unique<TalvorOverwriteComponent2> ("overwriteComponent_", processor, presetMenu);
    addChildComponent (overwriteComponent_.get());
    overwriteComponent_->needChangeParentModal (true);
    overwriteComponent_->onSaveFailure = [this] (const juce::String& message)
    { showMessage (message); };

    setFolderBoundary (LumidorRM4812AudioProcessor::getUserPresetFolder());
}

TalvorPresetBrowser::~TalvorPresetBrowser()
{
    stopTimer();
    alertComponent_.reset();
    overwriteComponent_.reset();
    presetMenu = nullptr;
    processor = nullptr;
}

void TalvorPresetBrowser::show()
{
    if (fileBrowser_ != nullptr)
    {
        // The browser falls back to the parent of a folder that did not exist
        // when it was built (a new user's first save), and keeps showing a
        // folder that was deleted since: nothing could be saved there.
        const auto presetFolder = LumidorRM4812AudioProcessor::getUserPresetFolder();
        const auto current = fileBrowser_->getRoot();

        if (! current.isDirectory() || ! PathContainment::isInside (current, presetFolder, true))
        {
            if (! presetFolder.isDirectory())
                presetFolder.createDirectory();

            fileBrowser_->setRoot (presetFolder);
        }
    }

    TalvorFileBrowser::show();

    // The browser's message line sits in the free corner under New Folder,
    // so it does not cover the caption.
    if (titleText_ != nullptr)
    {
        titleText_->setBounds (outsideReasonArea);
        titleText_->setFont (juce::Font (13.0f));
    }
}

void TalvorPresetBrowser::timerCallback()
{
    // The base's part keeps asking for the name box's keyboard focus after
    // show() until the window has it back from the menu that opened this.
    TalvorFileBrowser::timerCallback();

    if (mode != saveFileMode || fileBrowser_ == nullptr)
        return;

    const auto selected = fileBrowser_->getSelectedFile (0);

    const auto usable = PathContainment::isInside (selected, LumidorRM4812AudioProcessor::getUserPresetFolder(), true);

    if (usable)
    {
        setButtonUsable (okButton_.get(), fileBrowser_->currentFileIsValid());
        setButtonUsable (newFolderButton_.get(), true);
    }
    else
    {
        setButtonUsable (okButton_.get(), false);
        setButtonUsable (newFolderButton_.get(), false);
    }

    // Greyed buttons alone leave the user guessing why Return does nothing.
    if (titleText_ != nullptr)
        titleText_->setText (usable ? juce::String() : outsideReason, juce::dontSendNotification);
}

void TalvorPresetBrowser::okButtonClicked()
{
    if (mode != saveFileMode)
        return;

    savePreset();

    if (processor != nullptr)
        processor->updateHostDisplay();
}

void TalvorPresetBrowser::cancelButtonClicked()
{
    hide();
}

void TalvorPresetBrowser::savePreset()
{
    if (presetMenu == nullptr || processor == nullptr || fileBrowser_ == nullptr)
        return;

    const auto presetFolder = LumidorRM4812AudioProcessor::getUserPresetFolder();
    auto path = fileBrowser_->getSelectedFile (0).getFullPathName();

    // No name typed: the selection is the current folder itself.
    if (path.isEmpty() || path == fileBrowser_->getRoot().getFullPathName())
        return;

    if (! path.endsWith (presetExtension))
        path += presetExtension;

    // Decided on resolved paths, so neither ".." in a typed name, nor a link,
    // nor a folder whose path merely starts with the preset folder's text can
    // lead the write elsewhere.
    const juce::File typedFile (path);

    if (! PathContainment::isInside (typedFile, presetFolder))
        return;

    // The same file named below the preset folder's own path, so the preset
    // menu and the question see the path below the folder whatever way the
    // browser reached it.
    const auto relative = PathContainment::resolve (typedFile).getRelativePathFrom (PathContainment::resolve (presetFolder));
    const auto file = presetFolder.getChildFile (relative);

    // Refused before anything is written: a name the file system cannot
    // take would only fail half-way.
    if (! namesFit (presetFolder, relative))
    {
        showMessage ("The preset name is too long! Try a shorter name.");
        return;
    }

    if (holdsReservedName (relative))
    {
        showMessage ("This name is reserved for temporary files! Try another name.");
        return;
    }

    if (const auto blocked = TalvorOverwriteComponent::checkCanOverwrite (file); blocked.failed())
    {
        showMessage (TalvorOverwriteComponent::failedSaveMessage (file, blocked));
        return;
    }

    if (file.existsAsFile())
    {
        overwriteComponent_->setBounds (0, 0, 325, 454);
        overwriteComponent_->presetFile = file;
        overwriteComponent_->setTitle ("Are you sure you want to overwrite this preset?\n\n\"" + relative + "\"");
        overwriteComponent_->show (2, TalvorAlertComponent::warningIcon);
        return;
    }

    if (const auto result = TalvorOverwriteComponent::writeActivePreset (*processor, *presetMenu, file); result.failed())
    {
        showMessage (TalvorOverwriteComponent::failedSaveMessage (file, result));
        return;
    }

    fileBrowser_->refresh();
    hide();
}

void TalvorPresetBrowser::showMessage (const juce::String& message)
{
    alertComponent_->setBounds (0, 0, 325, 454);
    alertComponent_->setTitle (message);
    alertComponent_->show (1, TalvorAlertComponent::warningIcon);
}
