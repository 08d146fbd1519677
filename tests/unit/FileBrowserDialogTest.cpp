/*
 * Drives the preset file-browser dialog through its modes, layout, listing, OK rules and modal
 * hand-over. A fixture builds a scratch folder holding one preset, one text file and one
 * sub-folder, then places a browser subclass that counts OK presses inside an editor component.
 * Tests show the browser, set names or roots on its embedded JUCE FileBrowserComponent, and call
 * timerCallback directly so OK is judged at once rather than after a tick. They then read back
 * usability, visibility and the modal stack. Every test must end with no modal component left,
 * which TearDown checks.
 */
#include "DialogTestSupport.h"
#include "LumidorDialogBoxBinImg.h"
#include "WidgetTestSupport.h"
#include "ui/components/TalvorFileBrowser.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DialogTestSupport;
using namespace TestSupport;

namespace
{
/** Counts what OK and CANCEL do. */
struct Browser : TalvorFileBrowser
{
    // Only mode, wildcard and header id vary between tests; the other constructor arguments are
    // the same for every browser built here.
    Browser (const juce::File& folder, int mode, const juce::String& wildcard = "*.trmp", int headerId = 1)
        : TalvorFileBrowser ("savePresetBrowser_", "Save", folder, wildcard, mode, headerId, 5, 3, 8)
    {
    }

    void okButtonClicked() override
    {
        // Counted before forwarding, so a test still sees the press after the base has hidden the
        // dialog.
        ++oks;
        TalvorFileBrowser::okButtonClicked();
    }

    int oks = 0;
};

/** A folder with a preset, another file and a sub-folder, and a browser
    dialog over an editor stand-in. */
class FileBrowserTest : public ::testing::Test
{
protected:
    // Static so it can run in a member initializer; creating Sub first also creates Presets, so
    // the two files can then be written into it.
    static juce::File makeFolder (const juce::File& parent)
    {
        const auto folder = parent.getChildFile ("Presets");
        folder.getChildFile ("Sub").createDirectory();
        folder.getChildFile ("a.trmp").replaceWithText ("preset");
        folder.getChildFile ("b.txt").replaceWithText ("text");
        return folder;
    }

    // Added as a hidden child of the editor and sized 325 by 454, the bounds every layout check
    // measures from; the returned pointer owns the browser, so it is deleted before the fixture's
    // editor.
    std::unique_ptr<Browser> makeBrowser (int mode, const juce::String& wildcard = "*.trmp", int headerId = 1)
    {
        auto b = std::make_unique<Browser> (folder, mode, wildcard, headerId);
        s.editor.addChildComponent (b.get());
        b->setBounds (0, 0, 325, 454);
        return b;
    }

    static juce::FileBrowserComponent& listOf (TalvorFileBrowser& b)
    {
        // Finds the embedded JUCE browser among the dialog's children; a missing one is reported
        // as a test failure.
        auto* list = childOfType<juce::FileBrowserComponent> (b);
        EXPECT_NE (list, nullptr);
        return *list;
    }

    static void waitForScan (juce::FileBrowserComponent& list)
    {
        auto& contents = list.getDisplayComponent()->directoryContentsList;
        // Messages are pumped before and after the wait so anything queued by show or setRoot
        // runs, and the finished scan reaches the list before the test reads it.
        runPendingMessages();
        waitUntil ([&]
                   { return ! contents.isStillLoading(); });
        runPendingMessages();
    }

    static bool lists (juce::FileBrowserComponent& list, const juce::File& f)
    {
        // Reads the directory contents list directly, so it is meaningful only after waitForScan.
        return list.getDisplayComponent()->directoryContentsList.contains (f);
    }

    // Each test must leave no modal component behind, whatever it opened.
    void TearDown() override { EXPECT_EQ (numModal(), 0); }

    // Declared before folder so folder's initializer can use temp.root; members are built in
    // declaration order and destroyed in reverse, so the scratch folder goes last.
    ScratchFolder temp;
    juce::File folder = makeFolder (temp.root);
    EditorStandIn s;
};
} // namespace

