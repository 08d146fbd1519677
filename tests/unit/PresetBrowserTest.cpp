/*
 * Drives the save-mode TalvorPresetBrowser and both overwrite questions as a user would, against
 * real files. Set-up puts presets in the user preset folder and adds an outside folder, a sibling
 * whose name starts like the preset folder's, and a link from inside to outside. Program 3,
 * channel 1 starts with a known preset path, so each test can see whether a save reached the
 * processor. A listener counts the change notices sent to the host. type() stands in for the user
 * and calls the browser's timer by hand, so button states and the message line refresh at once.
 * TearDown deletes the folders and checks that nothing is left modal.
 */
#include "DialogTestSupport.h"
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "ui/components/TalvorOverwriteComponent.h"
#include "ui/components/TalvorPresetBrowser.h"
#include "ui/components/TalvorPresetMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace DialogTestSupport;
using namespace TestSupport;

namespace
{
// Counts audioProcessorChanged calls, which a successful save is expected to raise.
struct HostDisplayCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++updates; }
    int updates = 0;
};

/** The editor's saving set-up in the temporary home: the preset folder with
    a preset in a sub-folder, a folder outside it, a sibling whose name starts
    with the preset folder's, and a link from inside to outside. */
class PresetBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (presets.getChildFile ("Sub").createDirectory().wasOk());
        ASSERT_TRUE (presets.getChildFile ("Sub/Old.trmp").replaceWithText ("old"));
        ASSERT_TRUE (presets.getChildFile ("Init.trmp").replaceWithText ("old"));
        ASSERT_TRUE (outside.createDirectory().wasOk());
        ASSERT_TRUE (sibling.createDirectory().wasOk());
        ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), presets.getChildFile ("LinkOut").getFullPathName().toRawUTF8()), 0);

        processor.addListener (&hostDisplay);
        // The slot that activePath reads; it keeps "Untouched.trmp" unless a save goes through.
        processor.currentProgram = 3;
        processor.programs[3].activeChannel = 1;
        processor.setPresetPath (3, 1, untouched);

        // The menu points at the preset folder with Init selected, so a save can be seen changing
        // its selection and label.
        menu.setDirectoryPath (presets.getFullPathName());
        menu.setFileExtension ("*.trmp");
        menu.setSelectedFilePath ("Init.trmp");

        // The browser gets the processor and the menu so that one save updates both.
        browser = std::make_unique<TalvorPresetBrowser> ("savePresetBrowser_", "Save", presets, "*.trmp", 5, 1, 5, 3, 8, &processor, &menu);
        s.editor.addChildComponent (browser.get());
        browser->needChangeParentModal (false);
        // The question in the browser is expected to take exactly these bounds when shown.
        browser->setBounds (0, 0, 325, 454);

        // Both children are found once here, and the ASSERTs stop the set-up if either is missing.
        list = childOfType<juce::FileBrowserComponent> (*browser);
        question = findChild<TalvorOverwriteComponent2> (*browser, "overwriteComponent_");
        ASSERT_NE (list, nullptr);
        ASSERT_NE (question, nullptr);
    }

    void TearDown() override
    {
        // The browser goes first so it is gone before the listener is removed and the files are
        // deleted.
        browser.reset();
        processor.removeListener (&hostDisplay);
        // Deleting the preset folder's parent also removes the sibling and any other folder made
        // beside the preset folder.
        presets.getParentDirectory().deleteRecursively();
        outside.deleteRecursively();
        EXPECT_EQ (numModal(), 0);
    }

    /** Shows the browser, goes to folder and types name, as the user does. */
    void type (const juce::File& folder, const juce::String& name)
    {
        if (! browser->isVisible())
            browser->show();

        list->setRoot (folder);
        list->setFileName (name);
        // Called directly so the OK and New Folder states and the message line reflect the new
        // folder and name without waiting for the timer.
        browser->timerCallback();
    }

    juce::String activePath() { return processor.getPresetPath (3, 1); }
    // The question and the browser each have a label named titleText_, so the parent searched
    // decides which text is read.
    juce::String questionText() { return findChild<juce::Label> (*question, "titleText_")->getText(); }
    /** The browser's own message line. */
    juce::String messageLine() { return findChild<juce::Label> (*browser, "titleText_")->getText(); }

    // A written preset contains "talvorPatch", while the set-up files hold only "old", so this
    // tells a save from the original file.
    static bool isPresetFile (const juce::File& f) { return f.loadFileAsString().contains ("talvorPatch"); }

    const juce::String untouched{"Untouched.trmp"};
    const juce::File presets = LumidorRM4812AudioProcessor::getUserPresetFolder();
    const juce::File sibling = presets.getSiblingFile ("LumidorRM4812 evil");
    // The process id in the name gives each test process its own outside folder.
    const juce::File outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("rm4812-outside-" + juce::String (::getpid()));

    EditorStandIn s;
    LumidorRM4812AudioProcessor processor;
    HostDisplayCounter hostDisplay;
    TalvorPresetMenu menu{"presetMenu_"};
    std::unique_ptr<TalvorPresetBrowser> browser;
    juce::FileBrowserComponent* list = nullptr;
    TalvorOverwriteComponent2* question = nullptr;
};
} // namespace

