/*
 * Tests the new-folder dialog laid over a save-mode file browser that starts in a scratch folder
 * already holding one subfolder and one text file. The fixture puts the browser and the dialog
 * into a plain container and makes that container modal. It then looks up the dialog's field,
 * buttons and message component by name, so each test drives them directly. typeName sets the
 * field and runs the dialog's timer tick by hand instead of waiting for it. The tests check which
 * names are refused and with which message, what reaches the disk, and that closing hands the
 * modal state back to the container.
 */
#include "DialogTestSupport.h"
#include "ui/components/TalvorNewFolderComponent.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;
using namespace TestSupport;

namespace
{
/** A save-mode framework browser in a temporary folder (standing in for the
    file browser dialog, and made modal like it), with the new-folder dialog
    over it. */
class NewFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The browser must start in the prepared folder; root is declared before browser, so
        // makeRoot has already filled it when the browser is constructed and first reads it.
        ASSERT_EQ (browser.getRoot(), root);

        s.editor.addAndMakeVisible (browserDialog);
        browserDialog.setBounds (0, 0, 325, 454);
        browserDialog.addAndMakeVisible (browser);
        browser.setBounds (12, 59, 300, 275);
        // Added as a hidden child, so the dialog stays invisible until show() is called, as the
        // first test checks.
        browserDialog.addChildComponent (dialog);
        // With this set, the tests expect show() to move the modal state from the container to the
        // dialog and closing to give it back, keeping the modal count at one throughout.
        dialog.needChangeParentModal (true);
        // The container stands in for the modal file browser dialog, so the modal count is already
        // one before the new-folder dialog is shown.
        browserDialog.enterModalState (false, nullptr, false);

        // Children are found by component name; the assertions below end the test if any is
        // missing, so later uses of these pointers never meet null.
        text = findChild<juce::TextEditor> (dialog, "textEditor_");
        ok = findChild<juce::Button> (dialog, "OK");
        cancel = findChild<juce::Button> (dialog, "CANCEL");
        alert = findChild<TalvorAlertComponent> (dialog, "alertComponent_");
        ASSERT_NE (text, nullptr);
        ASSERT_NE (ok, nullptr);
        ASSERT_NE (cancel, nullptr);
        ASSERT_NE (alert, nullptr);
    }

    void TearDown() override
    {
        // The dialog is hidden first so it hands the modal state back, then the container leaves
        // it; the check confirms no modal component leaks into the next test.
        dialog.hide();
        browserDialog.exitModalState (0);
        EXPECT_EQ (numModal(), 0);
    }

    /** What the folder holds, names sorted. */
    static juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        // Lists one level only, files and folders alike, skipping hidden entries; the sort then
        // makes comparisons independent of directory order.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            names.add (entry.getFile().getFileName());
        // A case-sensitive sort, so the listing reads "Existing", "notes.txt".
        names.sort (false);
        return names;
    }

    void typeName (const juce::String& name)
    {
        // No change message is sent for this text; the manual tick below is what makes the dialog
        // react to it, in place of its 200 ms timer.
        text->setText (name, false);
        dialog.timerCallback();
    }

    // The message text sits in the alert's title label; this assumes SetUp found the alert.
    juce::String alertText() { return findChild<juce::Label> (*alert, "titleText_")->getText(); }

    /** The browser's folder, filled before the browser starts in it. */
    static juce::File makeRoot (const juce::File& parent)
    {
        // "Existing" is a folder and "notes.txt" a file; the refusal test uses both as names that
        // are already taken.
        const auto folder = parent.getChildFile ("Presets");
        folder.getChildFile ("Existing").createDirectory();
        folder.getChildFile ("notes.txt").create();
        return folder;
    }

    // Declaration order matters: temp and root must exist before browser and dialog, which are
    // constructed from them.
    ScratchFolder temp;
    juce::File root = makeRoot (temp.root);
    EditorStandIn s;
    juce::Component browserDialog;
    juce::FileBrowserComponent browser{juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, root, nullptr, nullptr};
    TalvorNewFolderComponent dialog{"newFolderComponent_", &browser, "Please enter the name of the new folder:"};
    juce::TextEditor* text = nullptr;
    juce::Button* ok = nullptr;
    juce::Button* cancel = nullptr;
    TalvorAlertComponent* alert = nullptr;
};
} // namespace

