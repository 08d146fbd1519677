#pragma once

#include <juce_core/juce_core.h>

/** Preset paths read from host state or preset files, where anybody may
    have written them, made safe to resolve against the preset folder. */
class PresetPath
{
public:
    /** The path every unusable one becomes. */
    static constexpr const char* defaultPath = "Init.trmp";

    /** Longest path kept, in characters. Far beyond what a file system takes,
        and small enough that every program's paths, however the state's
        writer escapes them, fit in a state that the reader accepts. */
    static constexpr int maxLength = 4096;

    /** A path as the processor keeps it: one longer than maxLength becomes
        defaultPath, and one that starts with '~' (which the framework's
        child-file lookup takes as a home folder) gets "./" in front, so that
        it resolves below the preset folder and reads back as itself. */
    static juce::String kept (const juce::String& path);

    /** A path relative to the preset folder made safe to resolve with the
        framework's child-file lookup: "./" in front of a leading '~'. */
    static juce::String belowFolder (const juce::String& relativePath);

    /** A stored preset path reduced to a name that resolves inside presetFolder:
        - '\' counts as a separator like '/'; empty and "." components are dropped;
        - an absolute path ('/', '~', '\' or a drive letter "X:" in front) that
          lies inside presetFolder becomes relative to it;
        - any other absolute path, and a relative one with a ".." component,
          or one that contains the folder's own full path text, is reduced to
          its last component (the file name);
        - what remains is joined with '/'; if it is empty or its file name is
          "..", it becomes the default "Init.trmp"; then it is kept as by
          kept(), so that sanitising it again changes nothing;
        - a stored path longer than maxLength becomes the default. */
    static juce::String sanitise (const juce::String& stored, const juce::File& presetFolder);

private:
    PresetPath() = delete;
};
