#pragma once

#include "Talvor2StateKickButton.h"
#include "TalvorModalHandOver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The plug-in's message box, drawn from the dialog pictures over the whole
    editor: an icon, a centred message and OK, or OK and CANCEL. It lies hidden
    over its owner for the owner's whole life; show() makes it visible and
    modal, and both buttons hide it again. Derived dialogs give the buttons
    their own meaning through okButtonClicked() and cancelButtonClicked(). */
class TalvorAlertComponent : public juce::Component,
                             public juce::Button::Listener
{
public:
    /** Icon ids of the constructor and show(); any other id shows the
        warning triangle. */
    enum IconId
    {
        warningIcon = 1,
        okStripIcon = 2,
        checkMarkIcon = 3,
        crossIcon = 4
    };

    /** Button image ids of loadButtonImage(); 4 also gives CANCEL, and any id
        not named here gives OK. */
    enum ButtonImageId
    {
        okButtonImage = 1,
        cancelButtonImage = 3,
        saveButtonImage = 5,
        newFolderButtonImage = 8,
        downloadButtonImage = 9,
        overwriteButtonImage = 10
    };

    /** iconId is one of IconId; the two button image ids are those of
        loadButtonImage(). */
    TalvorAlertComponent (const juce::String& componentName, int iconId, int okImageId, int cancelImageId);
    ~TalvorAlertComponent() override;

    void buttonClicked (juce::Button* button) override;

    /** The message, set without notification; set it before show(). This
        hides the framework's accessibility title on purpose: callers that
        set a dialog's title mean its message. */
    virtual void setTitle (const juce::String& text);

    /** numButtons 1: OK alone, 2: OK and CANCEL; any other count is ignored. */
    virtual void show (int numButtons, int iconId);
    virtual void hide();

    virtual void okButtonClicked();
    virtual void cancelButtonClicked();

    /** On: take the modal state from the parent while shown, give it back on
        hide. Off after construction. */
    virtual void needChangeParentModal (bool on);

    void paint (juce::Graphics& g) override;

    /** Input meant for the window around the editor (the standalone app's
        title bar, its close button above all) is not held up while this is
        up; the editor underneath stays blocked. */
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    /** The two-frame strip of a dialog button image id: 3 and 4 CANCEL, 5 SAVE,
        8 NEW FOLDER, 9 DOWNLOAD, 10 OVERWRITE, anything else OK. */
    static juce::Image loadButtonImage (int id);

    /** The decoded picture of an icon id (see the constructor). */
    static juce::Image loadIconImage (int id);

    /** The message's lines in a label of that width: its own line breaks,
        and further breaks between words only. A word wider than the label
        gets a line of its own, whole, unless it is a file path (it has a '/'
        and is no web address): that is broken after a '/' instead. */
    static juce::StringArray breakIntoLines (const juce::String& text, const juce::Font& font, float width);

    /** How a message is drawn in an area: its lines and their font. */
    struct MessageLayout
    {
        juce::StringArray lines;
        juce::Font font;
    };

    /** The message laid out to stay inside an area of that size: broken into
        lines as breakIntoLines does; when those are more than the area holds,
        quoted paths lose folders from their middle (the file name is kept,
        "..." stands for what went); then the font gets smaller; at the last,
        lines that still do not fit are left out, the last one kept ending in
        "...". A line wider than the area (a web address) is drawn narrower. */
    static MessageLayout layOutMessage (const juce::String& text, const juce::Font& font, float width, float height);

    /** A quoted path with folders left out of its middle: the first half of
        the folders kept, foldersToDrop of them replaced by "...", the rest and
        the file name kept. Texts between quotes without a '/' stay as they
        are. */
    static juce::String shortenQuotedPaths (const juce::String& text, int foldersToDrop);

    /** Where the message is drawn, in the dialog's coordinates: the message
        label's text width, from below the icon to above the buttons (as
        they are after the last show()). */
    juce::Rectangle<int> getMessageArea() const;

protected:
    juce::Image backgroundImage;
    juce::Image iconImage;
    bool changeParentModal = false;
    juce::int32 iconId = 0;
    juce::int32 okImageId = 0;
    juce::int32 cancelImageId = 0;
    std::unique_ptr<juce::Label> titleText_;
    std::unique_ptr<Talvor2StateKickButton> okButton_;
    std::unique_ptr<Talvor2StateKickButton> cancelButton_;

private:
    /** The icon's drawn pixels in the dialog, empty without any. */
    juce::Rectangle<int> getIconArea() const;

    TalvorModalHandOver modalHandOver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvorAlertComponent)
};