TEST_F (NewFolderTest, IsBuiltHiddenWithThePromptFieldAndButtons)
{
    EXPECT_FALSE (dialog.isVisible());
    // The dialog is expected to cover the whole 325 by 454 container area, the same area the alert
    // covers.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 325, 454));

    auto* title = findChild<juce::Label> (dialog, "titleText_");
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getText(), "Please enter the name of the new folder:");
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (0, 136, 325, 136));
    EXPECT_EQ (title->findColour (juce::Label::textColourId), juce::Colour (211, 211, 211));
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (23, 229, 280, 24));
    EXPECT_EQ (text->getPasswordCharacter(), 0u);
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (16, 307, 132, 51));
    EXPECT_EQ (cancel->getBounds(), juce::Rectangle<int> (179, 307, 132, 51));
    EXPECT_FALSE (alert->isVisible());
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (0, 0, 325, 454));
}

TEST_F (NewFolderTest, OkIsDimmedWhileTheFieldIsEmptyAndReturnCreatesTheFolder)
{
    dialog.show();
    EXPECT_EQ (frontModal(), &dialog);
    EXPECT_EQ (numModal(), 1);
    // While shown, the dialog runs a 200 ms timer that re-reads the field; the tests call
    // timerCallback directly instead.
    EXPECT_TRUE (dialog.isTimerRunning());
    EXPECT_EQ (dialog.getTimerInterval(), 200);

    // Empty field: OK is dimmed at once, and Return does nothing.
    EXPECT_EQ (usability (ok), "off");
    pressKey (*text, juce::KeyPress::returnKey);
    runPendingMessages();
    EXPECT_TRUE (dialog.isVisible());
    // Return on an empty field created nothing: only the two prepared entries are there.
    EXPECT_EQ (namesIn (root), juce::StringArray ({"Existing", "notes.txt"}));

    // Typed: on at the next tick; Return creates the folder and closes.
    typeName ("Drums");
    EXPECT_EQ (usability (ok), "on");
    pressKey (*text, juce::KeyPress::returnKey);
    runPendingMessages();
    EXPECT_TRUE (root.getChildFile ("Drums").isDirectory());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (dialog.isTimerRunning());
    // After a successful create, the modal state goes back to the container and the count stays at
    // one.
    EXPECT_EQ (frontModal(), &browserDialog);
    EXPECT_EQ (numModal(), 1);

    // The browser lists it once its scan has run.
    waitUntil ([this]
               { return browser.getDisplayComponent()->directoryContentsList.contains (root.getChildFile ("Drums")); });
    // The browser fills its listing asynchronously, so the test waits for the new folder to show
    // up before checking it.
    EXPECT_TRUE (browser.getDisplayComponent()->directoryContentsList.contains (root.getChildFile ("Drums")));

    // Shown again: empty field, OK dimmed.
    dialog.show();
    // Reopening clears the field, so OK starts dimmed again.
    EXPECT_TRUE (text->getText().isEmpty());
    EXPECT_EQ (usability (ok), "off");
}

TEST_F (NewFolderTest, CancelAndEscapeCloseAndHandTheModalStateBack)
{
    // Three ways to close: clicking Cancel, pressing Escape (which takes effect through the
    // message loop), and calling hide() directly; each must leave the same state.
    const std::function<void()> ways[] = {
        [this]
        { click (cancel); },
        [this]
        { pressKey (*text, juce::KeyPress::escapeKey); runPendingMessages(); },
        [this]
        { dialog.hide(); },
    };

    for (const auto& close : ways)
    {
        dialog.show();
        // A valid name is typed and OK enabled first, so each closing path is shown to discard a
        // usable name rather than create it.
        typeName ("Kept out");
        close();
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_FALSE (dialog.isTimerRunning());
        EXPECT_EQ (frontModal(), &browserDialog);
        EXPECT_EQ (numModal(), 1);
        EXPECT_FALSE (root.getChildFile ("Kept out").exists());
    }
}

