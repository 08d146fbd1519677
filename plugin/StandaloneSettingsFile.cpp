#include "plugin/StandaloneSettingsFile.h"

#include "plugin/RegularFile.h"
#include "plugin/SafeFileWriter.h"
#include "plugin/XmlParseGuard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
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

// The framework's settings writer tries its XML parser on every value and
// keeps what parses as a child element; that parser gets past the first
// character other than its own white space only when it is '<'.
bool frameworkParsesAsXml (const juce::String& value)
{
    auto p = value.getCharPointer();
    p.incrementToEndOfWhitespace();
    return *p == '<';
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
    // attribute; a later one of the same name replaces an earlier one in its
    // place. The framework's reader finds that place by a search through all
    // values for each one, so it is handed no more than the app could have
    // written; here an index keeps the check itself linear.
    std::vector<std::pair<juce::String, juce::String>> values;
    std::unordered_map<juce::String, size_t> indexOf;
    int numValueElements = 0;

    for (auto* e : document->getChildWithTagNameIterator (valueTag))
    {
        if (++numValueElements > maxValues)
            return {};

        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        auto value = e->getFirstChildElement() != nullptr
                         ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                         : e->getStringAttribute (valueAttribute);

        if (const auto [it, isNew] = indexOf.try_emplace (name, values.size()); isNew)
            values.emplace_back (name, std::move (value));
        else
            values[it->second].second = std::move (value);
    }

    // Written back as the framework's writer does: a value that is XML as a
    // child element, anything else as the value attribute. Its parser is
    // handed every value that starts with markup, so such a value must be
    // XML the strict reader reads; any other value (a file name holding
    // '<', say) never gets past that parser's first character.
    juce::XmlElement canonical (fileTag);

    for (const auto& [name, value] : values)
    {
        if (name == pluginStateKey && value.isNotEmpty() && ! isIntactBase64Block (value))
            return {};

        auto* e = canonical.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, name);

        if (frameworkParsesAsXml (value))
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

    // The written form escapes what the file may hold plainly, and can be
    // several times as long: it must still be read at the next start. The
    // framework's reader also takes time growing with the square of the
    // number of escaped characters in a value (each one it reads goes to the
    // end of the text read so far), so their number is bounded as well.
    auto written = canonical.toString();
    const auto* utf8 = written.toRawUTF8();
    const auto numBytes = written.getNumBytesAsUTF8();

    if (numBytes > (size_t) XmlParseGuard::maxDocumentBytes || std::count (utf8, utf8 + numBytes, '&') > maxEscapedCharacters)
        return {};

    return written;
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
    const auto resultOf = [] (Outcome outcome, juce::File movedTo = {})
    {
        Result r;
        r.outcome = outcome;
        r.movedTo = std::move (movedTo);
        return r;
    };

    if (! settingsFile.exists() && ! settingsFile.isSymbolicLink())
        return resultOf (Outcome::absent);

    std::vector<char> bytes;
    std::optional<juce::String> canonical;

    if (RegularFile::read (settingsFile, (size_t) XmlParseGuard::maxDocumentBytes, bytes))
        canonical = canonicalText (juce::String::createStringFromData (bytes.data(), (int) bytes.size()));

    if (canonical.has_value())
    {
        const auto* utf8 = canonical->toRawUTF8();
        const auto numBytes = canonical->getNumBytesAsUTF8();

        if (numBytes == bytes.size() && std::memcmp (utf8, bytes.data(), numBytes) == 0)
            return resultOf (Outcome::intact);

        // Readable settings are never moved aside only because they cannot
        // be written back (a full disk, a read-only file or folder): the
        // file stays, and the caller gets the settings in their safe form.
        const auto written = SafeFileWriter::write (settingsFile, utf8, numBytes);

        if (written == SafeFileWriter::Outcome::written)
            return resultOf (Outcome::rewritten);

        auto result = resultOf (Outcome::unwritable);
        result.canonical = std::move (*canonical);
        result.writeFailure = written;
        return result;
    }

    const auto target = damagedName (settingsFile);

    // A rename moves whatever the name holds: a folder, a pipe, a dangling link.
    if (std::rename (settingsFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return resultOf (Outcome::movedAside, target);

    return resultOf (Outcome::unusable);
}
