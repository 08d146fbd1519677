#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace
{
// A bare virtual display runs no window manager, so the window-manager atoms
// that the framework looks up (without creating them) do not exist there, and
// the first pop-up menu or window it opens sends an X request naming atom 0,
// which ends the program. Creating them first makes such a display behave
// like a desktop. The connection stays open while the tests run: an X server
// forgets its atoms when its last client leaves. Without a display there is
// nothing to do.
Display* createWindowManagerAtoms()
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return nullptr;

    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL"})
        XInternAtom (display, name, False);

    XFlush (display);
    return display;
}
} // namespace

// Every test run gets a fresh temporary HOME, so nothing ever touches the
// user's real Music folder (where the preset folder lives).
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/rm4812-test-home-XXXXXX";
    if (const char* home = ::mkdtemp (pattern))
    {
        ::setenv ("HOME", home, 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_MUSIC_DIR");
    }

    Display* atomKeeper = createWindowManagerAtoms();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int result = RUN_ALL_TESTS();
    juce::File (pattern).deleteRecursively();

    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);

    return result;
}