TEST_F (NewFolderTest, RefusedNamesAreReportedAndCreateNothing)
{
    struct Case
    {
        const char* typed;
        const char* message;
    };
    const juce::String exists ("The folder name already exist! Try different name.");
    const juce::String invalid ("The folder name is not valid! Try different name.");
    // Each case pairs a typed name with the exact message the alert must show; "notes.txt" counts
    // as taken even though it is a file.
    const Case cases[] = {
        {"Existing", "The folder name already exist! Try different name."},
        {"notes.txt", "The folder name already exist! Try different name."}, // a file, not a folder
        {"   ", "The folder name is not valid! Try different name."},
        {".", "The folder name is not valid! Try different name."},
        {"..", "The folder name is not valid! Try different name."},
        {"///", "The folder name is not valid! Try different name."}, // nothing legal left
        {"\"*?", "The folder name is not valid! Try different name."},
        {"~", "The folder name is not valid! Try different name."}, // the home folder
        {"~root", "The folder name is not valid! Try different name."},
    };

    // Snapshots of the folder and its parent; a name such as ".." must not create anything in
    // either.
    const auto before = namesIn (root);
    const auto beforeAbove = namesIn (temp.root);

    for (const auto& c : cases)
    {
        dialog.show();
        typeName (c.typed);
        click (ok);

        EXPECT_TRUE (alert->isVisible()) << c.typed;
        EXPECT_EQ (alertText(), juce::String (c.message)) << c.typed;
        // The alert shows only its OK button for these messages, so OK is the one way to dismiss
        // it.
        EXPECT_FALSE (findChild<juce::Button> (*alert, "CANCEL")->isVisible()) << c.typed;
        // While the message is up, the alert alone is modal and the dialog is no longer in front.
        EXPECT_EQ (frontModal(), alert) << c.typed;
        EXPECT_EQ (numModal(), 1) << c.typed;

        // The message closes back onto the dialog with the text kept.
        click (findChild<juce::Button> (*alert, "OK"));
        EXPECT_FALSE (alert->isVisible()) << c.typed;
        EXPECT_TRUE (dialog.isVisible()) << c.typed;
        EXPECT_EQ (frontModal(), &dialog) << c.typed;
        // The refused text is kept so the user can correct it instead of retyping.
        EXPECT_EQ (text->getText(), juce::String (c.typed)) << c.typed;

        dialog.hide();
    }

    EXPECT_EQ (namesIn (root), before);
    EXPECT_EQ (namesIn (temp.root), beforeAbove);
}

TEST_F (NewFolderTest, SeparatorsAreDroppedSoTheFolderStaysInTheCurrentFolder)
{
    dialog.show();
    // Dropping the two slashes from "../Up/Out" leaves "..UpOut", a legal single name, so the
    // folder is made inside root and nothing named Up appears above it.
    typeName ("../Up/Out");
    click (ok);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (root.getChildFile ("..UpOut").isDirectory());
    EXPECT_FALSE (temp.root.getChildFile ("Up").exists());
}

TEST (TalvorNewFolderComponent, AFolderThatCannotBeCreatedIsReported)
{
    // The kernel's process folder takes no new folders, whoever asks (tests
    // may run as the super-user, whom permissions do not stop).
    const juce::File proc ("/proc");
    ASSERT_TRUE (proc.isDirectory());

    // Without the fixture there is no modal container here, so once the dialog is hidden the modal
    // count drops to zero, not one.
    EditorStandIn s;
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, proc, nullptr, nullptr);
    TalvorNewFolderComponent dialog ("newFolderComponent_", &browser, "Please enter the name of the new folder:");
    s.editor.addChildComponent (dialog);
    auto* alert = findChild<TalvorAlertComponent> (dialog, "alertComponent_");

    dialog.show();
    findChild<juce::TextEditor> (dialog, "textEditor_")->setText ("Locked", false);
    dialog.timerCallback();
    click (findChild<juce::Button> (dialog, "OK"));

    EXPECT_TRUE (alert->isVisible());
    // A creation failure gets its own message, distinct from the already-exists and invalid-name
    // ones, and the dialog stays open under it.
    EXPECT_EQ (findChild<juce::Label> (*alert, "titleText_")->getText(), "Couldn't create the folder! Try different name.");
    EXPECT_FALSE (proc.getChildFile ("Locked").exists());
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (frontModal(), alert);

    dialog.hide();
    EXPECT_EQ (numModal(), 0);
}

TEST_F (NewFolderTest, HidingOrShowingTheDialogUnderItsMessageClosesTheMessage)
{
    dialog.show();
    typeName ("Existing");
    click (ok);
    ASSERT_TRUE (alert->isVisible());

    // Hiding the dialog while its message is up closes both and hands the modal state straight
    // back to the container.
    dialog.hide();
    EXPECT_FALSE (alert->isVisible());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (frontModal(), &browserDialog);
    EXPECT_EQ (numModal(), 1);

    // Shown again while its message is up: the message goes, the dialog is modal.
    dialog.show();
    typeName ("Existing");
    click (ok);
    ASSERT_EQ (frontModal(), alert);
    // show() on a dialog that is already visible under its message closes the message and makes
    // the dialog modal again.
    dialog.show();
    EXPECT_FALSE (alert->isVisible());
    EXPECT_EQ (frontModal(), &dialog);
    EXPECT_EQ (numModal(), 1);
}
