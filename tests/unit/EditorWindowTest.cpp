// The editor shown as a real window on the (virtual) display and used the way
// a user uses it: clicks and keys go in through the window.

#include "EditorTestSupport.h"
#include "OnScreenSupport.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using namespace OnScreenSupport;
using namespace TestSupport;

namespace
{
bool haveDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

juce::File presetFolder()
{
    return LumidorRM4812AudioProcessor::getUserPresetFolder();
}

juce::FileBrowserComponent& fileListOf (juce::Component& editor)
{
    return child<juce::FileBrowserComponent> (child<juce::Component> (editor, "savePresetBrowser_"), {});
}

juce::TextEditor* nameBoxOf (juce::FileBrowserComponent& browser)
{
    for (auto* c : browser.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (c))
            return box;

    return nullptr;
}

/** Saves through File -> entry n of the file menu, typing the name and
    pressing Return, and checks where the browser stood while doing so. */
void saveAsAUserDoes (OnScreen& screen, juce::Component& editor, int menuEntry, const juce::String& name)
{
    screen.clickCentreOf (child<juce::Component> (editor, "fileButton_"));
    chooseMenuEntry (menuEntry);

    auto& browserDialog = child<juce::Component> (editor, "savePresetBrowser_");
    ASSERT_TRUE (browserDialog.isVisible());

    auto& list = fileListOf (editor);
    EXPECT_EQ (list.getRoot().getFullPathName(), presetFolder().getFullPathName());
    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_TRUE (child<juce::Component> (browserDialog, "New Folder").isEnabled());

    auto* nameBox = nameBoxOf (list);
    ASSERT_NE (nameBox, nullptr);
    // The window gets the focus back from the closed menu a moment later; a
    // user starts typing once the browser is there.
    EXPECT_TRUE (waitUntil ([&]
                            { return nameBox->hasKeyboardFocus (false); },
                            2000));

    screen.type (name);
    screen.press (juce::KeyPress (juce::KeyPress::returnKey));
    waitUntil ([&]
               { return ! browserDialog.isVisible() && presetFolder().getChildFile (name + ".trmp").existsAsFile(); });

    EXPECT_FALSE (browserDialog.isVisible());
    EXPECT_TRUE (presetFolder().getChildFile (name + ".trmp").existsAsFile());
}

// Tests that click and type through a real window need the keyboard focus of
// the display: the test runner keeps other tests (and their windows) away
// while these run.
class OnScreenEditor : public EditorFixture
{
};
} // namespace

// File -> Save Preset on a fresh machine, then Save Preset As... after the
// preset folder was deleted behind the open window: both times the browser
// stands in the preset folder and a typed name with Return saves.
TEST_F (OnScreenEditor, TheFirstSaveOfANewUserSavesWhatIsTyped)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    ASSERT_FALSE (presetFolder().exists());
    auto& editor = openEditor();
    OnScreen screen (editor);
    ASSERT_TRUE (screen.isFocused());
    tick (editor);

    {
        SCOPED_TRACE ("first save, no preset folder yet");
        saveAsAUserDoes (screen, editor, LumidorRM4812AudioProcessorEditor::savePresetItem, "My First");
        EXPECT_EQ (processor.getPresetPath (0, 0), "My First.trmp");
        tick (editor);
        EXPECT_EQ (child<juce::Label> (editor, "presetMenu_").getText(), "My First");
    }

    presetFolder().getParentDirectory().deleteRecursively();

    {
        SCOPED_TRACE ("preset folder deleted while the window was open");
        saveAsAUserDoes (screen, editor, LumidorRM4812AudioProcessorEditor::savePresetAsItem, "Second");
        EXPECT_EQ (processor.getPresetPath (0, 0), "Second.trmp");
    }
}

// A folder the user browsed to below the preset folder is kept; one outside
// it is left for the preset folder on the next showing.
TEST_F (EditorFixture, TheSaveBrowserKeepsOnlyFoldersInsideThePresetFolder)
{
    presetFolder().getChildFile ("Drums").createDirectory();
    auto& editor = openEditor();
    auto& list = fileListOf (editor);
    auto& dialog = child<TalvorPresetBrowser> (editor, "savePresetBrowser_");

    const juce::File outside = presetFolder().getParentDirectory();
    const std::pair<juce::File, juce::File> cases[] = {
        {presetFolder().getChildFile ("Drums"), presetFolder().getChildFile ("Drums")},
        {outside, presetFolder()},
    };

    for (const auto& [browsedTo, shownNext] : cases)
    {
        SCOPED_TRACE (browsedTo.getFullPathName());
        dialog.show();
        list.setRoot (browsedTo);
        dialog.hide();
        dialog.show();
        EXPECT_EQ (list.getRoot().getFullPathName(), shownNext.getFullPathName());
        dialog.hide();
    }
}

