// Saving presets through the editor's dialogs on a real file system that
// refuses the save: each save either completes or says why in the window,
// and a save that did not complete leaves the folder, the preset file, the
// label and the active preset as they were.

#include "DialogTestSupport.h"
#include "EditorTestSupport.h"
#include "WidgetTestSupport.h"
#include "plugin/SafeFileWriter.h"
#include "ui/components/TalvorPresetBrowser.h"
#include "ui/components/TalvorPresetMenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <csignal>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace EditorTestSupport;
using namespace TestSupport;
using DialogTestSupport::usability;

namespace
{
juce::File presetFolder()
{
    return LumidorRM4812AudioProcessor::getUserPresetFolder();
}

/** Everything below folder, hidden files included: path, size and
    permissions of each entry, sorted. */
juce::StringArray listing (const juce::File& folder)
{
    juce::StringArray entries;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        struct stat info;
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        entries.add (f.getRelativePathFrom (folder) + " " + juce::String (f.getSize()) + " " + juce::String::toHexString ((int) (info.st_mode & 07777)));
    }

    entries.sort (false);
    return entries;
}

mode_t modeOf (const juce::File& f)
{
    struct stat info;
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode & 07777 : 0;
}

juce::String messageOf (juce::Component& alert)
{
    return child<juce::Label> (alert, "titleText_").getText();
}

/** A full disk: the process may not make any file longer than a few bytes.
    The signal the system sends on reaching the limit is ignored, as the
    write's error is what a full disk gives too. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    struct rlimit previous
    {
    };
    void (*previousHandler) (int) = SIG_DFL;
};

/** A folder made read-only with chmod. Permissions do not hold for root
    (and the tests run as root in CI): there, the folder is handed to an
    unprivileged user and this thread's file access runs as that user until
    the condition ends (the file-system user id is per thread on Linux). */
struct ReadOnlyFolder
{
    explicit ReadOnlyFolder (const juce::File& folderToLock)
        : folder (folderToLock)
        , previousMode (modeOf (folderToLock))
    {
        if (::geteuid() == 0)
        {
            const auto* nobody = ::getpwnam ("nobody");
            const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
            const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;

            // That user must reach the folder and own what is in it, as the
            // user who made the folder read-only would.
            for (auto f = folder.getParentDirectory(); f != home.getParentDirectory(); f = f.getParentDirectory())
            {
                opened.push_back ({f, modeOf (f)});
                ::chmod (f.getFullPathName().toRawUTF8(), modeOf (f) | 0111);
            }

            ::chown (folder.getFullPathName().toRawUTF8(), uid, gid);
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
                ::lchown (f.getFullPathName().toRawUTF8(), uid, gid);

            ::setfsuid (uid);
            ::setfsgid (gid);
            asUser = (int) ::setfsuid (uid) == (int) uid;
        }

        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
    }

    ~ReadOnlyFolder()
    {
        if (::geteuid() == 0)
        {
            ::setfsuid (0);
            ::setfsgid (0);

            for (const auto& [f, mode] : opened)
                ::chmod (f.getFullPathName().toRawUTF8(), mode);
        }

        ::chmod (folder.getFullPathName().toRawUTF8(), previousMode);
    }

    /** False when the folder would not stop this process from writing. */
    bool holds() const { return ::geteuid() != 0 || asUser; }

    juce::File folder;
    mode_t previousMode;
    juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    std::vector<std::pair<juce::File, mode_t>> opened;
    bool asUser = false;
};

