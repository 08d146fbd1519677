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
    RunningApp (const juce::File& home, const juce::File& errorLog)
    {
        std::vector<std::string> variables;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0 && std::strncmp (*e, "XDG_CONFIG_HOME=", 16) != 0)
                variables.emplace_back (*e);
        variables.push_back ("HOME=" + home.getFullPathName().toStdString());

        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back (v.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, errorLog.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        std::string path = RM4812_STANDALONE_APP;
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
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
        {"crafted text in a value", settingsWith ("<VALUE name=\"audioSetup\" val=\"" + TestSupport::escaped (crafted) + "\"/>\r\n")},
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
        juce::String values = "  <VALUE name=\"windowX\" val=\"140\"/>\r\n  <VALUE name=\"windowY\" val=\"90\"/>\r\n";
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

        // Where the settings put it (a window manager's frame may shift it a
        // little); without them it would be centred on the screen. On a busy
        // display the server may report the window before it has been moved,
        // so the position is read until it settles.
        juce::String geometry;
        int x = 0, y = 0;
        TestSupport::waitUntil (
            [&]
            {
                geometry = outputOf ({"xdotool", "getwindowgeometry", window});
                const auto position = geometry.fromFirstOccurrenceOf ("Position: ", false, false).upToFirstOccurrenceOf (" ", false, false);
                x = position.upToFirstOccurrenceOf (",", false, false).getIntValue();
                y = position.fromFirstOccurrenceOf (",", false, false).getIntValue();
                const bool settled = std::abs (x - 140) <= 40 && std::abs (y - 90) <= 40;
                if (! settled)
                    juce::Thread::sleep (100);
                return settled;
            },
            10000);
        EXPECT_NEAR (x, 140, 40) << geometry;
        EXPECT_NEAR (y, 90, 40) << geometry;

        EXPECT_TRUE (app.stop()) << "the app did not quit";
        EXPECT_TRUE (settings.existsAsFile());
        EXPECT_TRUE (home.damagedFiles().isEmpty());
    }
}
