#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "../VirtualDisplayAtoms.h"

#include <cstdlib>

// The host tests run with a temporary HOME: the LV2 host scans ~/.lv2 and the
// plug-in's preset folder lives below ~/Music, and neither may be the user's.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/rm4812-host-home-XXXXXX";
    if (const char* home = ::mkdtemp (pattern))
    {
        ::setenv ("HOME", home, 1);
        ::unsetenv ("XDG_CONFIG_HOME");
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