/** The editor with the preset "Init" active and changed since it was saved. */
class PresetSave : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        writePresetFile ("Init.trmp", processor);
        writePresetFile ("Sub/Kept.trmp", processor);
        openEditor();
        tick (*editor);
        processor.setParameterNotifyingHost (HostParameter::compressor, 0.9f);
        tick (*editor);
        ASSERT_EQ (label().getText(), "Init*");
        initText = presetFolder().getChildFile ("Init.trmp").loadFileAsString();
    }

    juce::Label& label() { return child<juce::Label> (*editor, "presetMenu_"); }
    TalvorPresetBrowser& browser() { return child<TalvorPresetBrowser> (*editor, "savePresetBrowser_"); }
    juce::FileBrowserComponent& fileList() { return *childOfType<juce::FileBrowserComponent> (browser()); }
    TalvorAlertComponent& editorAlert() { return child<TalvorAlertComponent> (*editor, "alert_"); }
    TalvorAlertComponent& browserAlert() { return child<TalvorAlertComponent> (browser(), "alertComponent_"); }

    static void press (juce::Component& dialog, const juce::String& button)
    {
        auto& b = child<juce::Button> (dialog, button);
        ASSERT_TRUE (b.isEnabled()) << button;
        b.triggerClick();
        runPendingMessages();
    }

    /** Save Preset As... with a typed name, as far as OK. */
    void saveAs (const juce::String& name)
    {
        editor->fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetAsItem);
        fileList().setFileName (name);
        browser().timerCallback();
        press (browser(), "OK");
    }

    /** The ways a save reaches the disk; each names the dialog its message
        appears in. */
    struct Route
    {
        const char* what;
        std::function<void (PresetSave&)> save;
        std::function<TalvorAlertComponent&(PresetSave&)> messageBox;
        const char* shownPath;
        bool browserStays;
    };

    enum RouteId
    {
        overwriteActive,
        newName,
        newSubFolder,
        overwriteTyped
    };

    static std::vector<Route> routes()
    {
        return {
            {"Save Preset over the active preset",
             [] (PresetSave& t)
             {
                 t.editor->fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetItem);
                 press (child<juce::Component> (*t.editor, "overwritePresetComponent_"), "OK");
             },
             [] (PresetSave& t) -> TalvorAlertComponent&
             { return t.editorAlert(); },
             "Init.trmp",
             false},
            {"Save Preset As a new name", [] (PresetSave& t)
             { t.saveAs ("New"); },
             [] (PresetSave& t) -> TalvorAlertComponent&
             { return t.browserAlert(); },
             "New.trmp",
             true},
            {"Save Preset As a new name in a new sub-folder", [] (PresetSave& t)
             { t.saveAs ("Fresh/New"); },
             [] (PresetSave& t) -> TalvorAlertComponent&
             { return t.browserAlert(); },
             "Fresh/New.trmp",
             true},
            {"Save Preset As over an existing preset",
             [] (PresetSave& t)
             {
                 t.saveAs ("Init");
                 press (child<juce::Component> (t.browser(), "overwriteComponent_"), "OK");
             },
             [] (PresetSave& t) -> TalvorAlertComponent&
             { return t.browserAlert(); },
             "Init.trmp",
             true},
        };
    }

    /** Nothing of the failed save is left, and the window says why. */
    void expectNothingSaved (const Route& route, const juce::StringArray& before, const juce::String& reason)
    {
        SCOPED_TRACE (route.what);
        EXPECT_EQ (listing (presetFolder()), before);
        EXPECT_EQ (presetFolder().getChildFile ("Init.trmp").loadFileAsString(), initText);

        auto& box = route.messageBox (*this);
        EXPECT_TRUE (box.isVisible());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &box);
        EXPECT_EQ (messageOf (box), "\"" + juce::String (route.shownPath) + "\"\ncould not be saved: " + reason);

        EXPECT_EQ (browser().isVisible(), route.browserStays);
        EXPECT_EQ (label().getText(), "Init*");
        EXPECT_EQ (processor.getPresetPath (0, 0), "Init.trmp");

        // The label stays marked on the editor's next ticks as well.
        for (int i = 0; i < 4; ++i)
            tick (*editor);
        EXPECT_EQ (label().getText(), "Init*");

        // OK on the message returns to the browser, the name still typed.
        press (box, "OK");
        if (route.browserStays)
        {
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &browser());
            EXPECT_EQ (fileList().getSelectedFile (0).getFileNameWithoutExtension(), juce::File (route.shownPath).getFileNameWithoutExtension());
            browser().hide();
        }

        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    }

    juce::String initText;
};
} // namespace

TEST_F (PresetSave, AFullDiskIsReportedAndLeavesEverythingAsItWas)
{
    for (const auto& route : routes())
    {
        const auto before = listing (presetFolder());
        {
            // Enough for nothing but the first few bytes of a preset.
            FileSizeLimit full (64);
            route.save (*this);
        }
        expectNothingSaved (route, before, "there is not enough space on the disk.");
    }

    // With room again, the same save goes through.
    saveAs ("New");
    EXPECT_TRUE (presetFolder().getChildFile ("New.trmp").loadFileAsString().contains ("talvorPatch"));
    EXPECT_EQ (label().getText(), "New");
    EXPECT_EQ (processor.getPresetPath (0, 0), "New.trmp");
}

