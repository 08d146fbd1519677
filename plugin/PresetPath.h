#pragma once

#include <juce_core/juce_core.h>

/** Preset paths read from host state or preset files, where anybody may
    have written them, made safe to resolve against the preset folder. */
class PresetPath
{
public:
    /** A stored preset path reduced to a name that resolves inside presetFolder:
        - '\' counts as a separator like '/'; empty and "." components are dropped;
        - an absolute path ('/', '~', '\' or a drive letter "X:" in front) that
          lies inside presetFolder becomes relative to it;
        - any other absolute path, and a relative one with a ".." component,
          or one that contains the folder's own full path text, is reduced to
          its last component (the file name);
        - what remains is joined with '/'; if it is empty or its file name is
          "..", it becomes the default "Init.trmp"; if it starts with '~'
          (which the framework's child-file lookup takes as the home folder),
          "./" is put in front. */
    static juce::String sanitise (const juce::String& stored, const juce::File& presetFolder);

private:
    PresetPath() = delete;
};
