#include "plugin/PresetPath.h"

juce::String PresetPath::sanitise (const juce::String& stored, const juce::File& presetFolder)
{
    const juce::String defaultPath ("Init.trmp");
    const auto normalised = stored.replaceCharacter ('\\', '/');

    juce::StringArray parts;
    parts.addTokens (normalised, "/", "");
    parts.removeEmptyStrings (false);
    parts.removeString (".");

    if (parts.isEmpty())
        return defaultPath;

    // A leading '~' would make the framework's child-file lookup start from
    // the home folder; "./" keeps the name below the preset folder.
    const auto keptInside = [] (const juce::String& path)
    {
        return path.startsWithChar ('~') ? "./" + path : path;
    };

    const auto fileNameOnly = [&]
    {
        const auto& name = parts[parts.size() - 1];
        return name == ".." ? defaultPath : keptInside (name);
    };

    const bool hasDriveLetter = normalised.length() >= 2 && normalised[1] == ':' && juce::CharacterFunctions::isLetter (normalised[0]);
    const bool isAbsolute = normalised.startsWithChar ('/') || normalised.startsWithChar ('~') || hasDriveLetter;

    if (parts.contains (".."))
        return fileNameOnly();

    if (isAbsolute)
    {
        // Rebuilt from the cleaned components, so "//" and "/./" cannot
        // confuse the containment test.
        const auto cleaned = (normalised.startsWithChar ('/') ? "/" : "") + parts.joinIntoString ("/");
        const juce::File file (juce::File::isAbsolutePath (cleaned) ? cleaned : juce::String());

        if (file != juce::File() && file.isAChildOf (presetFolder))
            return keptInside (file.getRelativePathFrom (presetFolder).replaceCharacter ('\\', '/'));

        return fileNameOnly();
    }

    const auto relative = parts.joinIntoString ("/");

    if (relative.contains (presetFolder.getFullPathName()))
        return fileNameOnly();

    return relative;
}
