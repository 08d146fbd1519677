/*
 * Runs the plug-in's file dialog. The constructor turns a mode into the framework browser's flags,
 * and createBrowser builds the children once, including a wildcard filter that the browser refers
 * to. show() closes any dialog over this one, takes the modal state, re-reads the list, clears the
 * name and starts the timer. The timer then keeps OK's state current and, in save mode, retries
 * giving the file name box the keyboard focus. OK and CANCEL end in hide() here, which gives the
 * modal state back; the folder box draws long paths by their end through a look-and-feel of its
 * own.
 */
#include "TalvorFileBrowser.h"

#include "LumidorDialogBoxBinImg.h"
#include "PathContainment.h"
#include "TalvorAlertComponent.h"

namespace
{
/** The window's look, except that the folder box's text shows the end of a
    path that is too long for it. */
struct FolderBoxLookAndFeel : juce::LookAndFeel_V3
{
    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        // While the text is being edited, drawing is left to the framework unchanged; only the
        // resting text is shortened.
        if (label.isBeingEdited())
        {
            juce::LookAndFeel_V3::drawLabel (g, label);
            return;
        }

        g.fillAll (label.findColour (juce::Label::backgroundColourId));

        // A disabled box draws its text and outline at half alpha.
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        // The label's bounds less its border; this width is what the shortened path must fit in.
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // The last argument is false because folderTextThatFits has already done the shortening,
        // so drawText adds no ellipsis of its own.
        g.drawText (TalvorFileBrowser::folderTextThatFits (label.getText(), font, (float) area.getWidth()),
                    area,
                    label.getJustificationType(),
                    false);

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
        g.drawRect (label.getLocalBounds());
    }
};
} // namespace

TalvorFileBrowser::TalvorFileBrowser (const juce::String& componentName,
                                      const juce::String& title,
                                      const juce::File& initialDirectoryToUse,
                                      const juce::String& wildcardToUse,
                                      int modeToUse,
                                      int headerIdToUse,
                                      int okImageIdToUse,
                                      int cancelImageIdToUse,
                                      int newFolderImageIdToUse)
    : juce::Component (componentName)
    , wildcard (wildcardToUse)
    , initialDirectory (initialDirectoryToUse)
    , mode (modeToUse)
    , headerId (headerIdToUse)
    , okImageId (okImageIdToUse)
    , cancelImageId (cancelImageIdToUse)
    , newFolderImageId (newFolderImageIdToUse)
{
    // The dialog starts without taking the parent's modal state; the owner may turn that on later.
    needChangeParentModal (false);

    // A blank wildcard such as "  " becomes "*", so every file is listed.
    if (wildcard.trim().isEmpty())
        wildcard = "*";

    // A mode outside 1..5 gives flags 0, so no children are built and show() later returns at
    // once.
    if (const auto flags = flagsForMode (mode); flags != 0)
        createBrowser (flags, title);

    setVisible (false);
}

TalvorFileBrowser::~TalvorFileBrowser()
{
    // The timer goes first because its callback uses the children that are reset below.
    stopTimer();

    if (fileBrowser_ != nullptr)
        fileBrowser_->removeListener (this);

    // The filter goes after the browser that refers to it.
    titleText_.reset();
    okButton_.reset();
    cancelButton_.reset();
    newFolderButton_.reset();
    fileBrowser_.reset();
    fileFilter.reset();
    newFolderComponent_.reset();
}

// For example, mode 2 gives openMode | canSelectFiles | canSelectMultipleItems; only save mode
// asks the browser to warn before overwriting.
int TalvorFileBrowser::flagsForMode (int mode)
{
    using F = juce::FileBrowserComponent;

    switch (mode)
    {
        case openFileMode:
            return F::openMode | F::canSelectFiles;
        case openFilesMode:
            return F::openMode | F::canSelectFiles | F::canSelectMultipleItems;
        case openFilesOrFoldersMode:
            return F::openMode | F::canSelectFiles | F::canSelectDirectories | F::canSelectMultipleItems;
        case openFolderMode:
            return F::openMode | F::canSelectDirectories;
        case saveFileMode:
            return F::saveMode | F::canSelectFiles | F::warnAboutOverwriting;
        default:
            return 0;
    }
}

