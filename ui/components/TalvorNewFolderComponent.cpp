/*
 * Asks for a folder name and creates that folder in a file browser's current folder. show clears
 * the field, takes the modal state through TalvorModalHandOver and starts a 200 ms timer that
 * keeps OK usable only while the field holds text. OK or Return runs createFolder, which checks
 * the name against the browser's folder and the optional boundary, creates the folder, refreshes
 * the browser and hides. Every refusal goes to refuse, which shows the hidden child message box
 * over the dialog and leaves the typed text in place. hide closes that box first, then gives the
 * modal state back and stops the timer.
 */
#include "TalvorNewFolderComponent.h"

#include "LumidorDialogBoxBinImg.h"
#include "PathContainment.h"

namespace
{
// Alpha and enabled state change together, so the button looks usable exactly when it is
// clickable.
void setUsable (juce::Button& button, bool usable)
{
    button.setAlpha (usable ? 1.0f : 0.5f);
    button.setEnabled (usable);
}
} // namespace

TalvorNewFolderComponent::TalvorNewFolderComponent (const juce::String& componentName, juce::FileBrowserComponent* browserToUse, const juce::String& prompt)
    : juce::Component (componentName)
    , browser (browserToUse)
{
    // Called from the constructor, this always runs this class's own version, never an override.
    // The dialog starts without taking its parent's modal state.
    needChangeParentModal (false);

    // The dialog takes its size from the background picture; a picture that fails to load leaves
    // it 0 by 0.
    backgroundImage = juce::ImageFileFormat::loadFrom (LumidorDialogBoxBinImg::dialog_box_clean_png, (size_t) LumidorDialogBoxBinImg::dialog_box_clean_pngSize);
    setSize (backgroundImage.getWidth(), backgroundImage.getHeight());

    titleText_ = std::make_unique<juce::Label> ("titleText_", prompt);
    addAndMakeVisible (titleText_.get());
    titleText_->setJustificationType (juce::Justification::centred);
    titleText_->setColour (juce::Label::textColourId, juce::Colour::fromRGBA (211, 211, 211, 255));
    // Proportional bounds depend on the size set above, so this must come after setSize.
    titleText_->setBounds (proportionOfWidth (0.0f), proportionOfHeight (0.3f), proportionOfWidth (1.0f), proportionOfHeight (0.3f));

    textEditor_ = std::make_unique<juce::TextEditor> ("textEditor_", 0);
    addAndMakeVisible (textEditor_.get());
    textEditor_->setBounds (23, 229, 280, 24);
    textEditor_->addListener (this);

    okButton_ = std::make_unique<Talvor2StateKickButton> ("OK");
    addAndMakeVisible (okButton_.get());
    okButton_->setImage (TalvorAlertComponent::loadButtonImage (TalvorAlertComponent::okButtonImage));
    okButton_->setBounds (16, 307, 132, 51);
    okButton_->addListener (this);

    cancelButton_ = std::make_unique<Talvor2StateKickButton> ("CANCEL");
    addAndMakeVisible (cancelButton_.get());
    cancelButton_->setImage (TalvorAlertComponent::loadButtonImage (TalvorAlertComponent::cancelButtonImage));
    cancelButton_->setBounds (179, 307, 132, 51);
    cancelButton_->addListener (this);

    alertComponent_ = std::make_unique<TalvorAlertComponent> ("alertComponent_", TalvorAlertComponent::warningIcon, TalvorAlertComponent::okButtonImage, TalvorAlertComponent::cancelButtonImage);
    // Added hidden; only refuse shows it. Its bounds are fixed rather than taken from this
    // dialog's size.
    addChildComponent (alertComponent_.get());
    alertComponent_->setBounds (0, 0, 325, 454);
    alertComponent_->needChangeParentModal (true);

    setVisible (false);
}

TalvorNewFolderComponent::~TalvorNewFolderComponent()
{
    // The timer stops before the children go, so no callback reaches a reset button.
    stopTimer();
    titleText_.reset();
    textEditor_.reset();
    okButton_.reset();
    cancelButton_.reset();
    alertComponent_.reset();
    browser = nullptr;
}

void TalvorNewFolderComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton_.get())
        createFolder();
    else if (button == cancelButton_.get())
        hide();
}