TEST_F (FileBrowserTest, ModesChooseTheFlagsAndTheButtons)
{
    using F = juce::FileBrowserComponent;
    struct Case
    {
        int mode;
        int flags;
    };
    // Modes 1 to 4 open with growing selection rights; 5 is the only save mode and the only one
    // warning about overwriting.
    const Case cases[] = {
        {1, F::openMode | F::canSelectFiles},
        {2, F::openMode | F::canSelectFiles | F::canSelectMultipleItems},
        {3, F::openMode | F::canSelectFiles | F::canSelectDirectories | F::canSelectMultipleItems},
        {4, F::openMode | F::canSelectDirectories},
        {5, F::saveMode | F::canSelectFiles | F::warnAboutOverwriting},
    };
    // Pins the save-mode combination to its raw integer, so a change in the library's flag values
    // is caught here.
    EXPECT_EQ (cases[4].flags, 134);

    for (const auto& c : cases)
    {
        EXPECT_EQ (TalvorFileBrowser::flagsForMode (c.mode), c.flags) << c.mode;

        // Each mode gets a fresh browser, hidden until show, with its children at fixed positions
        // inside the 325 by 454 bounds.
        auto b = makeBrowser (c.mode);
        EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 0, 325, 454));
        EXPECT_FALSE (b->isVisible());
        EXPECT_EQ (listOf (*b).getBounds(), juce::Rectangle<int> (12, 59, 300, 275)) << c.mode;
        EXPECT_EQ (listOf (*b).isSaveMode(), c.mode == 5) << c.mode;
        EXPECT_EQ (findChild (*b, "OK")->getBounds(), juce::Rectangle<int> (179, 336, 132, 51)) << c.mode;
        EXPECT_EQ (findChild (*b, "CANCEL")->getBounds(), juce::Rectangle<int> (179, 386, 132, 51)) << c.mode;

        // Only the save mode builds the New Folder button and its hidden new-folder dialog.
        auto* newFolder = findChild (*b, "New Folder");
        auto* newFolderDialog = findChild<TalvorNewFolderComponent> (*b, "newFolderComponent_");
        EXPECT_EQ (newFolder != nullptr, c.mode == 5) << c.mode;
        EXPECT_EQ (newFolderDialog != nullptr, c.mode == 5) << c.mode;
        if (newFolder != nullptr)
        {
            EXPECT_EQ (newFolder->getBounds(), juce::Rectangle<int> (16, 336, 132, 51));
            EXPECT_FALSE (newFolderDialog->isVisible());
        }
    }
}

TEST_F (FileBrowserTest, ModesOutsideOneToFiveBuildNothingAndNeverShow)
{
    // Without buttons such a dialog could not be closed again, leaving the
    // editor inert: it does not show at all.
    for (int mode : {0, 6, -1})
    {
        // A mode outside 1 to 5 adds no child; the later calls check that timerCallback,
        // createNewFolder and hide still run on such an empty browser without opening anything.
        auto b = makeBrowser (mode);
        EXPECT_EQ (b->getNumChildComponents(), 0) << mode;
        b->show();
        EXPECT_FALSE (b->isVisible()) << mode;
        EXPECT_EQ (numModal(), 0) << mode;
        b->timerCallback();
        b->createNewFolder();
        b->hide();
    }
}

TEST_F (FileBrowserTest, TheWildcardAndModeDecideWhatIsListed)
{
    struct Case
    {
        int mode;
        const char* wildcard;
        bool preset, text, subFolder;
    };
    // An empty or all-space wildcard lists every file; the sub-folder is listed in every case,
    // including folders-only mode 4.
    const Case cases[] = {
        {5, "*.trmp", true, false, true},
        {5, "", true, true, true}, // empty and blank wildcards list every file
        {5, "  ", true, true, true},
        {1, "*.txt", false, true, true},
        {4, "*.trmp", false, false, true}, // folders only
    };

    for (const auto& c : cases)
    {
        auto b = makeBrowser (c.mode, c.wildcard);
        b->show();
        auto& list = listOf (*b);
        // Each browser is read only after its directory scan has finished.
        waitForScan (list);
        EXPECT_EQ (lists (list, folder.getChildFile ("a.trmp")), c.preset) << c.mode << " '" << c.wildcard << "'";
        EXPECT_EQ (lists (list, folder.getChildFile ("b.txt")), c.text) << c.mode << " '" << c.wildcard << "'";
        EXPECT_EQ (lists (list, folder.getChildFile ("Sub")), c.subFolder) << c.mode << " '" << c.wildcard << "'";
        b->hide();
    }
}

