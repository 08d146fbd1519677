/*
 * Tests a read-only label that scans a folder tree for files matching an extension, builds a
 * pop-up menu from the result, and keeps one selected file. createMenuTree scans the tree. Menu
 * ids are 1-based, in listing order with subfolders first and depth-first. getFileName and
 * getFilePath take a 0-based index, and getNumOfFiles reports one more than the number of files
 * found. Selecting by id, by path, by stepping or by menu result is checked against the latest
 * scan. Of these, only menu choices reach listeners. Later tests scan odd trees (links, loops,
 * unreadable and deep folders) and open a real pop-up.
 */
#include "MenuTestSupport.h"
#include "WidgetTestSupport.h"
#include "ui/components/TalvorOptionMenuTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace MenuTestSupport;
using namespace TestSupport;

namespace
{
/** The example tree scanned by a fresh menu for "*.trmp". */
struct TalvorOptionMenuTreeExample : ::testing::Test
{
    // Each fixture test starts from the example tree and the extension filter; whether and when to
    // scan is left to the test.
    void SetUp() override
    {
        folder.addExampleTree();
        tree.setDirectoryPath (folder.path());
        tree.setFileExtension ("*.trmp");
    }

    ScratchFolder folder;
    TalvorOptionMenuTree tree{"presetMenu_"};
};

juce::String rootMenuOf (const TalvorOptionMenuTree& tree)
{
    const auto* root = tree.getRootMenu();
    return root != nullptr ? describe (*root) : juce::String ("<none>");
}
} // namespace