TEST_F (PresetSave, AReadOnlyFolderIsReportedAndLeavesEverythingAsItWas)
{
    for (const auto& route : routes())
    {
        const auto before = listing (presetFolder());
        {
            ReadOnlyFolder locked (presetFolder());
            ASSERT_TRUE (locked.holds()) << "could not take the rights of an unprivileged user";
            route.save (*this);
        }
        expectNothingSaved (route, before, "the folder is read-only.");
    }
}

TEST_F (PresetSave, AReadOnlyPresetIsNotOverwrittenAndAWritableOneKeepsItsPermissions)
{
    const auto init = presetFolder().getChildFile ("Init.trmp");
    ASSERT_EQ (::chmod (init.getFullPathName().toRawUTF8(), 0444), 0);
    const auto before = listing (presetFolder());

    // Refused before the question is asked.
    editor->fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetItem);
    EXPECT_FALSE (child<juce::Component> (*editor, "overwritePresetComponent_").isVisible());
    expectNothingSaved (routes()[overwriteActive], before, "the preset file is read-only.");

    saveAs ("Init");
    EXPECT_FALSE (child<juce::Component> (browser(), "overwriteComponent_").isVisible());
    expectNothingSaved (routes()[overwriteTyped], before, "the preset file is read-only.");

    // Made read-only while the question was up: still refused.
    ASSERT_EQ (::chmod (init.getFullPathName().toRawUTF8(), 0644), 0);
    editor->fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetItem);
    ASSERT_EQ (::chmod (init.getFullPathName().toRawUTF8(), 0444), 0);
    press (child<juce::Component> (*editor, "overwritePresetComponent_"), "OK");
    expectNothingSaved (routes()[overwriteActive], before, "the preset file is read-only.");
    EXPECT_EQ (modeOf (init), (mode_t) 0444);

    // A writable preset is replaced with its permissions kept.
    ASSERT_EQ (::chmod (init.getFullPathName().toRawUTF8(), 0640), 0);
    routes()[overwriteActive].save (*this);
    EXPECT_FALSE (editorAlert().isVisible());
    EXPECT_NE (init.loadFileAsString(), initText);
    EXPECT_EQ (modeOf (init), (mode_t) 0640);
    EXPECT_EQ (label().getText(), "Init");
}

TEST_F (PresetSave, ANameTooLongForTheFileSystemIsRefusedBeforeAnythingIsWritten)
{
    const int limit = SafeFileWriter::maxNameBytes (presetFolder());
    ASSERT_GT (limit, 10);
    const auto ext = juce::String (".trmp").length();
    const auto e = juce::String::charToString ((juce::juce_wchar) 0xe9); // two bytes in UTF-8

    struct Case
    {
        juce::String name;
        bool fits;
    };
    const Case cases[] = {
        {juce::String::repeatedString ("a", limit - ext), true},
        {juce::String::repeatedString ("b", limit - ext + 1), false},
        {juce::String::repeatedString ("c", 300), false},
        {juce::String::repeatedString (e, (limit - ext) / 2), true},
        {juce::String::repeatedString (e, (limit - ext) / 2 + 1), false},
        {"Sub/" + juce::String::repeatedString ("d", limit - ext + 1), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name.getNumBytesAsUTF8()) + " bytes");
        const auto before = listing (presetFolder());
        const auto previousPath = processor.getPresetPath (0, 0);
        const auto previousLabel = label().getText();
        saveAs (c.name);

        if (c.fits)
        {
            EXPECT_TRUE (presetFolder().getChildFile (c.name + ".trmp").existsAsFile());
            EXPECT_EQ (processor.getPresetPath (0, 0), c.name + ".trmp");
            EXPECT_EQ (label().getText(), c.name);
            EXPECT_FALSE (browser().isVisible());
            EXPECT_EQ (listing (presetFolder()).size(), before.size() + 1);
            continue;
        }

        EXPECT_EQ (listing (presetFolder()), before);
        EXPECT_TRUE (browserAlert().isVisible());
        EXPECT_EQ (messageOf (browserAlert()), "The preset name is too long! Try a shorter name.");
        EXPECT_EQ (processor.getPresetPath (0, 0), previousPath);
        EXPECT_EQ (label().getText(), previousLabel);
        press (browserAlert(), "OK");
        EXPECT_TRUE (browser().isVisible());
        browser().hide();
    }
}

