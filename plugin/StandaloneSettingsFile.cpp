#include "plugin/StandaloneSettingsFile.h"

#include "plugin/RegularFile.h"
#include "plugin/XmlParseGuard.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The framework's settings file: its root, value elements and their attributes.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// The wrapper's key for the plug-in's saved state, base64-decoded at start.
constexpr const char* pluginStateKey = "filterState";

bool isPlainName (const juce::String& name)
{
    if (name.isEmpty() || ! (juce::CharacterFunctions::isLetter (name[0]) || name[0] == '_' || name[0] == ':'))
        return false;

    for (auto c : name)
        if (c >= 128 || ! (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.'))
            return false;

    return true;
}

// ASCII element and attribute names throughout, as the framework writes
// them and its parser reads them back unchanged.
bool hasPlainNames (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending{&root};

    while (! pending.empty())
    {
        const auto* e = pending.back();
        pending.pop_back();

        if (e->isTextElement())
            continue;

        if (! isPlainName (e->getTagName()))
            return false;

        for (int i = 0; i < e->getNumAttributes(); ++i)
            if (! isPlainName (e->getAttributeName (i)))
                return false;

        for (auto* child : e->getChildIterator())
            pending.push_back (child);
    }

    return true;
}
} // namespace

//==============================================================================
bool StandaloneSettingsFile::isIntactBase64Block (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');

    if (dot <= 0 || dot > 10)
        return false;

    juce::uint64 numBytes = 0;

    for (int i = 0; i < dot; ++i)
    {
        if (! juce::CharacterFunctions::isDigit (text[i]))
            return false;

        numBytes = numBytes * 10 + (juce::uint64) (text[i] - '0');
    }

    static constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto encoded = text.substring (dot + 1);

    if (! encoded.containsOnly (alphabet))
        return false;

    const auto numChars = (juce::uint64) encoded.length();
    return numBytes > 0 && numBytes <= (juce::uint64) std::numeric_limits<int>::max() && numChars == (numBytes * 8 + 5) / 6;
}

std::optional<juce::String> StandaloneSettingsFile::canonicalText (const juce::String& text)
{
    const auto document = XmlParseGuard::parseDocument (text);

    if (document == nullptr || ! document->hasTagName (fileTag) || ! hasPlainNames (*document))
        return {};

    // The values as the framework's reader takes them from its file: each
    // named value element gives its first child as text, or its value
    // attribute; a later one of the same name replaces an earlier one.
    juce::StringPairArray values (false);

    for (auto* e : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isNotEmpty())
            values.set (name,
                        e->getFirstChildElement() != nullptr
                            ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                            : e->getStringAttribute (valueAttribute));
    }

    // Written back as the framework's writer does: a value that is XML as a
    // child element, anything else as the value attribute. The framework's
    // parser is handed every value that holds markup (its writer tries each
    // one), so such a value must be XML the strict reader reads; a value
    // without '<' never gets past that parser's first character.
    juce::XmlElement canonical (fileTag);

    for (int i = 0; i < values.size(); ++i)
    {
        const auto& name = values.getAllKeys()[i];
        const auto& value = values.getAllValues()[i];

        if (name == pluginStateKey && value.isNotEmpty() && ! isIntactBase64Block (value))
            return {};

        auto* e = canonical.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, name);

        if (value.containsChar ('<'))
        {
            auto tree = XmlParseGuard::parseDocument (value);

            if (tree == nullptr || ! hasPlainNames (*tree))
                return {};

            e->addChildElement (tree.release());
        }
        else
        {
            e->setAttribute (valueAttribute, value);
        }
    }

    return canonical.toString();
}

juce::File StandaloneSettingsFile::damagedName (const juce::File& settingsFile)
{
    const auto base = settingsFile.getFileName() + ".damaged-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto name = settingsFile.getSiblingFile (base);

    for (int n = 2; name.exists() || name.isSymbolicLink(); ++n)
        name = settingsFile.getSiblingFile (base + "-" + juce::String (n));

    return name;
}

StandaloneSettingsFile::Result StandaloneSettingsFile::prepare (const juce::File& settingsFile)
{
    if (! settingsFile.exists() && ! settingsFile.isSymbolicLink())
        return {};

    std::vector<char> bytes;
    std::optional<juce::String> canonical;

    if (RegularFile::read (settingsFile, (size_t) XmlParseGuard::maxDocumentBytes, bytes))
        canonical = canonicalText (juce::String::createStringFromData (bytes.data(), (int) bytes.size()));

    if (canonical.has_value())
    {
        const auto* utf8 = canonical->toRawUTF8();
        const auto numBytes = canonical->getNumBytesAsUTF8();

        if (numBytes == bytes.size() && std::memcmp (utf8, bytes.data(), numBytes) == 0)
            return {Outcome::intact, {}};

        juce::TemporaryFile replacement (settingsFile);

        if (replacement.getFile().replaceWithData (utf8, numBytes) && replacement.overwriteTargetFileWithTemporary())
            return {Outcome::rewritten, {}};
    }

    const auto target = damagedName (settingsFile);

    // A rename moves whatever the name holds: a folder, a pipe, a dangling link.
    if (std::rename (settingsFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return {Outcome::movedAside, target};

    return {Outcome::unusable, {}};
}
