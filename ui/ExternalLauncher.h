#pragma once

#include <juce_core/juce_core.h>

/** Hands a document or a web address to the desktop's own programs.

    The window opens two things outside the plug-in: the user manual and the
    maker's web site. Both go through this one seam so that tests can put a
    recorder in place and never start a viewer or a browser. */
class ExternalLauncher
{
public:
    virtual ~ExternalLauncher() = default;

    /** Opens a document with the desktop's default application. */
    virtual void openDocument (const juce::File& document);

    /** Opens a web address in the default browser. */
    virtual void openWebPage (const juce::URL& address);

    /** The launcher in use: the system's unless a stand-in was installed. */
    static ExternalLauncher& current();

    /** Installs a stand-in (not owned); nullptr restores the system's.
        Message thread only. */
    static void replace (ExternalLauncher* standIn) noexcept;
};