// The about hot spot reaches 8 pixels into the type switch; there a click
// moves the switch (OPTO at its bottom), elsewhere it opens the about panel.
TEST_F (OnScreenEditor, TheTypeSwitchWinsWhereTheAboutHotSpotOverlapsIt)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    auto& editor = openEditor();
    OnScreen screen (editor);
    tick (editor);

    auto& about = child<juce::Component> (editor, "aboutContainer_");
    const juce::Point<int> overlap (50, 383);
    ASSERT_TRUE (child<juce::Component> (editor, "typeKnob_").getBounds().contains (overlap));
    ASSERT_TRUE (child<juce::Component> (editor, "aboutShowButton_").getBounds().contains (overlap));
    ASSERT_EQ (processor.getParameter (HostParameter::compressorType), 0.0f);

    screen.click (overlap);
    EXPECT_EQ (processor.getParameter (HostParameter::compressorType), 1.0f);
    EXPECT_FALSE (about.isVisible());

    screen.click ({100, 420});
    EXPECT_TRUE (about.isVisible());
}

// The standalone app's window: a document window with its own title bar and
// close button around the editor. Whatever dialog is up, the close button
// reaches the window; the editor underneath stays blocked.
TEST_F (OnScreenEditor, TheWindowAroundTheEditorClosesWhateverDialogIsUp)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    struct AppWindow : juce::DocumentWindow
    {
        AppWindow()
            : juce::DocumentWindow ("app", juce::Colours::black, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (false);
        }

        void closeButtonPressed() override { ++closeRequests; }

        int closeRequests = 0;
    };

    writePresetFile ("Init.trmp", processor);

    struct Case
    {
        const char* what;
        std::function<void (LumidorRM4812AudioProcessorEditor&)> open;
    };

    const Case cases[] = {
        {"about panel", [] (auto& e)
         { click (e, "aboutShowButton_"); }},
        {"alert", [] (auto& e)
         { e.fileMenuResult (LumidorRM4812AudioProcessorEditor::userManualItem); }},
        {"overwrite question", [] (auto& e)
         { e.fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetItem); }},
        {"save browser", [] (auto& e)
         { e.fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetAsItem); }},
        {"new folder over the save browser",
         [] (auto& e)
         {
             e.fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetAsItem);
             click (child<juce::Component> (e, "savePresetBrowser_"), "New Folder");
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AppWindow window;
        auto& editor = openEditor();
        window.setContentNonOwned (&editor, true);
        OnScreen screen (window);

        c.open (editor);
        ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
        ASSERT_TRUE (editor.isParentOf (juce::Component::getCurrentlyModalComponent()));

        // The editor's own controls are still held up by the dialog.
        EXPECT_TRUE (child<juce::Component> (editor, "fileButton_").isCurrentlyBlockedByAnotherModalComponent());

        auto* closeButton = window.getCloseButton();
        ASSERT_NE (closeButton, nullptr);
        screen.clickCentreOf (*closeButton);
        EXPECT_EQ (window.closeRequests, 1);

        // The app then deletes the window with the editor and its dialogs.
        window.clearContentComponent();
        this->editor.reset();
        waitUntil ([]
                   { return juce::Component::getNumCurrentlyModalComponents() == 0; });
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    }
}