TEST_F (PresetBrowserTest, IsTheSaveModeBrowserWithAHiddenQuestion)
{
    EXPECT_EQ (browser->getName(), "savePresetBrowser_");
    EXPECT_TRUE (list->isSaveMode());
    EXPECT_FALSE (question->isVisible());
    // The question is the last child, so when shown it sits above everything else in the browser.
    EXPECT_EQ (browser->getIndexOfChildComponent (question), browser->getNumChildComponents() - 1);
    EXPECT_TRUE (questionText().isEmpty());
}

TEST_F (PresetBrowserTest, SavesANewNameAsAPresetWithTheExtensionOnce)
{
    struct Case
    {
        const char* folder; // below the preset folder
        const char* typed;
        const char* saved; // below the preset folder
        const char* label;
    };
    // ".trmp" is appended unless the name already ends in exactly ".trmp". "Sub/Typed" typed at
    // the root lands in Sub. The label is the bare name without folder or extension.
    const Case cases[] = {
        {"", "Song", "Song.trmp", "Song"},
        {"", "Song2.trmp", "Song2.trmp", "Song2"},
        {"", "Song3.TRMP", "Song3.TRMP.trmp", "Song3.TRMP"}, // the check is case-sensitive
        {"Sub", "Deep", "Sub/Deep.trmp", "Deep"},
        {"", "Sub/Typed", "Sub/Typed.trmp", "Typed"},
    };

    for (const auto& c : cases)
    {
        // Taken per case so that each save, not only the first, must notify the host.
        const auto before = hostDisplay.updates;
        type (presets.getChildFile (c.folder), c.typed);
        ASSERT_EQ (usability (findChild (*browser, "OK")), "on") << c.typed;
        click (findChild<juce::Button> (*browser, "OK"));

        EXPECT_TRUE (isPresetFile (presets.getChildFile (c.saved))) << c.typed;
        EXPECT_EQ (menu.getSelectedFilePath(), juce::String (c.saved)) << c.typed;
        EXPECT_EQ (menu.getText(), juce::String (c.label)) << c.typed;
        EXPECT_EQ (activePath(), juce::String (c.saved)) << c.typed;
        EXPECT_GT (hostDisplay.updates, before) << c.typed;
        EXPECT_FALSE (browser->isVisible()) << c.typed;
        EXPECT_EQ (numModal(), 0) << c.typed;
    }

    // Confirms that "Song2.trmp" was not given a second extension.
    EXPECT_FALSE (presets.getChildFile ("Song2.trmp.trmp").exists());
}

