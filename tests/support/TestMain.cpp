#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "OwnDisplay.h"
#include "VirtualDisplayAtoms.h"

#include <cstdlib>
#include <cstring>
#include <memory>

// The main of both test programs. Every run gets a fresh temporary HOME with
// no XDG folders pointing elsewhere, so nothing touches the user's own files:
// the preset folder lives below the Music folder, and the LV2 host scans
// ~/.lv2.
//
// Every run also gets a virtual display of its own, whatever DISPLAY says:
// the window tests click, drag and type, and must never do so on a
// developer's desktop. Without one (Xvfb not installed) nothing can reach
// a display, and the tests that drive the pointer or keys are skipped.
int main (int argc, char** argv)
{
    bool listingOnly = false;

    for (int i = 1; i < argc; ++i)
        listingOnly = listingOnly || std::strcmp (argv[i], "--gtest_list_tests") == 0;

    // Listing the tests (as CTest does to find them) opens no window.
    std::unique_ptr<OwnDisplay> display;

    if (listingOnly)
        ::unsetenv ("DISPLAY");
    else
        display = std::make_unique<OwnDisplay>();

    char pattern[] = "/tmp/rm4812-test-home-XXXXXX";
    if (const char* home = ::mkdtemp (pattern))
    {
        ::setenv ("HOME", home, 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_MUSIC_DIR");
    }

    Display* atomKeeper = createWindowManagerAtoms();
    ::testing::InitGoogleTest (&argc, argv);

    if (display != nullptr && display->getName().empty())
    {
        std::fprintf (stderr, "No virtual display (Xvfb) could be started: the tests that drive the pointer or keys are skipped.\n");
        auto filter = ::testing::GTEST_FLAG (filter);
        filter += filter.find ('-') == std::string::npos ? "-OnScreen*" : ":OnScreen*";
        ::testing::GTEST_FLAG (filter) = filter;
    }

    int result = 0;
    {
        // The framework lets go of the display before the display stops.
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
    juce::File (pattern).deleteRecursively();

    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);

    display.reset();
    return result;
}
