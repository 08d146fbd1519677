/*
 * Brings paths to their absolute, link-free form and compares them. resolve walks the path one
 * component at a time, keeping a prefix that is canonical for as long as every component so far
 * exists. Each existing component is passed through realpath. Once one is missing, the rest is
 * appended as text and ".." only cuts the last component. For example, "/a/missing/../b" drops
 * "missing", finds "/a" again, and resolves "/a/b" once more. isInside resolves both sides before
 * comparing, so a failure on either side gives false.
 */
#include "PathContainment.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
/** realpath() of an existing path; empty when it fails. */
juce::String realPathOf (const juce::String& path)
{
    char buffer[PATH_MAX];

    if (::realpath (path.toRawUTF8(), buffer) == nullptr)
        return {};

    return juce::String::fromUTF8 (buffer);
}

// lstat does not follow a final link, so a dangling link counts as existing; realpath then fails
// on it and the whole resolve fails.
bool existsWithoutFollowing (const juce::String& path)
{
    struct stat info;
    return ::lstat (path.toRawUTF8(), &info) == 0;
}
} // namespace

juce::File PathContainment::resolve (const juce::File& file)
{
    const auto full = file.getFullPathName();

    // A relative path gives the empty file, which isInside takes as failure.
    if (! full.startsWithChar ('/'))
        return {};

    juce::StringArray parts;
    parts.addTokens (full, "/", {});

    juce::String prefix; // resolved so far; "" stands for the root
    bool existing = true;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
        {
            // The prefix is link-free while it exists, so its parent is the
            // real parent; past a missing component ".." is plain text work.
            prefix = prefix.upToLastOccurrenceOf ("/", false, false);
            existing = prefix.isEmpty() || existsWithoutFollowing (prefix);
            continue;
        }

        prefix += "/" + part;

        if (existing)
        {
            if (existsWithoutFollowing (prefix))
            {
                prefix = realPathOf (prefix);

                if (prefix.isEmpty())
                    return {};

                // realpath of the root gives "/", and the next append would then make "//", so the
                // root goes back to the empty prefix.
                if (prefix == "/")
                    prefix.clear();
            }
            else
            {
                existing = false;
            }
        }
    }

    return juce::File (prefix.isEmpty() ? juce::String ("/") : prefix);
}

bool PathContainment::isInside (const juce::File& file, const juce::File& folder, bool allowFolderItself)
{
    const auto resolvedFile = resolve (file);
    const auto resolvedFolder = resolve (folder);

    if (resolvedFile == juce::File() || resolvedFolder == juce::File())
        return false;

    if (resolvedFile == resolvedFolder)
        return allowFolderItself;

    return resolvedFile.isAChildOf (resolvedFolder);
}