// The keyboard focus can end up behind a dialog that waits for a name: the
// window hands it back to the control that had it when the window last lost
// it (the FILE button that opened the menu), or the host keeps it and passes
// the keys to the view, where nothing inside has it. Either way the keys the
// user types go into the dialog's name box.
TEST_F (OnScreenEditor, KeysForADialogReachItsNameBoxWhereverTheFocusIs)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    struct Case
    {
        const char* what;
        bool newFolder;
        bool passedOnByHost; // no focus inside; keys handed to the modal dialog
        const char* name;
    };

    const Case cases[] = {
        {"save browser, focus handed back to FILE", false, false, "Stale Focus"},
        {"save browser, keys passed on by the host", false, true, "Passed On"},
        {"new folder over the save browser, focus handed back to FILE", true, false, "Sub Folder"},
        {"new folder, keys passed on by the host", true, true, "Other Folder"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& editor = openEditor();
        {
            OnScreen screen (editor);
            ASSERT_TRUE (screen.isFocused());

            editor.fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetAsItem);
            auto& browser = child<juce::Component> (editor, "savePresetBrowser_");
            ASSERT_TRUE (browser.isVisible());

            if (c.newFolder)
                screen.clickCentreOf (child<juce::Component> (browser, "New Folder"));

            // A user starts typing once the dialog is there.
            OnScreen::settle();

            auto* dialog = juce::Component::getCurrentlyModalComponent();
            ASSERT_NE (dialog, nullptr);

            // Passed on by the host, a key goes to the focused component
            // inside the view, else to the view's modal dialog, and up from
            // there until one uses it.
            const auto deliver = [&] (const juce::KeyPress& key)
            {
                if (! c.passedOnByHost)
                {
                    screen.peer().handleKeyPress (key);
                    return;
                }

                auto* target = juce::Component::getCurrentlyFocusedComponent();

                if (target == nullptr || ! editor.isParentOf (target) || target->isCurrentlyBlockedByAnotherModalComponent())
                    target = dialog;

                for (; target != nullptr && target != &editor; target = target->getParentComponent())
                    if (target->keyPressed (key))
                        break;
            };

            if (c.passedOnByHost)
                juce::Component::unfocusAllComponents();
            else
                child<juce::Component> (editor, "fileButton_").grabKeyboardFocus();

            for (auto character : juce::String (c.name))
                deliver (juce::KeyPress ((int) character, {}, character));

            deliver (juce::KeyPress (juce::KeyPress::returnKey));

            const auto made = c.newFolder ? presetFolder().getChildFile (c.name) : presetFolder().getChildFile (juce::String (c.name) + ".trmp");
            EXPECT_TRUE (waitUntil ([&]
                                    { return made.exists(); }))
                << made.getFullPathName();

            closeModals();
        }

        this->editor.reset();
    }
}

// Whatever dialog the save browser shows over itself, and however it is
// closed, the keys typed next go to the name box the user was typing in: a
// name then Return saves (or makes the folder), never opens the folder menu.
TEST_F (OnScreenEditor, TypingGoesOnInTheNameBoxAfterEveryDialogOverTheSaveBrowser)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    ASSERT_TRUE (presetFolder().getChildFile ("Existing Folder").createDirectory().wasOk());
    ASSERT_TRUE (presetFolder().getChildFile ("Existing.trmp").replaceWithText ("<talvorPatch/>"));
    const auto locked = presetFolder().getChildFile ("Locked.trmp");
    ASSERT_TRUE (locked.replaceWithText ("<talvorPatch/>"));
    ASSERT_TRUE (locked.setReadOnly (true));

    struct Case
    {
        const char* what;
        bool newFolder; // typed into the new-folder dialog, opened by its button
        const char* typed;
        bool thenReturn;       // brings up a message, or makes the folder
        const char* closeWith; // the button of the dialog now modal that is clicked
        const char* thenTyped; // then Return
        const char* made;      // below the preset folder
    };
    const std::string tooLong (300, 'n');
    const Case cases[] = {
        {"new folder made with Return", true, "Drums", true, nullptr, "Kick", "Kick.trmp"},
        {"new folder made with OK", true, "Bass", false, "OK", "Line", "Line.trmp"},
        {"new folder cancelled", true, "Never", false, "CANCEL", "Snare", "Snare.trmp"},
        // A refused folder name is kept for mending: the keys add to it.
        {"folder name refused", true, "Existing Folder", true, "OK", " Two", "Existing Folder Two"},
        {"overwrite question cancelled", false, "Existing", true, "CANCEL", "Hats", "Hats.trmp"},
        {"read-only preset reported", false, "Locked", true, "OK", "Ride", "Ride.trmp"},
        {"too long a name reported", false, tooLong.c_str(), true, "OK", "Crash", "Crash.trmp"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& editor = openEditor();
        {
            OnScreen screen (editor);
            ASSERT_TRUE (screen.isFocused());

            editor.fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetAsItem);
            auto& browser = child<juce::Component> (editor, "savePresetBrowser_");
            auto* nameBox = nameBoxOf (fileListOf (editor));
            ASSERT_NE (nameBox, nullptr);
            ASSERT_TRUE (waitUntil ([&]
                                    { return nameBox->hasKeyboardFocus (false); },
                                    2000));

            if (c.newFolder)
                screen.clickCentreOf (child<juce::Component> (browser, "New Folder"));

            screen.type (c.typed);

            if (c.thenReturn)
                screen.press (juce::KeyPress (juce::KeyPress::returnKey));

            if (c.closeWith != nullptr)
            {
                auto* dialog = juce::Component::getCurrentlyModalComponent();
                ASSERT_NE (dialog, nullptr);
                ASSERT_NE (dialog, &browser) << "no dialog came up";
                auto& button = child<juce::Component> (*dialog, c.closeWith);
                // A button greyed until its timer has seen the typed name.
                waitUntil ([&]
                           { return button.isEnabled(); });
                screen.clickCentreOf (button);
            }

            // The folder dialog's own refusal leads back to the folder name,
            // every other dialog to the preset name.
            screen.type (c.thenTyped);
            screen.press (juce::KeyPress (juce::KeyPress::returnKey));

            const auto made = presetFolder().getChildFile (c.made);
            EXPECT_TRUE (waitUntil ([&]
                                    { return made.exists(); }))
                << made.getFullPathName() << ", focus on " << (juce::Component::getCurrentlyFocusedComponent() != nullptr ? juce::Component::getCurrentlyFocusedComponent()->getName() : juce::String ("nothing"));

            if (c.newFolder && juce::String (c.closeWith) != "CANCEL")
            {
                EXPECT_TRUE (presetFolder().getChildFile (c.typed).isDirectory());
            }

            juce::PopupMenu::dismissAllActiveMenus();
            closeModals();
        }

        this->editor.reset();
    }

    locked.setReadOnly (false);
}

