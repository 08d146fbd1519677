#include "ExternalLauncher.h"

namespace
{
ExternalLauncher* installedStandIn = nullptr;
} // namespace

void ExternalLauncher::openDocument (const juce::File& document)
{
    // The desktop opener gets the path as one argument, with no shell between:
    // the framework's own document launch runs the command through a shell
    // and would execute the file itself if it carried an execute bit.
    juce::ChildProcess opener;
    opener.start (juce::StringArray{"xdg-open", document.getFullPathName()}, 0);
}

void ExternalLauncher::openWebPage (const juce::URL& address)
{
    address.launchInDefaultBrowser();
}

ExternalLauncher& ExternalLauncher::current()
{
    static ExternalLauncher systemLauncher;
    return installedStandIn != nullptr ? *installedStandIn : systemLauncher;
}

void ExternalLauncher::replace (ExternalLauncher* standIn) noexcept
{
    installedStandIn = standIn;
}
