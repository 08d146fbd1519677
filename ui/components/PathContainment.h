#pragma once

#include <juce_core/juce_core.h>

/** Answers whether a path really lies inside a folder.

    Paths that decide where preset files are read or written can come from
    host projects, hand-edited preset files or typed names. A plain text
    comparison lets "..", a folder whose name merely starts with the preset
    folder's name, or a symbolic link lead elsewhere, so both sides are first
    brought to their absolute, link-free form. */
class PathContainment
{
public:
    /** The absolute form of a file with "." and ".." applied the way the
        operating system applies them and every symbolic link along the
        existing part of the path resolved; the part that does not exist yet
        is appended as written. An empty file when the path cannot be
        resolved (a link loop, say). */
    static juce::File resolve (const juce::File& file);

    /** True when file lies below folder, or is folder itself when
        allowFolderItself is set, after both are resolved. */
    static bool isInside (const juce::File& file, const juce::File& folder, bool allowFolderItself = false);

private:
    PathContainment() = delete;
};