TEST_F (FileBrowserTest, HeaderIdsPickTheCaption)
{
    using namespace LumidorDialogBoxBinImg;
    const auto load = [] (const char* data, int size)
    { return juce::ImageFileFormat::loadFrom (data, (size_t) size); };
    // The expected image is the clean background with the caption for the header id drawn over it;
    // ids 0 and 3 expect the background alone.
    const auto background = load (file_browser_clean_png, file_browser_clean_pngSize);

    struct Case
    {
        int headerId;
        juce::Image caption;
    };
    const Case cases[] = {
        {1, load (browser_textonly_save_as_png, browser_textonly_save_as_pngSize)},
        {2, load (browser_textonly_load_png, browser_textonly_load_pngSize)},
        {0, {}},
        {3, {}},
    };

    for (const auto& c : cases)
    {
        auto b = makeBrowser (5, "*.trmp", c.headerId);
        // Transparent ARGB at the browser's full size, so pixels compare with the painted browser
        // one to one.
        juce::Image expected (juce::Image::ARGB, 325, 454, true);
        {
            juce::Graphics g (expected);
            g.drawImageAt (background, 0, 0);
            if (c.caption.isValid())
                g.drawImageAt (c.caption, 0, 0);
        }

        // The caption band lies above the file list.
        const auto painted = WidgetTestSupport::paintOf (*b);
        int differing = 0;
        // Only rows 0 to 58 are compared: the file list starts at y = 59, as the layout test
        // shows, so its live contents cannot disturb the check.
        for (int y = 0; y < 59; ++y)
            for (int x = 0; x < 325; ++x)
                differing += painted.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "header " << c.headerId;
    }
}

TEST_F (FileBrowserTest, OkRulesPerMode)
{
    struct Case
    {
        int mode;
        const char* name;
        const char* ok;
    };
    // In save mode an empty name or an existing folder keeps OK off, while a new name or an
    // existing preset turns it on; open mode 1 needs an existing file.
    const Case cases[] = {
        {5, "", "off"}, // the folder itself
        {5, "New", "on"},
        {5, "a.trmp", "on"},
        {5, "Sub", "off"}, // a folder
        {1, "", "off"},
        {1, "a.trmp", "on"},
        {1, "missing.trmp", "off"},
        {1, "Sub", "off"},
        {2, "", "on"}, // modes 2 to 4 leave OK alone
        {3, "Sub", "on"},
        {4, "missing", "on"},
    };

    for (const auto& c : cases)
    {
        auto b = makeBrowser (c.mode);
        b->show();
        listOf (*b).setFileName (c.name);
        // Called directly so OK is judged now rather than on the next timer tick.
        b->timerCallback();
        EXPECT_EQ (usability (findChild (*b, "OK")), c.ok) << c.mode << " '" << c.name << "'";
        b->hide();
    }
}

TEST_F (FileBrowserTest, ShowJudgesOkAtOnceAndStartsTheTimer)
{
    auto b = makeBrowser (5);
    auto* ok = findChild (*b, "OK");

    // A stale enabled OK from the last use is never seen.
    b->show();
    listOf (*b).setFileName ("New");
    b->timerCallback();
    ASSERT_EQ (usability (ok), "on");
    b->hide();
    EXPECT_FALSE (b->isTimerRunning());

    // Showing again judges OK at once with the name cleared, so it reads off before any tick; the
    // 200 ms timer then keeps re-judging it, and the browser is front modal, blocking the editor
    // until hidden.
    b->show();
    EXPECT_EQ (usability (ok), "off");
    EXPECT_TRUE (b->isTimerRunning());
    EXPECT_EQ (b->getTimerInterval(), 200);
    EXPECT_EQ (frontModal(), b.get());
    EXPECT_TRUE (s.controlBlocked());
    b->hide();
    EXPECT_FALSE (s.controlBlocked());
}

TEST_F (FileBrowserTest, ShowingAgainReReadsTheListClearsTheNameAndKeepsTheFolder)
{
    auto b = makeBrowser (5);
    auto& list = listOf (*b);
    b->show();
    // The user moves into Sub and types a name before the dialog is hidden.
    list.setRoot (folder.getChildFile ("Sub"));
    list.setFileName ("Typed");
    b->hide();

    // A file added while hidden appears only if show re-reads the list.
    const auto added = folder.getChildFile ("Sub/added.trmp");
    ASSERT_TRUE (added.replaceWithText ("preset"));

    b->show();
    waitForScan (list);
    EXPECT_EQ (list.getRoot(), folder.getChildFile ("Sub"));
    // With the name cleared, the selected file is the current folder itself.
    EXPECT_EQ (list.getSelectedFile (0), folder.getChildFile ("Sub")); // no name typed
    EXPECT_TRUE (lists (list, added));
    b->hide();
}

