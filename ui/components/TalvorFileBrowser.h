#pragma once

#include "Talvor2StateKickButton.h"
#include "TalvorModalHandOver.h"
#include "TalvorNewFolderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The plug-in's modal file dialog, drawn from the dialog pictures over the
    whole editor, with the framework's file browser in a fixed rectangle and
    image buttons below it. Modes:
      1 open one file, 2 open several files, 3 open files or folders,
      4 open a folder, 5 save (adds New Folder and its dialog).
    Header ids: 1 SAVE AS, 2 LOAD, anything else no caption. Button pictures
    come from button image ids (see TalvorAlertComponent::loadButtonImage).
    It lies hidden over its owner; show() makes it visible and modal, and a
    200 ms timer keeps OK usable only while the choice can be used. */
class TalvorFileBrowser : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener,
                          private juce::FileBrowserListener,
                          public juce::Timer
{
public:
    /** Modes of the constructor (see above). */
    enum Mode
    {
        openFileMode = 1,
        openFilesMode = 2,
        openFilesOrFoldersMode = 3,
        openFolderMode = 4,
        saveFileMode = 5
    };

    /** Header ids of the constructor; any other id draws no caption. */
    enum HeaderId
    {
        saveAsHeader = 1,
        loadHeader = 2
    };

    TalvorFileBrowser (const juce::String& componentName,
                       const juce::String& title,
                       const juce::File& initialDirectory,
                       const juce::String& wildcard,
                       int mode,
                       int headerId,
                       int okImageId,
                       int cancelImageId,
                       int newFolderImageId);
    ~TalvorFileBrowser() override;

    /** The button timer: runs once at show() and every 200 ms while shown
        (faster while the name box waits for the keyboard focus). */
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    /** Shows the dialog modally with a re-read list and an empty file name. */
    virtual void show();
    virtual void hide();

    /** Builds the children; the constructor calls it once. The title is not
        drawn: the header picture carries the caption. */
    virtual void createBrowser (int flags, const juce::String& title);

    void selectionChanged() override;
    void fileClicked (const juce::File& file, const juce::MouseEvent& event) override;
    /** Acts as a click of OK, so a disabled OK ignores it. */
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File& newRoot) override;

    virtual void okButtonClicked();
    virtual void cancelButtonClicked();

    /** Opens the new-folder dialog when the browser's current folder exists
        and lies inside the folder boundary (when one is set); otherwise the
        buttons are brought up to date at once. */
    virtual void createNewFolder();

    /** New folders are made only inside this folder (or in it), decided on
        resolved paths when the folder is made, whatever the New Folder
        button showed. An empty file, the default, sets no boundary. */
    void setFolderBoundary (const juce::File& folder);

    /** On: take the modal state from the parent while shown, give it back on
        hide. Off after construction. */
    virtual void needChangeParentModal (bool on);

    void paint (juce::Graphics& g) override;

    /** Input meant for the window around the editor (the standalone app's
        title bar, its close button above all) is not held up while this is
        up; the editor underneath stays blocked. */
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    /** In save mode, keys that come here while the focus is outside the
        dialog go to the file name box (TalvorModalHandOver::passKeyToTextBox). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** In save mode the focus given to the dialog goes to the file name box:
        when it is shown, and when a dialog over it (a message, a question,
        the new-folder dialog) hides with the focus inside it. Otherwise it
        would go to the folder box, where Return opens the folder menu. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** Same table as TalvorAlertComponent::loadButtonImage. */
    static juce::Image loadButtonImage (int id);

    /** The framework's browser flags of a mode, 0 for a mode outside 1..5. */
    static int flagsForMode (int mode);

    /** What the folder box shows of a path in a box of that width: the whole
        path when it fits, else its end (the folder the user is in) behind
        "...", so the preset folder and its parent never look alike. */
    static juce::String folderTextThatFits (const juce::String& path, const juce::Font& font, float width);

protected:
    juce::String wildcard;
    juce::File initialDirectory;
    juce::int32 mode = 0;
    juce::int32 headerId = 0;
    juce::int32 okImageId = 0;
    juce::int32 cancelImageId = 0;
    juce::int32 newFolderImageId = 0;
    bool changeParentModal = false;
    juce::Image backgroundImage;
    juce::Image headerImage;
    std::unique_ptr<juce::Label> titleText_;
    std::unique_ptr<Talvor2StateKickButton> okButton_;
    std::unique_ptr<Talvor2StateKickButton> cancelButton_;
    std::unique_ptr<Talvor2StateKickButton> newFolderButton_;
    std::unique_ptr<juce::FileBrowserComponent> fileBrowser_;
    std::unique_ptr<juce::WildcardFileFilter> fileFilter;
    std::unique_ptr<TalvorNewFolderComponent> newFolderComponent_;
    juce::File folderBoundary;

    /** Alpha 1 and enabled, or alpha 0.5 and disabled. */
    static void setButtonUsable (juce::Button* button, bool usable);

    /** The embedded browser's file name box and folder box, or nullptr. */
    juce::TextEditor* getFileNameBox() const;
    juce::ComboBox* getFolderBox() const;

private:
    /** Closes the new-folder dialog or question still up over this one. */
    void hideDialogsOverThis();
    /** Gives the file name box the keyboard focus once its window has it. */
    void giveNameBoxFocus();

    // Attempts left to give the name box the focus after show(), one every
    // focusRetryMs (the button timer runs that fast meanwhile): about a second.
    static constexpr int focusAttempts = 50;
    static constexpr int focusRetryMs = 20;
    int nameBoxAwaitsFocus = 0;

    TalvorModalHandOver modalHandOver;
    /** Draws the folder box's text with folderTextThatFits. */
    std::unique_ptr<juce::LookAndFeel> folderBoxLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorFileBrowser)
};
