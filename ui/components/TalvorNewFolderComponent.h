#pragma once

#include "Talvor2StateKickButton.h"
#include "TalvorAlertComponent.h"
#include "TalvorModalHandOver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Asks for a folder name and creates that folder in the current folder of a
    file browser. Drawn from the dialog pictures over the whole editor; it lies
    hidden over the file browser dialog and is shown modally from there.
    Names that are refused (existing, unusable, or leading out of the current
    folder or out of the folder boundary) are reported in its own message
    box, with the typed text kept. */
class TalvorNewFolderComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::TextEditor::Listener,
                                 public juce::Timer
{
public:
    /** browser is not owned; its owner outlives every use of it here. */
    TalvorNewFolderComponent (const juce::String& componentName, juce::FileBrowserComponent* browser, const juce::String& prompt);
    ~TalvorNewFolderComponent() override;

    void buttonClicked (juce::Button* button) override;

    /** The button timer: OK is usable only while the name field holds text. */
    void timerCallback() override;

    virtual void needChangeParentModal (bool on);

    /** New folders are made only inside this folder, checked when the
        folder is made; an empty file, the default, sets no boundary. */
    void setFolderBoundary (const juce::File& folder) { folderBoundary = folder; }

    /** Shows the dialog modally with an empty name field. */
    virtual void show();
    virtual void hide();

    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;

    void paint (juce::Graphics& g) override;

    /** Input meant for the window around the editor (the standalone app's
        title bar, its close button above all) is not held up while this is
        up; the editor underneath stays blocked. */
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    /** Keys that come here while the focus is outside the dialog go to the
        name field (TalvorModalHandOver::passKeyToTextBox). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The focus given to the dialog goes to the name field, also when a
        refusal shown over it is closed. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

protected:
    juce::Image backgroundImage;
    bool changeParentModal = false;
    std::unique_ptr<juce::Label> titleText_;
    std::unique_ptr<juce::TextEditor> textEditor_;
    std::unique_ptr<Talvor2StateKickButton> okButton_;
    std::unique_ptr<Talvor2StateKickButton> cancelButton_;
    std::unique_ptr<TalvorAlertComponent> alertComponent_;
    juce::FileBrowserComponent* browser = nullptr;
    juce::File folderBoundary;

private:
    void createFolder();
    void refuse (const juce::String& message);

    TalvorModalHandOver modalHandOver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorNewFolderComponent)
};