// A menu entry that opens nothing: what the menu covered is painted again,
// whatever the display does with the uncovered area.
TEST_F (OnScreenEditor, AMenuChoiceThatOpensNothingRepaintsWhatTheMenuCovered)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display";

    struct RecordingEditor : LumidorRM4812AudioProcessorEditor
    {
        using LumidorRM4812AudioProcessorEditor::LumidorRM4812AudioProcessorEditor;

        void paint (juce::Graphics& g) override
        {
            painted.add (g.getClipBounds());
            LumidorRM4812AudioProcessorEditor::paint (g);
        }

        juce::RectangleList<int> painted;
    };

    writePresetFile ("Init.trmp", processor);
    writePresetFile ("Drums/Glue.trmp", processor);

    struct Case
    {
        const char* what;
        const char* opener;
        std::function<void()> choose;
    };

    const Case cases[] = {
        {"web site in the file menu", "fileButton_", []
         { chooseMenuEntry (LumidorRM4812AudioProcessorEditor::websiteItem); }},
        {"a preset in a sub-menu", "presetMenu_", []
         {
             // Into the first sub-menu (Drums) and its first preset.
             auto* menu = openMenuWindow();
             ASSERT_NE (menu, nullptr);
             menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
             menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
             auto* subMenu = menu;
             waitUntil ([&]
                        {
                            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                                if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c != menu)
                                    subMenu = c;
                            return subMenu != menu; });
             subMenu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
             waitUntil ([]
                        { return openMenuWindow() == nullptr; });
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingEditor editor (&processor);
        OnScreen screen (editor);
        tick (editor);
        runPendingMessages();

        screen.clickCentreOf (child<juce::Component> (editor, c.opener));
        auto* menu = openMenuWindow();
        ASSERT_NE (menu, nullptr);
        const auto covered = editor.getLocalArea (nullptr, menu->getScreenBounds()).getIntersection (editor.getLocalBounds());
        ASSERT_FALSE (covered.isEmpty());
        // What opening the menu asked to repaint is painted before counting.
        runPendingMessages();
        screen.peer().performAnyPendingRepaintsNow();
        editor.painted.clear();

        c.choose();
        waitUntil ([&]
                   { return openMenuWindow() == nullptr && editor.painted.containsRectangle (covered); });
        EXPECT_EQ (openMenuWindow(), nullptr);
        EXPECT_TRUE (editor.painted.containsRectangle (covered)) << covered.toString();
    }
}