void TalvorFileBrowser::createBrowser (int flags, const juce::String& title)
{
    juce::ignoreUnused (title);
    using F = juce::FileBrowserComponent;

    // A browser built before refers to the old filter: it goes first.
    if (fileBrowser_ != nullptr)
        fileBrowser_->removeListener (this);

    // The old browser is destroyed before the filter it points to is replaced.
    fileBrowser_.reset();
    // The file pattern is the wildcard only where files can be chosen, and folders match "*" only
    // where they can be chosen; for openFolderMode the file pattern is empty. The third argument,
    // the description, stays empty.
    fileFilter = std::make_unique<juce::WildcardFileFilter> ((flags & F::canSelectFiles) != 0 ? wildcard : juce::String(),
                                                             (flags & F::canSelectDirectories) != 0 ? juce::String ("*") : juce::String(),
                                                             juce::String());

    backgroundImage = juce::ImageFileFormat::loadFrom (LumidorDialogBoxBinImg::file_browser_clean_png, (size_t) LumidorDialogBoxBinImg::file_browser_clean_pngSize);
    // The fixed size that all the child bounds below are placed in.
    setSize (325, 454);

    // Any other header id clears the picture, so paint draws no caption.
    if (headerId == saveAsHeader)
        headerImage = juce::ImageFileFormat::loadFrom (LumidorDialogBoxBinImg::browser_textonly_save_as_png, (size_t) LumidorDialogBoxBinImg::browser_textonly_save_as_pngSize);
    else if (headerId == loadHeader)
        headerImage = juce::ImageFileFormat::loadFrom (LumidorDialogBoxBinImg::browser_textonly_load_png, (size_t) LumidorDialogBoxBinImg::browser_textonly_load_pngSize);
    else
        headerImage = {};

    // An empty label; its bounds are set at each show().
    titleText_ = std::make_unique<juce::Label> ("titleText_", juce::String());
    addAndMakeVisible (titleText_.get());
    titleText_->setJustificationType (juce::Justification::centred);
    titleText_->setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));

    // The browser keeps a raw pointer to fileFilter, which is why the filter must outlive it; no
    // preview component is given.
    fileBrowser_ = std::make_unique<juce::FileBrowserComponent> (flags, initialDirectory, fileFilter.get(), nullptr);
    addAndMakeVisible (fileBrowser_.get());
    fileBrowser_->setBounds (12, 59, 300, 275);
    fileBrowser_->addListener (this);
    fileBrowser_->setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));

    // The look-and-feel is made once and reused if the browser is rebuilt.
    if (folderBoxLookAndFeel == nullptr)
        folderBoxLookAndFeel = std::make_unique<FolderBoxLookAndFeel>();

    // Without a folder box among the browser's children, the default drawing stays.
    if (auto* folderBox = getFolderBox())
        folderBox->setLookAndFeel (folderBoxLookAndFeel.get());

    okButton_ = std::make_unique<Talvor2StateKickButton> ("OK");
    addAndMakeVisible (okButton_.get());
    okButton_->setImage (loadButtonImage (okImageId));
    // OK and CANCEL are stacked on the right, 50 pixels apart (y 336 and 386).
    okButton_->setBounds (179, 336, 132, 51);
    okButton_->addListener (this);

    cancelButton_ = std::make_unique<Talvor2StateKickButton> ("CANCEL");
    addAndMakeVisible (cancelButton_.get());
    cancelButton_->setImage (loadButtonImage (cancelImageId));
    cancelButton_->setBounds (179, 386, 132, 51);
    cancelButton_->addListener (this);

    // Only save mode gets New Folder on the left and the new-folder dialog. The dialog is added
    // hidden, covers this one and takes its modal state while shown.
    if (mode == saveFileMode)
    {
        newFolderButton_ = std::make_unique<Talvor2StateKickButton> ("New Folder");
        addAndMakeVisible (newFolderButton_.get());
        newFolderButton_->setImage (loadButtonImage (newFolderImageId));
        newFolderButton_->setBounds (16, 336, 132, 51);
        newFolderButton_->addListener (this);

        newFolderComponent_ = std::make_unique<TalvorNewFolderComponent> ("newFolderComponent_", fileBrowser_.get(), "Please enter the name of the new folder:");
        addChildComponent (newFolderComponent_.get());
        newFolderComponent_->setTopLeftPosition (0, 0);
        newFolderComponent_->needChangeParentModal (true);
    }
}

