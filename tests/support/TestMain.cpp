#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "VirtualDisplayAtoms.h"

#include <cstdlib>

// The main of both test programs. Every run gets a fresh temporary HOME with
// no XDG folders pointing elsewhere, so nothing touches the user's own files:
// the preset folder lives below the Music folder, and the LV2 host scans
// ~/.lv2.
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