TEST_F (PresetBrowserTest, AnExistingPresetIsOverwrittenOnlyAfterTheQuestion)
{
    struct Case
    {
        const char* folder;
        const char* typed;
        const char* relative;
    };
    const Case cases[] = {
        {"Sub", "Old", "Sub/Old.trmp"},
        {"", "Init.trmp", "Init.trmp"},
    };

    for (const auto& c : cases)
    {
        const auto file = presets.getChildFile (c.relative);
        type (presets.getChildFile (c.folder), c.typed);
        // OK on an existing preset shows the question instead of writing.
        click (findChild<juce::Button> (*browser, "OK"));

        EXPECT_TRUE (question->isVisible()) << c.typed;
        EXPECT_EQ (question->getBounds(), juce::Rectangle<int> (0, 0, 325, 454));
        // The question quotes the path relative to the preset folder.
        EXPECT_EQ (questionText(), "Are you sure you want to overwrite this preset?\n\n\"" + juce::String (c.relative) + "\"");
        EXPECT_EQ (question->presetFile, file);
        EXPECT_TRUE (findChild (*question, "CANCEL")->isVisible());
        EXPECT_EQ (frontModal(), question) << c.typed;
        EXPECT_EQ (numModal(), 1) << c.typed;
        EXPECT_TRUE (browser->isVisible()) << c.typed;
        EXPECT_EQ (file.loadFileAsString(), "old") << c.typed;

        // CANCEL: back to the browser with the name kept.
        click (findChild<juce::Button> (*question, "CANCEL"));
        EXPECT_FALSE (question->isVisible()) << c.typed;
        EXPECT_EQ (frontModal(), browser.get()) << c.typed;
        // After CANCEL the browser still holds the typed name in the folder it was typed in.
        EXPECT_EQ (list->getSelectedFile (0), presets.getChildFile (c.folder).getChildFile (c.typed)) << c.typed;
        EXPECT_EQ (file.loadFileAsString(), "old") << c.typed;

        // OK: written, and question and browser both close.
        click (findChild<juce::Button> (*browser, "OK"));
        click (findChild<juce::Button> (*question, "OK"));
        EXPECT_TRUE (isPresetFile (file)) << c.typed;
        EXPECT_EQ (activePath(), juce::String (c.relative)) << c.typed;
        EXPECT_EQ (menu.getSelectedFilePath(), juce::String (c.relative)) << c.typed;
        EXPECT_FALSE (question->isVisible()) << c.typed;
        EXPECT_FALSE (browser->isVisible()) << c.typed;
        EXPECT_EQ (numModal(), 0) << c.typed;
        // With both closed, the editor's controls are usable again.
        EXPECT_FALSE (s.controlBlocked()) << c.typed;
    }
}

TEST_F (PresetBrowserTest, OkAndNewFolderAreUsableOnlyInsideThePresetFolder)
{
    // A sibling whose name differs from the preset folder's only in letter case must still count
    // as outside.
    const auto differentCase = presets.getSiblingFile ("lumidorrm4812");
    ASSERT_TRUE (differentCase.createDirectory().wasOk());

    struct Case
    {
        juce::File folder;
        const char* typed;
        const char* ok;
        const char* newFolder;
        bool saysWhy; // the message line tells why both are greyed
    };
    // OK needs a name that is not a folder, and New Folder works anywhere inside the preset
    // folder. Outside it, both are off and the message line gives outsideReason. The last case
    // checks that the message clears on return.
    const Case cases[] = {
        {presets, "", "off", "on", false}, // no name yet
        {presets, "Song", "on", "on", false},
        {presets, "Sub", "off", "on", false}, // a folder
        {presets.getChildFile ("Sub"), "Song", "on", "on", false},
        {outside, "", "off", "off", true},
        {outside, "Song", "off", "off", true},
        {sibling, "Song", "off", "off", true}, // its path merely starts with the preset folder's
        {differentCase, "Song", "off", "off", true},
        {presets, "Song", "on", "on", false}, // and back in
    };

    for (const auto& c : cases)
    {
        type (c.folder, c.typed);
        EXPECT_EQ (usability (findChild (*browser, "OK")), c.ok) << c.folder.getFullPathName() << " '" << c.typed << "'";
        EXPECT_EQ (usability (findChild (*browser, "New Folder")), c.newFolder) << c.folder.getFullPathName() << " '" << c.typed << "'";
        EXPECT_EQ (messageLine(), c.saysWhy ? juce::String (TalvorPresetBrowser::outsideReason) : juce::String()) << c.folder.getFullPathName() << " '" << c.typed << "'";
    }

    // Hidden so that TearDown finds no modal left.
    browser->hide();
}

