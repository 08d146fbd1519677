#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The one test for "this path names a regular file", and a reader built on it.

    A path that comes from a preset folder or a fixed install location can
    name a folder, a named pipe or a device as well as a document: reading
    such a thing can block the caller or never end, and handing it to the
    desktop's opener makes no sense. */
class RegularFile
{
public:
    /** True when the path names a regular file (symbolic links followed). */
    static bool exists (const juce::File& file);

    /** Reads the whole of a regular file of at most maxBytes into `content`.
        False, with `content` unspecified, when the file is missing, not a
        regular file, longer than maxBytes or cannot be read. Never blocks,
        not even when the path is swapped for a named pipe or a device while
        it is being read. */
    static bool read (const juce::File& file, size_t maxBytes, std::vector<char>& content);

private:
    RegularFile() = delete;
};