TEST_F (PresetSave, WhatAKilledSaveLeavesIsNeverListedAndGoesOnceItIsOld)
{
    // Saves killed half-way by the system (their file-size limit reached,
    // the signal not ignored), in the preset folder and in a sub-folder.
    const juce::MemoryBlock content (4096, true);

    for (const auto& target : {presetFolder().getChildFile ("Killed.trmp"), presetFolder().getChildFile ("Sub/Kept.trmp")})
    {
        const auto pid = ::fork();
        ASSERT_GE (pid, 0);

        if (pid == 0)
        {
            struct rlimit small
            {
                100, 100
            };
            std::signal (SIGXFSZ, SIG_DFL);
            ::setrlimit (RLIMIT_FSIZE, &small);
            SafeFileWriter::write (target, content.getData(), content.getSize());
            ::_exit (0);
        }

        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ) << status;
    }

    EXPECT_FALSE (presetFolder().getChildFile ("Killed.trmp").exists());
    EXPECT_EQ (presetFolder().getChildFile ("Sub/Kept.trmp").loadFileAsString(), initText);

    const auto leftovers = presetFolder().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    juce::Array<juce::File> temporaries;
    for (const auto& f : leftovers)
        if (! f.hasFileExtension ("trmp"))
            temporaries.add (f);

    ASSERT_EQ (temporaries.size(), 2);
    const bool firstInSub = temporaries[0].getParentDirectory() != presetFolder();
    const auto inFolder = temporaries[firstInSub ? 1 : 0];
    const auto inSub = temporaries[firstInSub ? 0 : 1];
    ASSERT_EQ (inSub.getParentDirectory(), presetFolder().getChildFile ("Sub"));
    ASSERT_TRUE (inSub.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (10)));

    for (const auto& f : temporaries)
    {
        EXPECT_TRUE (SafeFileWriter::isTemporaryName (f.getFileName())) << f.getFileName();
        EXPECT_LT (f.getFileName().getNumBytesAsUTF8(), 40) << f.getFileName();
    }

    // The window opens anew (the app started again). The young leftover (a
    // save in progress elsewhere, perhaps) stays unlisted; so does the old
    // one in the sub-folder: opening a window, a menu click, a program or
    // A/B switch never walk the tree below the preset folder, which may be
    // large, or another disk mounted there.
    auto& reopened = openEditor();
    tick (reopened);
    EXPECT_TRUE (inFolder.exists());

    auto& menu = child<TalvorPresetMenu> (reopened, "presetMenu_");
    juce::StringArray listed;
    for (int i = 0; i < menu.getNumOfFiles() - 1; ++i)
        listed.add (menu.getFilePath (i).fromLastOccurrenceOf ("/", false, false));
    listed.sort (false);
    EXPECT_EQ (listed.joinIntoString (","), "Init.trmp,Kept.trmp");

    // Stepping visits the presets only.
    for (int i = 0; i < 4; ++i)
    {
        click (reopened, "presetIncButton_");
        EXPECT_TRUE (menu.getSelectedFilePath().endsWith (".trmp")) << menu.getSelectedFilePath();
    }
    EXPECT_FALSE (editorAlert().isVisible());

    menu.mouseDown (WidgetTestSupport::mouseAt (menu, {10.0f, 10.0f}));
    juce::PopupMenu::dismissAllActiveMenus();
    processor.setCurrentProgram (3);
    tick (reopened);
    click (reopened, "abButton_");
    tick (reopened);
    EXPECT_TRUE (inSub.exists());

    // Once it is old too, the leftover in the preset folder goes when a
    // window opens...
    ASSERT_TRUE (inFolder.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (TalvorPresetMenu::staleSaveMinutes + 1)));
    tick (openEditor());
    EXPECT_FALSE (inFolder.exists());
    EXPECT_TRUE (inSub.exists());

    // ... and the one in the sub-folder when a preset is saved there.
    saveAs ("Sub/Next");
    EXPECT_TRUE (presetFolder().getChildFile ("Sub/Next.trmp").existsAsFile());
    EXPECT_FALSE (inSub.exists());
}