TEST_F (PresetBrowserTest, TypedNamesThatLeadOutOfThePresetFolderAreRefused)
{
    // Each name escapes in a different way: through "..", through a real or missing folder, into
    // the sibling, through the link, as an absolute path, or by "~".
    const juce::String names[] = {
        "../Escaped",
        "Sub/../../Escaped",
        "Missing/../../Escaped",
        "../LumidorRM4812 evil/Escaped",
        "LinkOut/Escaped",
        outside.getChildFile ("Escaped").getFullPathName(),
        "~/Escaped",
    };
    // Every place these names could land once ".trmp" is added; none may exist afterwards.
    const juce::File landings[] = {
        presets.getParentDirectory().getChildFile ("Escaped.trmp"),
        sibling.getChildFile ("Escaped.trmp"),
        outside.getChildFile ("Escaped.trmp"),
        juce::File ("~/Escaped.trmp"),
    };

    for (const auto& name : names)
    {
        type (presets, name);
        EXPECT_EQ (usability (findChild (*browser, "OK")), "off") << name;
        EXPECT_EQ (messageLine(), TalvorPresetBrowser::outsideReason) << name;

        // Even asked directly, nothing is written and nothing is asked.
        browser->savePreset();
        for (const auto& f : landings)
            EXPECT_FALSE (f.exists()) << name << " -> " << f.getFullPathName();
        EXPECT_FALSE (question->isVisible()) << name;
        EXPECT_TRUE (browser->isVisible()) << name;
        EXPECT_EQ (activePath(), untouched) << name;

        // Return in the name box, as the user ends a name: the browser goes
        // to the folder the name leads to and still says why it cannot save.
        auto* nameBox = childOfType<juce::TextEditor> (*list);
        ASSERT_NE (nameBox, nullptr);
        // Return ends the name. Pending messages run before the timer refresh so the browser has
        // moved to the folder the name leads to.
        nameBox->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        runPendingMessages();
        browser->timerCallback();
        EXPECT_EQ (usability (findChild (*browser, "OK")), "off") << name;
        EXPECT_EQ (usability (findChild (*browser, "New Folder")), "off") << name;
        EXPECT_EQ (messageLine(), TalvorPresetBrowser::outsideReason) << name;
        EXPECT_FALSE (question->isVisible()) << name;
        EXPECT_EQ (activePath(), untouched) << name;
    }

    browser->hide();
}

// With no name typed, savePreset leaves the browser open, asks nothing and keeps the active path.
TEST_F (PresetBrowserTest, NoNameTypedSavesNothing)
{
    type (presets, "");
    browser->savePreset();
    EXPECT_TRUE (browser->isVisible());
    EXPECT_FALSE (question->isVisible());
    EXPECT_EQ (activePath(), untouched);
    browser->hide();
}

TEST_F (PresetBrowserTest, HidingTheBrowserWithTheQuestionUpClosesBoth)
{
    type (presets.getChildFile ("Sub"), "Old");
    click (findChild<juce::Button> (*browser, "OK"));
    ASSERT_TRUE (question->isVisible());

    // Hiding the browser while the question is up must close both, leave nothing modal and write
    // nothing.
    browser->hide();
    EXPECT_FALSE (question->isVisible());
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (numModal(), 0);
    EXPECT_EQ (presets.getChildFile ("Sub/Old.trmp").loadFileAsString(), "old");
}

