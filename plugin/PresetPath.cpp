/*
 * Reduces a preset path to a name relative to the preset folder, or to defaultPath when nothing
 * usable is left. sanitise keeps only the last component when the path climbs with "..", or when
 * it is absolute and lies outside the folder. It keeps the part below the folder when an absolute
 * path lies inside it, and the relative path itself otherwise. Every result passes through kept,
 * which applies the length limit and the leading '~' guard.
 */
#include "plugin/PresetPath.h"

juce::String PresetPath::kept (const juce::String& path)
{
    if (path.length() > maxLength)
        return defaultPath;

    return belowFolder (path);
}

juce::String PresetPath::belowFolder (const juce::String& relativePath)
{
    // A leading '~' would make the framework's child-file lookup start from
    // a home folder; "./" keeps the name below the preset folder.
    return relativePath.startsWithChar ('~') ? "./" + relativePath : relativePath;
}

juce::String PresetPath::sanitise (const juce::String& stored, const juce::File& presetFolder)
{
    if (stored.length() > maxLength)
        return defaultPath;

    const auto normalised = stored.replaceCharacter ('\\', '/');

    juce::StringArray parts;
    parts.addTokens (normalised, "/", "");
    parts.removeEmptyStrings (false);
    parts.removeString (".");

    if (parts.isEmpty())
        return defaultPath;

    const auto fileNameOnly = [&]
    {
        const auto& name = parts[parts.size() - 1];
        return name == ".." ? juce::String (defaultPath) : kept (name);
    };

    const bool hasDriveLetter = normalised.length() >= 2 && normalised[1] == ':' && juce::CharacterFunctions::isLetter (normalised[0]);
    const bool isAbsolute = normalised.startsWithChar ('/') || normalised.startsWithChar ('~') || hasDriveLetter;

    // Any ".." anywhere drops the folders: "a/../b.xml" keeps "b.xml", while "x/.." ends in ".."
    // and gives defaultPath.
    if (parts.contains (".."))
        return fileNameOnly();

    if (isAbsolute)
    {
        // Rebuilt from the cleaned components, so "//" and "/./" cannot
        // confuse the containment test.
        const auto cleaned = (normalised.startsWithChar ('/') ? "/" : "") + parts.joinIntoString ("/");
        // When the platform does not treat the cleaned path as absolute, the File is empty, fails
        // the test, and only the file name is kept.
        const juce::File file (juce::File::isAbsolutePath (cleaned) ? cleaned : juce::String());

        if (file != juce::File() && file.isAChildOf (presetFolder))
            return kept (file.getRelativePathFrom (presetFolder).replaceCharacter ('\\', '/'));

        return fileNameOnly();
    }

    const auto relative = parts.joinIntoString ("/");

    if (relative.contains (presetFolder.getFullPathName()))
        return fileNameOnly();

    return kept (relative);
}