void TalvorFileBrowser::show()
{
    // Built with a mode outside 1..5 it has no buttons to close it with, so
    // it would leave the editor inert: such a dialog never shows.
    if (fileBrowser_ == nullptr)
        return;

    hideDialogsOverThis();
    // changeParentModal decides whether the parent's modal state is taken over while shown.
    modalHandOver.enter (*this, changeParentModal);

    if (titleText_ != nullptr)
        titleText_->setBounds (proportionOfWidth (0.0f), proportionOfHeight (0.01f), proportionOfWidth (1.0f), proportionOfHeight (0.1f));

    if (fileBrowser_ != nullptr)
    {
        // Picks up files changed since the last showing, and clears a name typed then.
        fileBrowser_->refresh();
        fileBrowser_->setFileName ({});
    }

    if (newFolderComponent_ != nullptr)
        newFolderComponent_->setBounds (0, 0, 325, 454);

    setVisible (true);

    // Typing a name and pressing Return saves, as the user expects; without
    // this the folder box would take the keys and Return would open it.
    nameBoxAwaitsFocus = 0;

    // If the focus does not stick at once (the window may not have it yet), 50 further tries are
    // scheduled.
    if (mode == saveFileMode)
        if (auto* nameBox = getFileNameBox())
            if (nameBox->grabKeyboardFocus(); ! nameBox->hasKeyboardFocus (false))
                nameBoxAwaitsFocus = focusAttempts;

    // Runs once now so OK is right when first drawn, then every 20 ms while focus tries remain,
    // else every 200 ms.
    timerCallback();
    startTimer (nameBoxAwaitsFocus > 0 ? focusRetryMs : 200);
}

void TalvorFileBrowser::giveNameBoxFocus()
{
    auto* nameBox = getFileNameBox();

    // The user put the focus somewhere in the dialog already: that stands.
    if (nameBox == nullptr || ! nameBox->isShowing() || (hasKeyboardFocus (true) && ! nameBox->hasKeyboardFocus (false)))
    {
        nameBoxAwaitsFocus = 0;
        return;
    }

    // A window takes the focus only while the windowing system gives it to
    // the window, and a menu that has just closed (where the save commands
    // are chosen) hands it back a moment later: until then, ask again.
    nameBox->grabKeyboardFocus();
    // Success ends the tries; otherwise one fewer remains, so after 50 failures the counter
    // reaches 0 and the retries stop.
    nameBoxAwaitsFocus = nameBox->hasKeyboardFocus (false) ? 0 : nameBoxAwaitsFocus - 1;
}

juce::TextEditor* TalvorFileBrowser::getFileNameBox() const
{
    // Only the browser's direct children are searched, and the first TextEditor found is taken.
    if (fileBrowser_ != nullptr)
        for (auto* child : fileBrowser_->getChildren())
            if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                return box;

    return nullptr;
}

juce::ComboBox* TalvorFileBrowser::getFolderBox() const
{
    // As above, the first direct ComboBox child is taken.
    if (fileBrowser_ != nullptr)
        for (auto* child : fileBrowser_->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                return box;

    return nullptr;
}

void TalvorFileBrowser::hide()
{
    // Dialogs over this one are closed before it gives the modal state back.
    hideDialogsOverThis();
    modalHandOver.leave (*this);
    nameBoxAwaitsFocus = 0;
    // With no timer, a hidden dialog neither moves the focus nor changes its buttons.
    stopTimer();
}

void TalvorFileBrowser::hideDialogsOverThis()
{
    // They hand the modal state back here before this dialog goes on, so no
    // dialog is left modal over a browser that is shown anew or hidden.
    for (auto* child : getChildren())
    {
        if (! child->isVisible())
            continue;

        if (auto* alert = dynamic_cast<TalvorAlertComponent*> (child))
            alert->hide();
        else if (auto* newFolder = dynamic_cast<TalvorNewFolderComponent*> (child))
            newFolder->hide();
    }
}

void TalvorFileBrowser::timerCallback()
{
    // Nothing to update while the children are not built (a mode outside 1..5).
    if (fileBrowser_ == nullptr || okButton_ == nullptr)
        return;

    if (nameBoxAwaitsFocus > 0)
    {
        giveNameBoxFocus();

        // Once the focus tries end, by success or by giving up, the timer drops back to 200 ms.
        if (nameBoxAwaitsFocus == 0)
            startTimer (200);
    }

    if (mode == openFileMode)
    {
        // OK is usable only when the first selected item is an existing file; with a folder or
        // nothing selected it is disabled. Modes 2 to 4 leave OK's state untouched.
        setButtonUsable (okButton_.get(), fileBrowser_->getSelectedFile (0).existsAsFile());
    }
    else if (mode == saveFileMode)
    {
        // In save mode, OK follows the browser's judgement of the typed or selected name.
        setButtonUsable (okButton_.get(), fileBrowser_->currentFileIsValid());
    }
}

void TalvorFileBrowser::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == okButton_.get())
        okButtonClicked();
    else if (button == cancelButton_.get())
        cancelButtonClicked();
    else if (button == newFolderButton_.get())
        createNewFolder();
}