TEST_F (FileBrowserTest, DoubleClickActsAsOkOnlyWhileOkIsUsable)
{
    auto b = makeBrowser (5);
    b->show();

    // Empty name: OK is off and the double-click is dropped.
    b->fileDoubleClicked (folder.getChildFile ("a.trmp"));
    // Pumped so anything the double-click queued has run before the count is read.
    runPendingMessages();
    EXPECT_EQ (b->oks, 0);
    EXPECT_TRUE (b->isVisible());

    listOf (*b).setFileName ("a.trmp");
    // With a usable name OK is judged on, so the same double-click now counts one OK and the
    // dialog closes.
    b->timerCallback();
    b->fileDoubleClicked (folder.getChildFile ("a.trmp"));
    runPendingMessages();
    EXPECT_EQ (b->oks, 1);
    EXPECT_FALSE (b->isVisible());
}

TEST_F (FileBrowserTest, NewFolderOpensOnlyOverAnExistingFolder)
{
    auto b = makeBrowser (5);
    auto* dialog = findChild<TalvorNewFolderComponent> (*b, "newFolderComponent_");
    auto& list = listOf (*b);

    b->show();
    list.setRoot (folder.getChildFile ("Sub"));
    // The current folder is deleted on disk while the list still points at it.
    ASSERT_TRUE (folder.getChildFile ("Sub").deleteRecursively());
    // New Folder over a folder that no longer exists leaves the dialog closed and the browser
    // still in front.
    click (findChild<juce::Button> (*b, "New Folder"));
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_EQ (frontModal(), b.get());

    list.setRoot (folder);
    // Back on an existing folder, the dialog opens over the browser's full area.
    click (findChild<juce::Button> (*b, "New Folder"));
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 325, 454));
    b->hide();
}

TEST_F (FileBrowserTest, TheDialogStackHandsTheModalStateUpAndBack)
{
    // The editor's own browser has the hand-over off; its new-folder dialog
    // and that dialog's message have it on.
    auto b = makeBrowser (5);
    auto* newFolder = findChild<TalvorNewFolderComponent> (*b, "newFolderComponent_");
    auto* alert = findChild<TalvorAlertComponent> (*newFolder, "alertComponent_");
    auto* text = findChild<juce::TextEditor> (*newFolder, "textEditor_");

    struct Step
    {
        const char* what;
        std::function<void()> action;
        juce::Component* modal;
    };
    // Each step names the component expected in front afterwards, or none: an existing name raises
    // the alert over the new-folder dialog, closing either hands the front back one level, and
    // creating a folder closes the new-folder dialog.
    const Step steps[] = {
        {"browser shown", [&]
         { b->show(); },
         b.get()},
        {"new folder pressed", [&]
         { click (findChild<juce::Button> (*b, "New Folder")); },
         newFolder},
        {"existing name", [&]
         { text->setText ("Sub", false); newFolder->timerCallback(); click (findChild<juce::Button> (*newFolder, "OK")); },
         alert},
        {"message closed", [&]
         { click (findChild<juce::Button> (*alert, "OK")); },
         newFolder},
        {"new folder cancelled", [&]
         { click (findChild<juce::Button> (*newFolder, "CANCEL")); },
         b.get()},
        {"new folder again", [&]
         { click (findChild<juce::Button> (*b, "New Folder")); },
         newFolder},
        {"folder created", [&]
         { text->setText ("Fresh", false); newFolder->timerCallback(); click (findChild<juce::Button> (*newFolder, "OK")); },
         b.get()},
        {"browser cancelled", [&]
         { click (findChild<juce::Button> (*b, "CANCEL")); },
         nullptr},
    };

    for (const auto& step : steps)
    {
        step.action();
        // After each step exactly one modal component is up, or none, and the editor is blocked
        // exactly while one is up.
        EXPECT_EQ (frontModal(), step.modal) << step.what;
        EXPECT_EQ (numModal(), step.modal != nullptr ? 1 : 0) << step.what;
        EXPECT_EQ (s.controlBlocked(), step.modal != nullptr) << step.what;
    }

    // The created step made Fresh on disk, and closing the new-folder dialog stopped its timer.
    EXPECT_TRUE (folder.getChildFile ("Fresh").isDirectory());
    EXPECT_FALSE (newFolder->isTimerRunning());
}