//==============================================================================
TEST (TalvorOptionMenuTree, ConstructedAsACentredWhiteReadOnlyLabelWithNothingScanned)
{
    TalvorOptionMenuTree tree ("presetMenu_");

    EXPECT_EQ (tree.getName(), "presetMenu_");
    EXPECT_EQ (tree.getText(), "");
    EXPECT_EQ (tree.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (tree.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_FALSE (tree.isEditableOnSingleClick() || tree.isEditableOnDoubleClick());

    // Before the first scan there is nothing to step through.
    EXPECT_EQ (tree.getRootMenu(), nullptr);
    // Even with no scan the count is 1, that is, one more than zero files.
    EXPECT_EQ (tree.getNumOfFiles(), 1);
    tree.nextResult();
    tree.previousResult();
    EXPECT_EQ (tree.getSelectedFileIndex(), 0);
    EXPECT_EQ (tree.getSelectedFilePath(), "");
}

TEST_F (TalvorOptionMenuTreeExample, ListsSubFoldersFirstAndNumbersFilesDepthFirst)
{
    folder.add ("notes.txt");
    folder.folder ("Empty");

    EXPECT_FALSE (tree.createMenuTree()); // nothing selected yet

    // Submenus come before files: A's files take ids 1 and 2, the root's files 3 and 4. The empty
    // folder still gets a submenu, and notes.txt is left out by the extension filter.
    EXPECT_EQ (rootMenuOf (tree), "A[a1.trmp#1,a2.trmp#2],Empty[],r1.trmp#3,r2.trmp#4");
    // Four matching files give a count of five.
    EXPECT_EQ (tree.getNumOfFiles(), 5);

    const char* names[] = {"a1", "a2", "r1", "r2"};
    const char* relative[] = {"A/a1.trmp", "A/a2.trmp", "r1.trmp", "r2.trmp"};

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (tree.getFileName (i), names[i]) << i;
        // getFileName drops the extension and getFilePath gives the full path, whereas the
        // selected path seen later is relative to the root folder.
        EXPECT_EQ (tree.getFilePath (i), folder.root.getChildFile (relative[i]).getFullPathName()) << i;
    }

    // -1, 4 (one past the last 0-based index) and 100 all give empty strings.
    for (int outside : {-1, 4, 100})
    {
        EXPECT_EQ (tree.getFileName (outside), "") << outside;
        EXPECT_EQ (tree.getFilePath (outside), "") << outside;
    }
}

TEST_F (TalvorOptionMenuTreeExample, StepsThroughTheLastScanWrappingBothWays)
{
    struct Case
    {
        int start; // 0: nothing selected yet
        bool forward;
        int id;
        const char* path;
        const char* text;
    };
    // Stepping wraps: next from 4 gives 1 and previous from 1 gives 4. With nothing selected, next
    // gives the first file and previous the last.
    const Case cases[] = {
        {4, true, 1, "A/a1.trmp", "a1"},
        {1, false, 4, "r2.trmp", "r2"},
        {0, true, 1, "A/a1.trmp", "a1"},
        {0, false, 4, "r2.trmp", "r2"},
        {2, true, 3, "r1.trmp", "r1"},
        {3, false, 2, "A/a2.trmp", "a2"},
    };

    for (const auto& c : cases)
    {
        // A fresh label for each case, so no selection carries over from the previous case.
        TalvorOptionMenuTree fresh ("presetMenu_");
        fresh.setDirectoryPath (folder.path());
        fresh.setFileExtension ("*.trmp");
        fresh.createMenuTree();

        // The listener records the selected path at the moment it is called; stepping must not
        // call it.
        RecordingListener listener ([&]
                                    { return fresh.getSelectedFilePath(); });
        fresh.addListener (&listener);

        if (c.start > 0)
            fresh.setSelectedFileIndex (c.start);

        c.forward ? fresh.nextResult() : fresh.previousResult();

        const auto what = juce::String (c.forward ? "next from " : "previous from ") + juce::String (c.start);
        EXPECT_EQ (fresh.getSelectedFileIndex(), c.id) << what;
        EXPECT_EQ (fresh.getSelectedFilePath(), c.path) << what;
        EXPECT_EQ (fresh.getText(), c.text) << what;
        EXPECT_TRUE (listener.calls.isEmpty()) << what;
        fresh.removeListener (&listener);
    }
}

TEST (TalvorOptionMenuTree, FolderWithoutMatchingFilesSelectsNothing)
{
    ScratchFolder folder;
    folder.add ("notes.txt");
    folder.folder ("Empty");

    // An existing folder without matching files, a missing folder, and a relative path: each must
    // leave nothing selectable.
    for (const auto& root : {folder.path(), folder.root.getChildFile ("missing").getFullPathName(), juce::String ("not/a/full/path")})
    {
        TalvorOptionMenuTree tree ("presetMenu_");
        tree.setDirectoryPath (root);
        tree.setFileExtension ("*.trmp");
        tree.createMenuTree();

        tree.nextResult();
        tree.previousResult();
        // With no files listed, id 1 is out of range and is ignored like the steps before it.
        tree.setSelectedFileIndex (1);

        EXPECT_EQ (tree.getNumOfFiles(), 1) << root;
        EXPECT_EQ (tree.getSelectedFileIndex(), 0) << root;
        EXPECT_EQ (tree.getSelectedFilePath(), "") << root;
        EXPECT_EQ (tree.getText(), "") << root;
    }
}

TEST_F (TalvorOptionMenuTreeExample, IdsOutsideTheLastScanChangeNothing)
{
    tree.createMenuTree();
    tree.setSelectedFileIndex (2);

    // 0, negative ids and ids above the 4 scanned files are all ignored, so id 2 (A/a2.trmp) stays
    // selected.
    for (int id : {0, -1, 5, 99})
    {
        tree.setSelectedFileIndex (id);
        EXPECT_EQ (tree.getSelectedFileIndex(), 2) << id;
        EXPECT_EQ (tree.getSelectedFilePath(), "A/a2.trmp") << id;
        EXPECT_EQ (tree.getText(), "a2") << id;
    }
}

TEST_F (TalvorOptionMenuTreeExample, SelectsByPathAndShowsUnlistedPathsByName)
{
    struct Case
    {
        const char* argument;
        const char* stored;
        int id; // 4, the id selected before, when the path is not listed
        const char* text;
        const char* rootMenu;
    };
    // A backslash is stored as a forward slash and matched ("A\\a2.trmp" becomes "A/a2.trmp", id
    // 2). "a/A2.trmp" is kept as given and does not match, so id 4 stays but no entry is ticked
    // and the label shows the file's base name.
    const Case cases[] = {
        {"A\\a2.trmp", "A/a2.trmp", 2, "a2", "A[a1.trmp#1,+a2.trmp#2],r1.trmp#3,r2.trmp#4"},
        {"r1.trmp", "r1.trmp", 3, "r1", "A[a1.trmp#1,a2.trmp#2],+r1.trmp#3,r2.trmp#4"},
        {"a/A2.trmp", "a/A2.trmp", 4, "A2", "A[a1.trmp#1,a2.trmp#2],r1.trmp#3,r2.trmp#4"},
        {"B/missing.trmp", "B/missing.trmp", 4, "missing", "A[a1.trmp#1,a2.trmp#2],r1.trmp#3,r2.trmp#4"},
    };

    RecordingListener listener ([&]
                                { return tree.getSelectedFilePath(); });
    tree.addListener (&listener);

    for (const auto& c : cases)
    {
        // Rescanning and reselecting id 4 before each case makes every case start from the same
        // state.
        tree.createMenuTree();
        tree.setSelectedFileIndex (4);
        tree.setSelectedFilePath (c.argument);

        EXPECT_EQ (tree.getSelectedFilePath(), c.stored) << c.argument;
        EXPECT_EQ (tree.getSelectedFileIndex(), c.id) << c.argument;
        EXPECT_EQ (tree.getText(), c.text) << c.argument;
        EXPECT_EQ (rootMenuOf (tree), c.rootMenu) << c.argument;
    }

    // Selecting by path did not notify listeners in any case.
    EXPECT_TRUE (listener.calls.isEmpty());
    tree.removeListener (&listener);
}

TEST_F (TalvorOptionMenuTreeExample, MenuChoiceTellsListenersWithTheNewPathBeforeTheTextChanges)
{
    // Selecting by path works before any explicit scan; the later menu results resolve against the
    // list this built.
    tree.setSelectedFilePath ("r1.trmp");

    RecordingListener listener ([&]
                                { return tree.getSelectedFilePath(); });
    tree.addListener (&listener);

    struct Step
    {
        const char* what;
        int result;
        const char* text;
        juce::StringArray calls;
    };
    // Result 0 is a dismissal and changes nothing. Choosing the current entry again adds no
    // record, and the unknown id 7 is ignored. Each record pairs the path the listener read with
    // the label text at that moment, which is still the old text.
    const Step steps[] = {
        {"dismissed", 0, "r1", {}},
        {"a2 chosen", 2, "a2", {"A/a2.trmp | r1"}},
        {"a2 chosen again", 2, "a2", {"A/a2.trmp | r1"}},
        {"id the scan does not know", 7, "a2", {"A/a2.trmp | r1"}},
        {"r2 chosen", 4, "r2", {"A/a2.trmp | r1", "r2.trmp | a2"}},
    };

    for (const auto& s : steps)
    {
        tree.handleMenuResult (s.result);
        EXPECT_EQ (tree.getText(), s.text) << s.what;
        EXPECT_EQ (listener.calls, s.calls) << s.what;
    }

    // The last chosen path shown under another name: choosing it again
    // notifies through the text change, after the text changed.
    tree.setSelectedFilePath ("r1.trmp");
    tree.handleMenuResult (4);
    EXPECT_EQ (tree.getText(), "r2");
    // Unlike an ordinary choice, this one record shows the text already changed to "r2", and it is
    // the only record added.
    EXPECT_EQ (listener.calls[listener.calls.size() - 1], "r2.trmp | r2");
    EXPECT_EQ (listener.calls.size(), 3);

    tree.removeListener (&listener);
}

TEST_F (TalvorOptionMenuTreeExample, PendingResultIsLookedUpInTheNewestScan)
{
    tree.createMenuTree();
    EXPECT_EQ (rootMenuOf (tree), "A[a1.trmp#1,a2.trmp#2],r1.trmp#3,r2.trmp#4");

    // While the pop-up is open the disk changes and the editor's timer rescans.
    folder.add ("A/a0.trmp");
    folder.root.getChildFile ("r2.trmp").deleteFile();
    tree.setSelectedFilePath ("r1.trmp");
    // Selecting by path rescanned: a0 now takes id 1, every later id shifts up by one, r2 is gone,
    // and r1 is id 4.
    EXPECT_EQ (rootMenuOf (tree), "A[a0.trmp#1,a1.trmp#2,a2.trmp#3],+r1.trmp#4");

    // Id 2 is resolved in the newest list and gives a1, where the first scan had a2.
    tree.handleMenuResult (2);
    EXPECT_EQ (tree.getSelectedFilePath(), "A/a1.trmp");
    EXPECT_EQ (tree.getText(), "a1");

    // The newest list has only 4 entries, so 5 is ignored and id 2 stays selected.
    tree.handleMenuResult (5); // beyond the newest list
    EXPECT_EQ (tree.getSelectedFilePath(), "A/a1.trmp");
    EXPECT_EQ (tree.getSelectedFileIndex(), 2);
}

TEST_F (TalvorOptionMenuTreeExample, SteppingWalksTheOldListUntilTheNextScan)
{
    tree.createMenuTree();
    tree.setSelectedFileIndex (4);
    folder.add ("A/a0.trmp");

    // Stepping does not rescan: from id 4 it wraps to the old id 1, a1, although a0 now exists on
    // disk.
    tree.nextResult();
    EXPECT_EQ (tree.getSelectedFilePath(), "A/a1.trmp");

    tree.setSelectedFilePath ("r2.trmp");
    tree.nextResult();
    // Selecting by path rescans, so r2 is now id 5 and next wraps to a0, the new id 1.
    EXPECT_EQ (tree.getSelectedFilePath(), "A/a0.trmp");
}

//==============================================================================
TEST (TalvorOptionMenuTree, ScansOddTreesLenientlyAndFinitely)
{
    ScratchFolder folder;
    ScratchFolder outside;
    folder.addExampleTree();
    folder.add ("with space.trmp");
    folder.add (juce::CharPointer_UTF8 ("\xc3\x9cnic\xc3\xb6"
                                        "de \xe2\x9c\x93.trmp"));
    // A base name 200 characters long.
    folder.add (juce::String::repeatedString ("L", 200) + ".trmp");
    // Dot files are still listed, as the check below shows.
    folder.add (".hidden.trmp");
    const auto outsideFile = outside.add ("o.trmp");

    // Links back into the tree, out of it, to a file outside, and nowhere.
    folder.link ("A/Loop", folder.root);
    folder.link ("A/Sibling", folder.root.getChildFile ("B"));
    folder.add ("B/b.trmp");
    folder.link ("B/BackToA", folder.root.getChildFile ("A"));
    folder.link ("Out", outside.root);
    folder.link ("ext.trmp", outsideFile);
    folder.link ("dangling.trmp", folder.root.getChildFile ("gone.trmp"));

    // A folder that cannot be read (the super-user reads it anyway).
    folder.add ("Locked/l.trmp");
    // The super-user can read the locked folder anyway, so its contents are checked only when the
    // test runs as another user.
    const bool canLock = ::geteuid() != 0;
    ::chmod (folder.root.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0);

    TalvorOptionMenuTree tree ("presetMenu_");
    tree.setDirectoryPath (folder.path());
    tree.setFileExtension ("*.trmp");
    tree.createMenuTree();

    juce::StringArray names;
    // getNumOfFiles counts one extra, so the file indices run from 0 to getNumOfFiles() - 2.
    for (int i = 0; i < tree.getNumOfFiles() - 1; ++i)
        names.add (tree.getFileName (i));

    for (const char* listed : {"a1", "a2", "b", "r1", "with space", ".hidden"})
        EXPECT_TRUE (names.contains (listed)) << listed;

    EXPECT_TRUE (names.contains (juce::CharPointer_UTF8 ("\xc3\x9cnic\xc3\xb6"
                                                         "de \xe2\x9c\x93")));
    EXPECT_TRUE (names.contains (juce::String::repeatedString ("L", 200)));

    // Links that lead out of the tree, or nowhere, contribute no files.
    for (const char* skipped : {"o", "ext", "dangling"})
        EXPECT_FALSE (names.contains (skipped)) << skipped;

    // Links to folders the scan already walked add nothing twice.
    EXPECT_EQ (names.indexOf ("a1", false, names.indexOf ("a1") + 1), -1);
    EXPECT_EQ (names.indexOf ("b", false, names.indexOf ("b") + 1), -1);

    if (canLock)
    {
        EXPECT_FALSE (names.contains ("l"));
    }

    ::chmod (folder.root.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0755);
}

// Puts f0 at the root, f1 in D, f2 in D/D, and so on, reaching four levels past the depth limit.
TEST (TalvorOptionMenuTree, DeepTreesAreListedOnlyDownToTheDepthLimit)
{
    ScratchFolder folder;
    juce::String path;

    for (int depth = 0; depth <= TalvorOptionMenuTree::maxFolderDepth + 4; ++depth)
    {
        folder.add (path + "f" + juce::String (depth) + ".trmp");
        path += "D/";
    }

    TalvorOptionMenuTree tree ("presetMenu_");
    tree.setDirectoryPath (folder.path());
    tree.setFileExtension ("*.trmp");
    tree.createMenuTree();

    // Only depths 0 to maxFolderDepth are listed; with a limit of 3, that would be f0 to f3, four
    // files.
    EXPECT_EQ (tree.getNumOfFiles() - 1, TalvorOptionMenuTree::maxFolderDepth + 1);
    // Subfolders are listed first, so the deepest listed file gets index 0; with a limit of 3,
    // that is f3.
    EXPECT_EQ (tree.getFileName (0), "f" + juce::String (TalvorOptionMenuTree::maxFolderDepth));
}

//==============================================================================
TEST_F (TalvorOptionMenuTreeExample, RealPopUpOpensAndIsDismissedOrOutlivedWithoutHarm)
{
    // Real pop-ups need a display, so the test is skipped when none can be prepared.
    if (! prepareDisplayForPopUps())
        GTEST_SKIP() << "no display";

    tree.setBounds (0, 0, 200, 24);
    tree.setSelectedFilePath ("r1.trmp");

    RecordingListener listener ([&]
                                { return tree.getSelectedFilePath(); });
    tree.addListener (&listener);

    tree.mouseDown (WidgetTestSupport::mouseAt (tree, {10.0f, 10.0f}));
    // The press opened the pop-up, which is now the one modal component.
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);

    // The editor's timer rescans while the pop-up is open.
    folder.root.getChildFile ("A/a1.trmp").deleteFile();
    // Selecting by path rescans while the pop-up is open; removing a1 shifts the remaining ids
    // down.
    tree.setSelectedFilePath ("r1.trmp");

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runPendingMessages();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    // A dismissed real pop-up behaves like result 0: the text stays "r1" and no listener is
    // called.
    EXPECT_EQ (tree.getText(), "r1");
    EXPECT_TRUE (listener.calls.isEmpty());
    tree.removeListener (&listener);

    // The label goes (editor closed) while its pop-up is open.
    expectOpenPopUpGoesWithItsMenu<TalvorOptionMenuTree> (folder.path());
}
