/*
 * Checks PathContainment against a real sandbox on disk rather than against path text. The sandbox
 * is a fresh temporary path holding a Presets folder with a Sub folder, a sibling whose name
 * starts with "Presets", and an Outside folder. It also has three links: one from Presets out to
 * Outside, one that stays inside, and one that points at itself. Each case builds a juce::File
 * from text and compares isInside or resolve with the expected verdict. TearDown removes the whole
 * sandbox, links included.
 */
#include "ui/components/PathContainment.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// One row of the table: a path written relative to the sandbox and whether it should count as
// inside the Presets folder.
struct ContainmentCase
{
    const char* path; // below the sandbox
    bool inside;
};

class PathContainmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox = juce::File::createTempFile ("containment");
        folder = sandbox.getChildFile ("Presets");
        ASSERT_TRUE (folder.getChildFile ("Sub").createDirectory().wasOk());
        ASSERT_TRUE (sandbox.getChildFile ("Presets evil").createDirectory().wasOk());
        ASSERT_TRUE (sandbox.getChildFile ("Outside").createDirectory().wasOk());
        // Leads out of the tree, so anything reached through it is outside even though its text
        // starts with Presets.
        link ("Outside", "Presets/LinkOut");
        link ("Presets/Sub", "Presets/LinkIn");
        // A link to its own name never resolves, so the code has no real path to judge.
        link ("Presets/Loop", "Presets/Loop");
    }

    void TearDown() override { sandbox.deleteRecursively(); }

    void link (const char* target, const char* name)
    {
        // Fails the set-up if the link cannot be made, since every link case depends on it.
        ASSERT_EQ (::symlink (sandbox.getChildFile (target).getFullPathName().toRawUTF8(),
                              sandbox.getChildFile (name).getFullPathName().toRawUTF8()),
                   0);
    }

    juce::File sandbox, folder;
};
} // namespace

TEST_F (PathContainmentTest, JudgesTheResolvedPathNotItsText)
{
    const ContainmentCase cases[] = {
        {"Presets/a.trmp", true},
        {"Presets/Sub/b.trmp", true},
        {"Presets/New Folder/c.trmp", true}, // not created yet
        {"Presets/Sub/../d.trmp", true},
        {"Presets/../Outside/e.trmp", false},
        {"Presets/Sub/../../Outside/e.trmp", false},
        {"Presets/missing/../../Outside/e.trmp", false},
        {"Presets evil/f.trmp", false},    // shares the folder's text
        {"Presets/LinkOut/g.trmp", false}, // link out of the tree
        {"Presets/LinkIn/h.trmp", true},   // link that stays inside
        {"Presets/Loop/i.trmp", false},    // unresolvable
        {"Outside", false},
    };

    for (const auto& c : cases)
    {
        // Joined as text and not through getChildFile, so each case reaches the File constructor
        // exactly as written.
        const juce::File file (sandbox.getFullPathName() + "/" + c.path);
        EXPECT_EQ (PathContainment::isInside (file, folder), c.inside) << c.path;
    }
}

TEST_F (PathContainmentTest, TheFolderItselfCountsOnlyWhenAsked)
{
    // Without the third argument the folder is not inside itself; with true it is.
    EXPECT_FALSE (PathContainment::isInside (folder, folder));
    EXPECT_TRUE (PathContainment::isInside (folder, folder, true));
    // "Sub/.." folds back to the folder itself, so it is accepted only under the same flag.
    EXPECT_TRUE (PathContainment::isInside (juce::File (folder.getFullPathName() + "/Sub/.."), folder, true));
}

TEST_F (PathContainmentTest, ResolvesLinksAndDotsToTheRealPath)
{
    // Expected values are built from the resolved sandbox, so they match resolve's output even if
    // the temporary directory's own path runs through a link.
    const auto realSandbox = PathContainment::resolve (sandbox);
    EXPECT_EQ (PathContainment::resolve (folder.getChildFile ("LinkIn")), realSandbox.getChildFile ("Presets/Sub"));
    // The framework folds ".." into the path text when a File is made, so a
    // write through this File lands where the folded text says.
    EXPECT_EQ (PathContainment::resolve (juce::File (folder.getFullPathName() + "/LinkOut/../x")),
               realSandbox.getChildFile ("Presets/x"));
    EXPECT_EQ (PathContainment::resolve (folder.getChildFile ("LinkOut/y")), realSandbox.getChildFile ("Outside/y"));
    // A path that cannot be resolved gives an empty File.
    EXPECT_EQ (PathContainment::resolve (juce::File (folder.getFullPathName() + "/Loop")), juce::File());
}