TEST_F (FileBrowserTest, HidingTheBrowserClosesTheDialogsOverIt)
{
    auto b = makeBrowser (5);
    auto* newFolder = findChild<TalvorNewFolderComponent> (*b, "newFolderComponent_");
    auto* alert = findChild<TalvorAlertComponent> (*newFolder, "alertComponent_");

    b->show();
    // Opens the new-folder dialog and, through an existing name, the alert over it, so three
    // dialogs are stacked.
    b->createNewFolder();
    findChild<juce::TextEditor> (*newFolder, "textEditor_")->setText ("Sub", false);
    newFolder->timerCallback();
    click (findChild<juce::Button> (*newFolder, "OK"));
    ASSERT_TRUE (alert->isVisible());

    // One hide takes down the whole stack and releases the editor.
    b->hide();
    EXPECT_FALSE (alert->isVisible());
    EXPECT_FALSE (newFolder->isVisible());
    EXPECT_FALSE (b->isVisible());
    EXPECT_EQ (numModal(), 0);
    EXPECT_FALSE (s.controlBlocked());

    // Shown again, it is the only dialog up; likewise when shown again while
    // the new-folder dialog is up over it.
    b->show();
    EXPECT_FALSE (newFolder->isVisible());
    EXPECT_EQ (frontModal(), b.get());
    EXPECT_EQ (numModal(), 1);
    b->createNewFolder();
    ASSERT_EQ (frontModal(), newFolder);
    // Showing the browser while the new-folder dialog is up closes that dialog and brings the
    // browser back to the front.
    b->show();
    EXPECT_FALSE (newFolder->isVisible());
    EXPECT_EQ (frontModal(), b.get());
    EXPECT_EQ (numModal(), 1);
    b->hide();
}

TEST (TalvorFileBrowser, DeletingTheEditorWithTheStackUpLeavesNothingBehind)
{
    ScratchFolder temp;
    // A plain component holds the browser so the test controls the order in which both are
    // deleted.
    auto editor = std::make_unique<juce::Component>();
    editor->setSize (325, 454);
    auto browser = std::make_unique<TalvorFileBrowser> ("savePresetBrowser_", "Save", temp.root, "*.trmp", 5, 1, 5, 3, 8);
    editor->addChildComponent (browser.get());

    browser->show();
    browser->createNewFolder();
    auto* newFolder = findChild<TalvorNewFolderComponent> (*browser, "newFolderComponent_");
    ASSERT_TRUE (newFolder->isVisible());
    ASSERT_EQ (frontModal(), newFolder);

    // A click and a key already on their way when the window goes.
    findChild<juce::TextEditor> (*newFolder, "textEditor_")->setText ("Late", false);
    newFolder->timerCallback();
    // triggerClick posts its click asynchronously, so both clicks are still queued when the
    // objects are deleted below.
    findChild<juce::Button> (*newFolder, "OK")->triggerClick();
    findChild<juce::Button> (*browser, "CANCEL")->triggerClick();

    // The editor deletes its dialogs before itself.
    browser.reset();
    editor.reset();
    EXPECT_EQ (numModal(), 0);
    EXPECT_EQ (frontModal(), nullptr);

    pumpMessagesFor (300); // past a 200 ms tick: no timer or message reaches freed objects
    // The queued OK with the name Late never ran, so no folder of that name exists.
    EXPECT_FALSE (temp.root.getChildFile ("Late").exists());
    EXPECT_EQ (numModal(), 0);
}

// The folder box shows the end of a path that is too long for it, so the
// folder the user is in can be read.
TEST (TalvorFileBrowser, FolderBoxShowsTheEndOfALongPath)
{
    const juce::Font font (15.0f);
    const juce::String longPath ("/home/someone/Music/Audio Music Apps/Talvor/Presets/LumidorRM4812");
    // One unit wider than the last two path parts, so the whole long path cannot fit but its tail
    // can.
    const auto width = font.getStringWidthFloat ("/Presets/LumidorRM4812") + 1.0f;

    // A short path that fits comes back unchanged.
    EXPECT_EQ (TalvorFileBrowser::folderTextThatFits ("/home", font, width), "/home");

    const auto shown = TalvorFileBrowser::folderTextThatFits (longPath, font, width);
    EXPECT_TRUE (shown.startsWith ("...")) << shown;
    EXPECT_TRUE (shown.endsWith ("/LumidorRM4812")) << shown;
    EXPECT_LE (font.getStringWidthFloat (shown), width);

    // Its parent reads differently.
    EXPECT_TRUE (TalvorFileBrowser::folderTextThatFits (longPath.upToLastOccurrenceOf ("/", false, false), font, width).endsWith ("/Presets"));
}
