#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace juce
{
// The framework's one-message pump on Linux. Its public wrappers exist only
// with modal loops, which the plug-in's build forbids; triggered clicks,
// pop-up callbacks and timers all arrive as messages.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** What both test programs share: driving the message loop from a test (the
    test runs on the message thread), finding components by name, and a
    scratch folder below the run's temporary HOME, the state chunk the
    framework wraps around a patch's text, and the text helpers of tests that
    craft such text. */
namespace TestSupport
{
/** Long enough for anything a test waits for on a loaded machine or in a
    sanitizer build; reached only when the awaited thing never comes. */
constexpr int defaultTimeoutMs = 5000;

/** Delivers what is queued now, and what those messages queue in turn
    (bounded, should something keep posting). Timers that are not yet due
    are not waited for. */
inline void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Delivers messages until `isDone()` holds or the timeout has passed, and
    says whether it holds. */
template <typename Predicate>
bool waitUntil (Predicate&& isDone, int timeoutMs = defaultTimeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! isDone())
    {
        if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) timeoutMs)
            return isDone();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Delivers messages for the given time. Only for showing that something
    does NOT happen within a time (a timer that must not reach freed
    objects); a test that waits for something uses waitUntil. */
inline void pumpMessagesFor (int milliseconds)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() - start < (juce::uint32) milliseconds)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** A descendant of root with that name and type, or nullptr. Direct children
    are searched first, so a dialog's own "OK" wins over one in a dialog it
    holds. */
template <typename ComponentType = juce::Component>
ComponentType* findChild (juce::Component& root, const juce::String& name)
{
    for (auto* c : root.getChildren())
        if (c->getName() == name)
            if (auto* typed = dynamic_cast<ComponentType*> (c))
                return typed;

    for (auto* c : root.getChildren())
        if (auto* found = findChild<ComponentType> (*c, name))
            return found;

    return nullptr;
}

/** As findChild, but a missing child fails the test. */
template <typename ComponentType>
ComponentType& child (juce::Component& root, const juce::String& name)
{
    if (auto* found = findChild<ComponentType> (root, name))
        return *found;

    throw std::runtime_error ("no child " + name.toStdString());
}

/** The first direct child of that type, or nullptr. */
template <typename ComponentType>
ComponentType* childOfType (juce::Component& parent)
{
    for (auto* c : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (c))
            return typed;

    return nullptr;
}

/** The chunk juce::AudioProcessor::copyXmlToBinary writes, around any text:
    the magic number, the text's size, the text and a closing NUL. */
inline juce::MemoryBlock chunkFromText (const std::string& text)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return chunk;
}

/** `s`, `times` times over. */
inline std::string repeated (const std::string& s, int times)
{
    std::string out;
    out.reserve (s.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

/** Text as an XML attribute value holds it. */
inline std::string escaped (const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;"
                                : c == '"'   ? "&quot;"
                                             : std::string (1, c);
    return out;
}

/** A root holding `count` distinct empty elements whose five-letter names
    start with `lead` and run in descending order: the order in which a
    sorted pool of names shifts the most per new name. */
inline std::string distinctElementNames (int count, char lead)
{
    std::string out = "<r>";
    out.reserve ((size_t) count * 8 + 8);
    for (int n = count - 1; n >= 0; --n)
    {
        char name[5] = {lead};
        for (int k = 4, rest = n; k >= 1; --k, rest /= 26)
            name[k] = (char) ('a' + rest % 26);
        out += "<" + std::string (name, 5) + "/>";
    }
    return out + "</r>";
}

/** Seconds `work` takes, by the steady clock. */
template <typename Work>
double secondsFor (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** A fresh, empty folder below HOME that is removed again at the end. */
struct ScratchFolder
{
    ScratchFolder()
        : root (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                    .getChildFile ("scratch")
                    .getNonexistentChildFile ("folder", {}, false))
    {
        root.createDirectory();
    }

    ~ScratchFolder()
    {
        // Folders a test locked must be opened again before they can go.
        for (const auto& f : root.findChildFiles (juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::no))
            f.setReadOnly (false);

        root.setReadOnly (false);
        root.deleteRecursively (false);
    }

    /** Creates the file (and its folders) with the given content. */
    juce::File add (const juce::String& relativePath, const juce::String& content = "x") const
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    /** A symbolic link at relativePath that points to target. */
    juce::File link (const juce::String& relativePath, const juce::File& target) const
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        target.createSymbolicLink (file, true);
        return file;
    }

    juce::File folder (const juce::String& relativePath) const
    {
        const auto dir = root.getChildFile (relativePath);
        dir.createDirectory();
        return dir;
    }

    /** The example tree of the menu tests: r1, r2 in the root, a1, a2 in A. */
    void addExampleTree() const
    {
        add ("r1.trmp");
        add ("r2.trmp");
        add ("A/a1.trmp");
        add ("A/a2.trmp");
    }

    juce::String path() const { return root.getFullPathName(); }

    juce::File root;
};
} // namespace TestSupport
