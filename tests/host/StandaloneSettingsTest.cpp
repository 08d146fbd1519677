#include "../support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The built standalone app, started on the display below a temporary HOME
// whose settings file holds damaged or crafted text: the app must start and
// keep running, with the damaged file moved aside under a name that says
// so; a sound file must be kept and used.

namespace
{
const juce::String appName = "Lumidor RM4812";

// Where the framework's standalone wrapper keeps the app's settings.
juce::File settingsFileBelow (const juce::File& home)
{
    return home.getChildFile (".config").getChildFile (appName + ".settings");
}

juce::String savedPluginState (const std::string& patchText)
{
    return TestSupport::chunkFromText (patchText).toBase64Encoding();
}

std::string settingsWith (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n" + values + "</PROPERTIES>\r\n";
}

// Runs a command and gives its standard output; empty when it fails.
juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return process.getExitCode() == 0 ? text : juce::String();
}

class RunningApp
{
public:
    /** The app below home; `temporaryFolder` (when given) is its TMPDIR, and
        a file-size limit (in the shell's blocks of 512 bytes) stands for a
        full disk: a write that reaches it fails as one on a full disk does. */
    RunningApp (const juce::File& home, const juce::File& errorLog, const juce::File& temporaryFolder = {}, int fileSizeLimitBlocks = 0)
    {
        std::vector<std::string> variables;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0 && std::strncmp (*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp (*e, "TMPDIR=", 7) != 0)
                variables.emplace_back (*e);
        variables.push_back ("HOME=" + home.getFullPathName().toStdString());
        if (temporaryFolder != juce::File())
            variables.push_back ("TMPDIR=" + temporaryFolder.getFullPathName().toStdString());

        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back (v.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, errorLog.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // The limit is set by a shell that then becomes the app (same
        // process), with the limit's signal ignored.
        std::string path = RM4812_STANDALONE_APP;
        std::string shell = "/bin/sh", option = "-c";
        std::string script = "ulimit -f " + std::to_string (fileSizeLimitBlocks) + " && trap '' XFSZ && exec \"$0\"";
        char* direct[] = {path.data(), nullptr};
        char* limited[] = {shell.data(), option.data(), script.data(), path.data(), nullptr};
        auto** argv = fileSizeLimitBlocks > 0 ? limited : direct;
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningApp()
    {
        if (pid > 0 && ! stop())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    bool isRunning()
    {
        if (pid <= 0)
            return false;
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == 0)
            return true;
        pid = -1;
        return false;
    }

    // The app's visible window, waiting up to `seconds` for it.
    juce::String window (int seconds)
    {
        for (int i = 0; i < seconds * 4 && isRunning(); ++i)
        {
            const auto ids = outputOf ({"xdotool", "search", "--onlyvisible", "--pid", juce::String (pid), "--name", appName}).trim();
            if (ids.isNotEmpty())
                return ids.upToFirstOccurrenceOf ("\n", false, false);
            std::this_thread::sleep_for (std::chrono::milliseconds (250));
        }
        return {};
    }

    // Asks the app to quit as a keyboard break does (it saves its settings
    // on the way out); true once it has ended.
    bool stop()
    {
        if (pid <= 0)
            return true;
        ::kill (pid, SIGINT);
        for (int i = 0; i < 200; ++i)
        {
            if (::waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = -1;
                return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return false;
    }

private:
    pid_t pid = -1;
};

struct TemporaryHome
{
    juce::File root = juce::File::createTempFile ("standalone-home");

    TemporaryHome() { settingsFileBelow (root).getParentDirectory().createDirectory(); }
    ~TemporaryHome() { root.deleteRecursively(); }

    juce::Array<juce::File> damagedFiles() const
    {
        return settingsFileBelow (root).getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, appName + ".settings.damaged-*");
    }
};

/** Whether the window settles near (x, y), where settings put it (a window
    manager's frame may shift it a little; without settings it would be
    centred on the screen). On a busy display the server may report the
    window before it has been moved, so the position is read until it
    settles; `geometry` gets the last report. */
bool settlesNear (const juce::String& window, int x, int y, juce::String& geometry)
{
    return TestSupport::waitUntil (
        [&]
        {
            geometry = outputOf ({"xdotool", "getwindowgeometry", window});
            const auto position = geometry.fromFirstOccurrenceOf ("Position: ", false, false).upToFirstOccurrenceOf (" ", false, false);
            const auto atX = position.upToFirstOccurrenceOf (",", false, false).getIntValue();
            const auto atY = position.fromFirstOccurrenceOf (",", false, false).getIntValue();
            const bool settled = std::abs (atX - x) <= 40 && std::abs (atY - y) <= 40;
            if (! settled)
                juce::Thread::sleep (100);
            return settled;
        },
        10000);
}

bool canRun()
{
    return std::getenv ("DISPLAY") != nullptr && juce::File (RM4812_STANDALONE_APP).existsAsFile()
           && outputOf ({"xdotool", "version"}).isNotEmpty();
}
} // namespace

TEST (StandaloneSettings, DamagedSettingsAreMovedAsideAndTheAppStarts)
{
    if (! canRun())
        GTEST_SKIP() << "needs a display, xdotool and the built standalone app";

    const std::string crafted = "&#1<![CDATA[;" + TestSupport::repeated ("<a>", 100000) + "]]>";
    const std::pair<const char*, std::string> cases[] = {
        {"nested 30,000 deep", settingsWith (TestSupport::repeated ("<VALUE>", 30000) + TestSupport::repeated ("</VALUE>", 30000))},
        {"crafted text inside the root", settingsWith ("<VALUE name=\"x\">" + crafted + "</VALUE>\r\n")},
        {"crafted markup in a value", settingsWith ("<VALUE name=\"audioSetup\" val=\"" + TestSupport::escaped ("<v>" + crafted) + "\"/>\r\n")},
        {"audio setup 60,000 deep", settingsWith ("<VALUE name=\"audioSetup\">" + TestSupport::repeated ("<DEVICESETUP>", 60000) + TestSupport::repeated ("</DEVICESETUP>", 60000) + "</VALUE>\r\n")},
        {"saved state length -1", settingsWith ("<VALUE name=\"filterState\" val=\"-1.AAAA\"/>\r\n")},
        {"saved state length 2^32 - 1", settingsWith ("<VALUE name=\"filterState\" val=\"4294967295.A\"/>\r\n")},
        {"not XML", "\x01\x02 not a settings file"},
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        TemporaryHome home;
        const auto settings = settingsFileBelow (home.root);
        ASSERT_TRUE (settings.replaceWithData (text.data(), text.size()));

        RunningApp app (home.root, home.root.getChildFile ("stderr.txt"));
        ASSERT_TRUE (app.started());
        EXPECT_TRUE (app.window (60).isNotEmpty()) << "no window";
        std::this_thread::sleep_for (std::chrono::seconds (2));
        EXPECT_TRUE (app.isRunning()) << "the app ended";

        const auto damaged = home.damagedFiles();
        ASSERT_EQ (damaged.size(), 1);
        juce::MemoryBlock kept;
        damaged[0].loadFileAsData (kept);
        EXPECT_TRUE (kept == juce::MemoryBlock (text.data(), text.size())) << "the damaged file was not kept as it was";
        EXPECT_TRUE (home.root.getChildFile ("stderr.txt").loadFileAsString().contains (damaged[0].getFileName()));

        EXPECT_TRUE (app.stop()) << "the app did not quit";
    }

    // A named pipe would block the framework's reader forever.
    TemporaryHome home;
    ASSERT_EQ (::mkfifo (settingsFileBelow (home.root).getFullPathName().toRawUTF8(), 0644), 0);
    RunningApp app (home.root, home.root.getChildFile ("stderr.txt"));
    EXPECT_TRUE (app.window (60).isNotEmpty()) << "no window";
    EXPECT_EQ (home.damagedFiles().size(), 1);
    EXPECT_TRUE (app.stop());
}

TEST (StandaloneSettings, SoundSettingsAreKeptAndUsed)
{
    if (! canRun())
        GTEST_SKIP() << "needs a display, xdotool and the built standalone app";

    // The window position shows that the settings were read; a saved state
    // whose patch text is crafted is the plug-in's to refuse, not damage
    // to the settings.
    const auto craftedState = savedPluginState ("<talvorPatch><x>&#1<![CDATA[;" + TestSupport::repeated ("<a>", 100000) + "]]></x></talvorPatch>");
    const std::pair<const char*, juce::String> states[] = {
        {"no saved state", {}},
        {"a crafted saved state", craftedState},
    };

    for (const auto& [name, state] : states)
    {
        SCOPED_TRACE (name);
        TemporaryHome home;
        const auto settings = settingsFileBelow (home.root);
        // A state saved under a name holding markup is no damage.
        juce::String values = "  <VALUE name=\"lastStateFile\" val=\"/home/u/Mix &lt;v2&gt;.xml\"/>\r\n"
                              "  <VALUE name=\"windowX\" val=\"140\"/>\r\n  <VALUE name=\"windowY\" val=\"90\"/>\r\n";
        if (state.isNotEmpty())
            values << "  <VALUE name=\"filterState\" val=\"" << state << "\"/>\r\n";
        const auto text = settingsWith (values.toStdString());
        ASSERT_TRUE (settings.replaceWithData (text.data(), text.size()));

        RunningApp app (home.root, home.root.getChildFile ("stderr.txt"));
        ASSERT_TRUE (app.started());
        const auto window = app.window (60);
        ASSERT_TRUE (window.isNotEmpty()) << "no window";
        std::this_thread::sleep_for (std::chrono::seconds (2));
        EXPECT_TRUE (app.isRunning()) << "the app ended";

        EXPECT_TRUE (home.damagedFiles().isEmpty());
        EXPECT_EQ (settings.loadFileAsString().toStdString(), text) << "the settings file was changed at start";

        juce::String geometry;
        EXPECT_TRUE (settlesNear (window, 140, 90, geometry)) << geometry;

        EXPECT_TRUE (app.stop()) << "the app did not quit";
        EXPECT_TRUE (settings.existsAsFile());
        EXPECT_TRUE (home.damagedFiles().isEmpty());
    }
}

TEST (StandaloneSettings, SettingsWithFarMoreValuesThanTheAppWritesDoNotDelayTheWindow)
{
    if (! canRun())
        GTEST_SKIP() << "needs a display, xdotool and the built standalone app";

    // From 0.5 MB to 3.8 MB: the window's delay grows with the size at most
    // (the fixed start-up time aside), not with its square.
    double previous = 0.0;

    for (const int count : {12500, 25000, 50000, 100000})
    {
        SCOPED_TRACE (count);
        TemporaryHome home;
        std::string values;
        for (int i = 0; i < count; ++i)
            values += "  <VALUE name=\"k" + std::to_string (i) + "\" val=\"v\"/>\r\n";
        const auto text = settingsWith (values);
        ASSERT_TRUE (settingsFileBelow (home.root).replaceWithData (text.data(), text.size()));

        const auto start = std::chrono::steady_clock::now();
        RunningApp app (home.root, home.root.getChildFile ("stderr.txt"));
        ASSERT_TRUE (app.started());
        ASSERT_TRUE (app.window (60).isNotEmpty()) << "no window";
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        EXPECT_LT (seconds, 30.0);
        if (previous > 0.0)
        {
            EXPECT_LT (seconds, 2.0 * previous + 3.0) << "twice the values took " << seconds << " s after " << previous << " s";
        }
        previous = seconds;

        // Far beyond what the app writes: damaged, and moved aside.
        EXPECT_EQ (home.damagedFiles().size(), 1);
        EXPECT_TRUE (app.stop()) << "the app did not quit";
    }
}

TEST (StandaloneSettings, ReadableSettingsThatCannotBeRewrittenAreKept)
{
    if (! canRun())
        GTEST_SKIP() << "needs a display, xdotool and the built standalone app";

    // Edited by hand (other quotes), so the app would write them back in the
    // framework's form; a long value makes the file larger than a full disk
    // takes.
    const std::string text = "<?xml version='1.0'?>\n<PROPERTIES>\n  <VALUE name='windowX' val='140'/>\n  <VALUE name='windowY' val='90'/>\n"
                             "  <VALUE name='lastStateFile' val='/home/u/"
                             + std::string (8000, 'x') + ".xml'/>\n</PROPERTIES>\n";

    struct Case
    {
        const char* what;
        bool readOnlyFile;
        int fileSizeLimitBlocks;
        bool settingsUsed;
    };
    // The write bits of a file count even for root; a full disk leaves no
    // room for a copy either, so that run starts with defaults.
    const Case cases[] = {
        {"a read-only file", true, 0, true},
        {"a full disk", false, 4, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome home;
        const auto settings = settingsFileBelow (home.root);
        ASSERT_TRUE (settings.replaceWithData (text.data(), text.size()));
        if (c.readOnlyFile)
        {
            ASSERT_EQ (::chmod (settings.getFullPathName().toRawUTF8(), 0444), 0);
        }
        const auto temporary = home.root.getChildFile ("tmp");
        ASSERT_TRUE (temporary.createDirectory());

        const auto errors = home.root.getChildFile ("stderr.txt");
        RunningApp app (home.root, errors, temporary, c.fileSizeLimitBlocks);
        ASSERT_TRUE (app.started());
        const auto window = app.window (60);
        ASSERT_TRUE (window.isNotEmpty()) << "no window";

        if (c.settingsUsed)
        {
            juce::String geometry;
            EXPECT_TRUE (settlesNear (window, 140, 90, geometry)) << geometry;
        }

        EXPECT_TRUE (app.stop()) << "the app did not quit";

        // The file as it was, where it was; the reason said; nothing left
        // in the temporary folder.
        juce::MemoryBlock kept;
        settings.loadFileAsData (kept);
        EXPECT_TRUE (kept == juce::MemoryBlock (text.data(), text.size())) << "the settings file was changed";
        EXPECT_TRUE (home.damagedFiles().isEmpty());
        const auto message = errors.loadFileAsString();
        EXPECT_TRUE (message.contains (settings.getFullPathName() + " could not be rewritten (" + (c.readOnlyFile ? "the file is read-only" : "the disk is full") + ") and is kept as it was"))
            << message;
        EXPECT_TRUE (temporary.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).isEmpty())
            << "a temporary folder was left";
    }
}