//==============================================================================
TEST_F (PresetBrowserTest, TheEditorsQuestionRewritesTheActivePresetOnOkOnly)
{
    // The editor's own question, separate from the browser's TalvorOverwriteComponent2, is given
    // the processor and menu directly.
    TalvorOverwriteComponent editorQuestion ("overwritePresetComponent_", &processor, &menu);
    s.editor.addChildComponent (editorQuestion);
    editorQuestion.needChangeParentModal (false);
    editorQuestion.setBounds (0, 0, 325, 454);

    const auto file = presets.getChildFile ("Init.trmp");
    processor.setPresetPath (3, 1, "Init.trmp");
    // Marks the preset as changed, which shows as a trailing "*" on the label.
    menu.setPresetHasChanged();
    ASSERT_EQ (menu.getText(), "Init*");

    struct Case
    {
        const char* button;
        bool written;
        const char* label;
    };
    // CANCEL runs first, so the file is still "old" and the star stays. OK then writes the preset
    // and clears the star.
    const Case cases[] = {{"CANCEL", false, "Init*"}, {"OK", true, "Init"}};

    for (const auto& c : cases)
    {
        editorQuestion.presetFile = file;
        editorQuestion.setTitle ("Are you sure you want to overwrite this preset?\n\n\"Init.trmp\"");
        editorQuestion.show (2, 1);
        // While the question is shown, the editor's controls are blocked.
        EXPECT_TRUE (s.controlBlocked());

        click (findChild<juce::Button> (editorQuestion, c.button));
        EXPECT_EQ (isPresetFile (file), c.written) << c.button;
        EXPECT_EQ (menu.getText(), juce::String (c.label)) << c.button;
        EXPECT_EQ (activePath(), "Init.trmp") << c.button;
        EXPECT_FALSE (editorQuestion.isVisible()) << c.button;
        EXPECT_EQ (numModal(), 0) << c.button;
    }
}

TEST_F (PresetBrowserTest, TheQuestionWritesNothingOutsideThePresetFolder)
{
    // A preset path from a host project can name any file; a preset is only
    // ever written inside the preset folder.
    TalvorOverwriteComponent editorQuestion ("overwritePresetComponent_", &processor, &menu);
    s.editor.addChildComponent (editorQuestion);

    // Three ways to name a file outside the preset folder: directly, through the inside link, and
    // through "..".
    const juce::File targets[] = {
        outside.getChildFile ("victim.trmp"),
        presets.getChildFile ("LinkOut/victim2.trmp"),
        presets.getChildFile ("../victim3.trmp"),
    };

    for (const auto& target : targets)
    {
        // Seeded with "keep", so any write through the question would change the content.
        ASSERT_TRUE (target.replaceWithText ("keep")) << target.getFullPathName();
        editorQuestion.presetFile = target;
        editorQuestion.show (2, 1);
        click (findChild<juce::Button> (editorQuestion, "OK"));
        EXPECT_EQ (target.loadFileAsString(), "keep") << target.getFullPathName();
        EXPECT_FALSE (editorQuestion.isVisible());
        EXPECT_EQ (activePath(), untouched);
    }
}

// With neither processor nor menu, OK only closes the question and no file is created.
TEST (TalvorOverwriteComponent, WithoutProcessorOrMenuOkOnlyCloses)
{
    EditorStandIn s;
    TalvorOverwriteComponent question ("overwritePresetComponent_", nullptr, nullptr);
    s.editor.addChildComponent (question);
    question.presetFile = LumidorRM4812AudioProcessor::getUserPresetFolder().getChildFile ("Never.trmp");

    question.show (2, 1);
    click (findChild<juce::Button> (question, "OK"));
    EXPECT_FALSE (question.isVisible());
    EXPECT_FALSE (question.presetFile.exists());
    EXPECT_EQ (numModal(), 0);
}
