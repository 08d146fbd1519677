#include "plugin/XmlParseGuard.h"

#include "plugin/RegularFile.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Length of the well-formed UTF-8 sequence at s (at most n bytes), or 0.
size_t utf8SequenceLength (const unsigned char* s, size_t n) noexcept
{
    const unsigned char c = s[0];
    const size_t length = c < 0x80 ? 1 : (c >= 0xc2 && c <= 0xdf) ? 2
                                     : (c >= 0xe0 && c <= 0xef)   ? 3
                                     : (c >= 0xf0 && c <= 0xf4)   ? 4
                                                                  : 0;

    if (length == 0 || length > n)
        return 0;

    for (size_t k = 1; k < length; ++k)
        if ((s[k] & 0xc0) != 0x80)
            return 0;

    // No overlong forms, surrogates or code points above U+10FFFF.
    if ((c == 0xe0 && s[1] < 0xa0) || (c == 0xed && s[1] >= 0xa0) || (c == 0xf0 && s[1] < 0x90) || (c == 0xf4 && s[1] >= 0x90))
        return 0;

    return length;
}

// The framework's string and parser step over a multi-byte sequence by its
// lead byte alone, so a broken sequence can carry them past the terminator.
// Every byte that starts no well-formed sequence becomes U+FFFD.
std::string repairedUtf8 (const char* utf8, size_t numBytes)
{
    std::string out;
    out.reserve (numBytes);
    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8);

    for (size_t i = 0; i < numBytes;)
    {
        if (const auto length = utf8SequenceLength (bytes + i, numBytes - i))
        {
            out.append (utf8 + i, length);
            i += length;
        }
        else
        {
            out += "\xef\xbf\xbd";
            ++i;
        }
    }

    return out;
}

// Same checks for every source of text before the framework's parser sees it.
std::unique_ptr<juce::XmlElement> parseCheckedUtf8 (const char* utf8, size_t numBytes)
{
    if (! XmlParseGuard::isSafeToParse (utf8, numBytes))
        return {};

    const auto text = repairedUtf8 (utf8, numBytes);
    return juce::parseXML (juce::String::fromUTF8 (text.c_str(), -1));
}

// A strict reader of the plain XML a patch is written in. It accepts only
// documents the framework's parser reads without error; on others that
// parser may recurse without bound, step past the end of its text, or loop
// forever (a processing instruction followed by text inside an element, met
// after an earlier error it forgives). Nothing is built here: the framework
// parses what passes.
class StrictXmlCheck
{
public:
    StrictXmlCheck (const char* text, size_t length)
        : s (text)
        , n (length)
    {
    }

    bool isWellFormed()
    {
        if (startsWith ("\xef\xbb\xbf"))
            i += 3;

        skipMisc();

        if (! openElement())
            return false;

        while (! open.empty())
            if (! contentItem())
                return false;

        skipMisc();
        return ok && i == n;
    }

private:
    const char* s;
    size_t n;
    size_t i = 0;
    bool ok = true;
    std::vector<std::pair<size_t, size_t>> open; // name start and length of each open element

    bool startsWith (const char* token) const noexcept
    {
        const auto length = std::strlen (token);
        return i + length <= n && std::memcmp (s + i, token, length) == 0;
    }

    bool skipPast (const char* token) noexcept
    {
        const auto length = std::strlen (token);

        for (; i + length <= n; ++i)
        {
            if (std::memcmp (s + i, token, length) == 0)
            {
                i += length;
                return true;
            }
        }

        i = n;
        return ok = false;
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    }

    void skipSpace() noexcept
    {
        while (i < n && isSpace (s[i]))
            ++i;
    }

    // Length of the name at i, 0 when there is none. Names start with a
    // letter, '_' or ':', as XML requires.
    size_t name() const noexcept
    {
        if (i >= n || ! (isNameChar (s[i]) && ! (s[i] >= '0' && s[i] <= '9') && s[i] != '-' && s[i] != '.'))
            return 0;

        size_t end = i;

        while (end < n && isNameChar (s[end]))
            ++end;

        return end - i;
    }

    // White space, comments and processing instructions, outside the root.
    void skipMisc() noexcept
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
                skipPast ("-->");
            else if (startsWith ("<?"))
                skipPast ("?>");
            else
                return;
        }
    }

    // "<name attributes>" or "<name attributes/>" at i.
    bool openElement()
    {
        if (i >= n || s[i] != '<')
            return false;

        ++i;
        const auto nameStart = i;
        const auto nameLength = name();

        if (nameLength == 0)
            return false;

        i += nameLength;

        for (;;)
        {
            skipSpace();

            if (startsWith ("/>"))
            {
                i += 2;
                return true;
            }

            if (startsWith (">"))
            {
                ++i;

                if ((int) open.size() >= XmlParseGuard::maxElementDepth)
                    return false;

                open.emplace_back (nameStart, nameLength);
                return true;
            }

            const auto attributeLength = name();

            if (attributeLength == 0)
                return false;

            i += attributeLength;
            skipSpace();

            if (! startsWith ("="))
                return false;

            ++i;
            skipSpace();

            if (i >= n || (s[i] != '"' && s[i] != '\''))
                return false;

            const char quote = s[i++];

            while (i < n && s[i] != quote && s[i] != '<')
                ++i;

            if (i >= n || s[i] != quote)
                return false;

            ++i;
        }
    }

    // One piece of the innermost open element's content, or its closing tag.
    bool contentItem()
    {
        if (i >= n)
            return false;

        if (s[i] != '<')
        {
            while (i < n && s[i] != '<')
                ++i;

            return true;
        }

        if (startsWith ("<!--"))
            return skipPast ("-->");

        if (startsWith ("<![CDATA["))
            return skipPast ("]]>");

        if (startsWith ("</"))
        {
            i += 2;
            const auto [nameStart, nameLength] = open.back();

            if (name() != nameLength || std::memcmp (s + i, s + nameStart, nameLength) != 0)
                return false;

            i += nameLength;
            skipSpace();

            if (! startsWith (">"))
                return false;

            ++i;
            open.pop_back();
            return true;
        }

        return openElement();
    }
};
} // namespace

//==============================================================================
bool XmlParseGuard::isSafeToParse (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > (size_t) maxDocumentBytes)
        return false;

    return StrictXmlCheck (utf8, numBytes).isWellFormed();
}

std::unique_ptr<juce::XmlElement> XmlParseGuard::parseStateChunk (const void* data, int sizeInBytes)
{
    // The framework's chunk: a magic number, the text length, the UTF-8 text
    // (and a terminator). Unwrapped here as juce::AudioProcessor::getXmlFromBinary
    // does, so that the text can be checked before the parser sees it.
    constexpr juce::uint32 xmlChunkMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlChunkMagic)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return {};

    const auto numBytes = (size_t) juce::jmin (sizeInBytes - 8, storedLength);
    const auto* text = static_cast<const char*> (data) + 8;

    // The text ends at its terminator, as the framework reads it.
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, numBytes));
    return parseCheckedUtf8 (text, terminator != nullptr ? (size_t) (terminator - text) : numBytes);
}

std::unique_ptr<juce::XmlElement> XmlParseGuard::parseDocument (const juce::String& text)
{
    return parseCheckedUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> XmlParseGuard::parseFile (const juce::File& file)
{
    std::vector<char> bytes;

    if (! RegularFile::read (file, (size_t) maxDocumentBytes, bytes))
        return {};

    // The framework's text decoding: UTF-8 (with or without its byte-order
    // mark) or UTF-16 with a byte-order mark.
    return parseDocument (juce::String::createStringFromData (bytes.data(), (int) bytes.size()));
}