void TalvorNewFolderComponent::timerCallback()
{
    // Runs every 200 ms, and directly from show and on Return.
    setUsable (*okButton_, textEditor_->getText().isNotEmpty());
}

void TalvorNewFolderComponent::needChangeParentModal (bool on)
{
    changeParentModal = on;
}

void TalvorNewFolderComponent::show()
{
    // Shown again under its own message: the message goes, so the dialog
    // that is shown is also the one that is modal.
    if (alertComponent_->isVisible())
        alertComponent_->hide();

    textEditor_->clear();
    modalHandOver.enter (*this, changeParentModal);
    // Called at once so OK starts dimmed for the empty field instead of staying usable until the
    // first tick.
    timerCallback();
    startTimer (200);
}

void TalvorNewFolderComponent::hide()
{
    // A message still up over this dialog goes first, so it hands the modal
    // state back here before this dialog hands it on.
    if (alertComponent_->isVisible())
        alertComponent_->hide();

    modalHandOver.leave (*this);
    stopTimer();
}

// Empty: the timer tracks the text instead of each change.
void TalvorNewFolderComponent::textEditorTextChanged (juce::TextEditor&) {}

void TalvorNewFolderComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return can come sooner after the typing than the button timer: judge
    // OK on what is typed now.
    timerCallback();
    okButton_->triggerClick();
}

void TalvorNewFolderComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Goes through buttonClicked, which hides the dialog.
    cancelButton_->triggerClick();
}

void TalvorNewFolderComponent::textEditorFocusLost (juce::TextEditor&) {}

void TalvorNewFolderComponent::paint (juce::Graphics& g)
{
    g.drawImageAt (backgroundImage, 0, 0);
}

void TalvorNewFolderComponent::createFolder()
{
    if (browser == nullptr)
        return;

    const auto typed = textEditor_->getText();
    // Illegal characters are removed, so "a/b" becomes "ab" and is created under that name.
    const auto name = juce::File::createLegalFileName (typed);

    // "." and ".." survive the legal-name conversion but name the current
    // folder or its parent, never a new folder inside it.
    if (typed.trim().isEmpty() || name.trim().isEmpty() || name == "." || name == "..")
    {
        refuse ("The folder name is not valid! Try different name.");
        return;
    }

    const auto root = browser->getRoot();
    const auto candidate = root.getChildFile (name);

    // A second guard: whatever the conversion left, the new folder must still lie in the browser's
    // current folder.
    if (! PathContainment::isInside (candidate, root))
    {
        refuse ("The folder name is not valid! Try different name.");
        return;
    }

    // Checked now, not when the dialog opened: the browser's folder may have
    // moved outside since.
    if (folderBoundary != juce::File() && ! PathContainment::isInside (candidate, folderBoundary))
    {
        refuse ("Couldn't create the folder here! Folders can only be made inside the preset folder.");
        return;
    }

    // An existing file of the same name is refused too, not only a folder.
    if (candidate.exists())
    {
        refuse ("The folder name already exist! Try different name.");
        return;
    }

    if (candidate.createDirectory().failed())
    {
        refuse ("Couldn't create the folder! Try different name.");
        return;
    }

    // The browser is refreshed before hiding so the new folder is already listed when the browser
    // dialog is back in front.
    browser->refresh();
    hide();
}

void TalvorNewFolderComponent::refuse (const juce::String& message)
{
    // The message goes in the box's title. The name field is left untouched, so the user can
    // correct the text.
    alertComponent_->setTitle (message);
    alertComponent_->show (1, TalvorAlertComponent::warningIcon);
}

bool TalvorNewFolderComponent::canModalEventBeSentToComponent (const juce::Component* target)
{
    return TalvorModalHandOver::liesOutsideTheEditor (*this, target);
}

bool TalvorNewFolderComponent::keyPressed (const juce::KeyPress& key)
{
    // Returns false when the focus is already inside the dialog, so the key is not taken from the
    // control that has it.
    return TalvorModalHandOver::passKeyToTextBox (*this, textEditor_.get(), key);
}

std::unique_ptr<juce::ComponentTraverser> TalvorNewFolderComponent::createKeyboardFocusTraverser()
{
    return TalvorModalHandOver::textBoxFirstTraverser (textEditor_.get());
}