// The timer reads the selection itself, so selection changes and single clicks need nothing here.
void TalvorFileBrowser::selectionChanged() {}

void TalvorFileBrowser::fileClicked (const juce::File&, const juce::MouseEvent&) {}

void TalvorFileBrowser::fileDoubleClicked (const juce::File&)
{
    if (okButton_ == nullptr)
        return;

    // Return in the name box arrives here too, possibly before the button
    // timer has seen the typed name: judge OK on what is there now.
    timerCallback();
    okButton_->triggerClick();
}

void TalvorFileBrowser::browserRootChanged (const juce::File&) {}

void TalvorFileBrowser::okButtonClicked()
{
    // Both buttons only hide; these methods are virtual, so derived dialogs can act on the choice.
    hide();
}

void TalvorFileBrowser::cancelButtonClicked()
{
    hide();
}

void TalvorFileBrowser::createNewFolder()
{
    if (fileBrowser_ == nullptr || newFolderComponent_ == nullptr)
        return;

    const auto root = fileBrowser_->getRoot();

    // The button is greyed by the timer only; the folder may have changed
    // since it last ran.
    if (folderBoundary != juce::File() && ! PathContainment::isInside (root, folderBoundary, true))
    {
        timerCallback();
        return;
    }

    // A current folder that does not exist opens nothing.
    if (root.isDirectory())
        newFolderComponent_->show();
}

void TalvorFileBrowser::setFolderBoundary (const juce::File& folder)
{
    folderBoundary = folder;

    // The new-folder dialog receives the boundary too, since it is there that the folder is made.
    if (newFolderComponent_ != nullptr)
        newFolderComponent_->setFolderBoundary (folder);
}

void TalvorFileBrowser::needChangeParentModal (bool on)
{
    changeParentModal = on;
}

void TalvorFileBrowser::paint (juce::Graphics& g)
{
    // The header picture is drawn over the background at the same origin.
    g.drawImageAt (backgroundImage, 0, 0);

    if (headerImage.isValid())
        g.drawImageAt (headerImage, 0, 0);
}

juce::Image TalvorFileBrowser::loadButtonImage (int id)
{
    return TalvorAlertComponent::loadButtonImage (id);
}

juce::String TalvorFileBrowser::folderTextThatFits (const juce::String& path, const juce::Font& font, float width)
{
    // Worked example: for a 9-character path that is too wide, the candidates keep its last 8, 7,
    // … down to 2 characters behind "...", and the first that fits is returned.
    if (font.getStringWidthFloat (path) <= width)
        return path;

    const juce::String ellipsis ("...");

    // The longest end of the path that fits behind the ellipsis; at worst the
    // ellipsis with the last character.
    for (int start = 1; start < path.length() - 1; ++start)
    {
        const auto candidate = ellipsis + path.substring (start);

        if (font.getStringWidthFloat (candidate) <= width)
            return candidate;
    }

    // Returned even when it is still too wide.
    return ellipsis + path.getLastCharacters (1);
}

void TalvorFileBrowser::setButtonUsable (juce::Button* button, bool usable)
{
    if (button == nullptr)
        return;

    // A disabled button is also drawn at half alpha, so its state can be seen.
    button->setAlpha (usable ? 1.0f : 0.5f);
    button->setEnabled (usable);
}

bool TalvorFileBrowser::canModalEventBeSentToComponent (const juce::Component* target)
{
    return TalvorModalHandOver::liesOutsideTheEditor (*this, target);
}

bool TalvorFileBrowser::keyPressed (const juce::KeyPress& key)
{
    // In the open modes, keys are not taken and go on up.
    return mode == saveFileMode && TalvorModalHandOver::passKeyToTextBox (*this, getFileNameBox(), key);
}

std::unique_ptr<juce::ComponentTraverser> TalvorFileBrowser::createKeyboardFocusTraverser()
{
    // Outside save mode no box is put first.
    return TalvorModalHandOver::textBoxFirstTraverser (mode == saveFileMode ? getFileNameBox() : nullptr);
}