TEST_F (PresetSave, OnlyTheExactNamesOfTemporaryFilesAreRemovedAndNoSaveMakesSuchAName)
{
    // Files that merely look like leftovers of a save, all old: only a name
    // the writer makes (its prefix and twelve lower-case hex digits) goes.
    const juce::String prefix = ".LumidorRM4812-save-";
    const std::pair<juce::String, bool> names[] = {
        {prefix + "0123456789ab", true},
        {prefix + "0123456789ab.trmp", false},
        {prefix + "notes.txt", false},
        {prefix + "0123456789a", false},
        {prefix + "0123456789abc", false},
        {prefix + "0123456789AB", false},
        {prefix + "0123456789ag", false},
        {prefix, false},
    };

    for (const auto& [name, removed] : names)
    {
        const auto file = presetFolder().getChildFile (name);
        ASSERT_TRUE (file.replaceWithText ("mine"));
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    }

    // A folder of such a name is never removed either.
    const auto folder = presetFolder().getChildFile (prefix + "abcdefabcdef");
    ASSERT_TRUE (folder.createDirectory());

    tick (openEditor());
    saveAs ("New");
    ASSERT_TRUE (presetFolder().getChildFile ("New.trmp").existsAsFile());

    for (const auto& [name, removed] : names)
        EXPECT_NE (presetFolder().getChildFile (name).existsAsFile(), removed) << name;
    EXPECT_TRUE (folder.isDirectory());

    // The save dialog refuses such names, in the folder and on the way to it,
    // and writes nothing.
    for (const auto& typed : {prefix + "0123456789ab", prefix + "mine", "Sub/" + prefix + "x/Mine"})
    {
        SCOPED_TRACE (typed);
        const auto before = listing (presetFolder());
        saveAs (typed);
        EXPECT_TRUE (browserAlert().isVisible());
        EXPECT_EQ (messageOf (browserAlert()), "This name is reserved for temporary files! Try another name.");
        EXPECT_EQ (listing (presetFolder()), before);
        press (browserAlert(), "OK");
        browser().hide();
    }
}

TEST_F (PresetSave, NewFolderMakesNothingOutsideThePresetFolderWhateverTheButtonShows)
{
    ScratchFolder elsewhere;
    auto& dialog = browser();
    auto& newFolderButton = child<juce::Button> (dialog, "New Folder");
    auto& newFolderDialog = child<juce::Component> (dialog, "newFolderComponent_");

    struct Case
    {
        const char* what;
        std::function<void (juce::FileBrowserComponent&)> move;
        juce::File landing;
    };
    const Case cases[] = {
        {"a folder typed into the path box", [&] (auto& list)
         { list.setRoot (elsewhere.root); },
         elsewhere.root},
        {"the up arrow", [] (auto& list)
         { list.goUp(); },
         presetFolder().getParentDirectory()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = listing (c.landing);
        editor->fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetAsItem);
        ASSERT_EQ (usability (&newFolderButton), "on");

        // The click arrives before the button timer has seen the new folder.
        c.move (fileList());
        ASSERT_EQ (fileList().getRoot(), c.landing);
        ASSERT_EQ (usability (&newFolderButton), "on");
        dialog.buttonClicked (&newFolderButton);

        EXPECT_FALSE (newFolderDialog.isVisible());
        EXPECT_EQ (usability (&newFolderButton), "off");
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &dialog);

        // The new-folder dialog opened inside, and the folder moved out
        // under it: OK refuses, and says so.
        fileList().setRoot (presetFolder());
        dialog.timerCallback();
        dialog.buttonClicked (&newFolderButton);
        ASSERT_TRUE (newFolderDialog.isVisible());
        c.move (fileList());
        child<juce::TextEditor> (newFolderDialog, "textEditor_").setText ("Escaped", false);
        child<TalvorNewFolderComponent> (dialog, "newFolderComponent_").timerCallback();
        press (newFolderDialog, "OK");

        auto& refusal = child<TalvorAlertComponent> (newFolderDialog, "alertComponent_");
        EXPECT_TRUE (refusal.isVisible());
        EXPECT_EQ (messageOf (refusal), "Couldn't create the folder here! Folders can only be made inside the preset folder.");
        EXPECT_EQ (listing (c.landing), before);
        EXPECT_FALSE (c.landing.getChildFile ("Escaped").exists());

        dialog.hide();
    }

    // Inside, it works as before.
    editor->fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetAsItem);
    fileList().setRoot (presetFolder().getChildFile ("Sub"));
    dialog.buttonClicked (&newFolderButton);
    child<juce::TextEditor> (newFolderDialog, "textEditor_").setText ("Made", false);
    child<TalvorNewFolderComponent> (dialog, "newFolderComponent_").timerCallback();
    press (newFolderDialog, "OK");
    EXPECT_TRUE (presetFolder().getChildFile ("Sub/Made").isDirectory());
    dialog.hide();
}
