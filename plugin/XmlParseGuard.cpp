#include "plugin/XmlParseGuard.h"

#include "plugin/RegularFile.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <unordered_set>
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

// The framework's writer emits control characters (in a preset path, say) as
// character references such as "&#1;", and U+FFFE/U+FFFF likewise; its parser
// read them back. XML forbids those characters, so the strict reader refuses
// them. They are carried through it as the noncharacters U+FDD0..U+FDEF
// (reserved for exactly this kind of internal use) and turned back after it:
// U+FDD0 + c stands for control character c, two unused slots for U+FFFE and
// U+FFFF. So that the carrying can be undone exactly, a noncharacter of that
// range in the text itself (raw or as a reference) is carried as the marker
// stand-in (the unused slot of line feed) followed by itself.
constexpr juce::juce_wchar firstStandIn = 0xfdd0;
constexpr int numStandIns = 32;
constexpr int standInForFFFE = 0;
constexpr int standInForFFFF = 9;
constexpr int literalMarker = 10;

constexpr bool isStandIn (juce::juce_wchar c) noexcept
{
    return c >= firstStandIn && c < firstStandIn + (juce::juce_wchar) numStandIns;
}

// Older saves hold references to lone surrogates and to numbers beyond the
// last code point (the framework's writer emitted whatever a file name
// decoded to); XML forbids them, and they read as U+FFFD.
constexpr bool isReplacedOnReading (juce::juce_wchar c) noexcept
{
    return (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff;
}

// The character that stand-in k carries, 0 when k carries none (the slots
// of NUL, line feed and carriage return, which need no carrying; the first
// of them marks a literal stand-in).
constexpr juce::juce_wchar carriedCharacter (int k) noexcept
{
    return k == standInForFFFE ? 0xfffe : k == standInForFFFF ? 0xffff
                                      : (k == 10 || k == 13)  ? 0
                                                              : (juce::juce_wchar) k;
}

// The stand-in index for a character XML forbids but the framework's parser
// read, -1 for any other character.
int standInIndex (juce::juce_wchar c) noexcept
{
    if (c == 0xfffe)
        return standInForFFFE;

    if (c == 0xffff)
        return standInForFFFF;

    return (c >= 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') ? (int) c : -1;
}

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char bytes[8] = {};
    const auto numBytes = juce::CharPointer_UTF8 (bytes).getBytesRequiredFor (c);
    juce::CharPointer_UTF8 (bytes).write (c);
    out.append (bytes, numBytes);
}

// Broken UTF-8 becomes U+FFFD byte by byte, as the framework's string made
// of it before; characters XML forbids become their stand-ins.
std::string repairedUtf8 (const char* utf8, size_t numBytes)
{
    std::string out;
    out.reserve (numBytes);
    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8);

    for (size_t i = 0; i < numBytes;)
    {
        const auto length = utf8SequenceLength (bytes + i, numBytes - i);

        if (length == 0)
        {
            out += "\xef\xbf\xbd";
            ++i;
            continue;
        }

        const auto c = *juce::CharPointer_UTF8 (utf8 + i);
        const auto k = standInIndex (c);

        if (k >= 0)
        {
            appendUtf8 (out, firstStandIn + (juce::juce_wchar) k);
        }
        else if (isStandIn (c))
        {
            appendUtf8 (out, firstStandIn + (juce::juce_wchar) literalMarker);
            out.append (utf8 + i, length);
        }
        else
        {
            out.append (utf8 + i, length);
        }

        i += length;
    }

    return out;
}

// Rewrites what the framework's parser read but XML does not allow, without
// changing the document's structure: references to characters XML forbids
// become references to their stand-ins, and raw tabs and line breaks inside
// attribute values become references (an XML reader turns them into spaces;
// the framework's parser kept them). Comments, CDATA sections and processing
// instructions are copied as they are. Whatever this gets wrong on hostile
// text, the strict reader still checks the result.
class ForbiddenCharacterCarrier
{
public:
    explicit ForbiddenCharacterCarrier (const std::string& text)
        : s (text)
    {
    }

    std::string rewritten()
    {
        out.reserve (s.size() + s.size() / 16);

        while (i < s.size())
        {
            switch (state)
            {
                case State::content:
                    if (copyIf ("<!--"))
                        state = State::comment;
                    else if (copyIf ("<![CDATA["))
                        state = State::cdata;
                    else if (copyIf ("<?"))
                        state = State::instruction;
                    else if (copyIf ("<"))
                        state = State::tag;
                    else if (! carriedReference())
                        out += s[i++];
                    break;

                case State::tag:
                    if (s[i] == '"' || s[i] == '\'')
                    {
                        quote = s[i];
                        state = State::attributeValue;
                    }
                    else if (s[i] == '>')
                    {
                        state = State::content;
                    }
                    out += s[i++];
                    break;

                case State::attributeValue:
                    if (s[i] == quote)
                    {
                        state = State::tag;
                        out += s[i++];
                    }
                    else if (s[i] == '\t' || s[i] == '\n' || s[i] == '\r')
                    {
                        out += "&#" + std::to_string ((int) s[i++]) + ";";
                    }
                    else if (! carriedReference())
                    {
                        out += s[i++];
                    }
                    break;

                case State::comment:
                    copyUntilAfter ("-->");
                    break;

                case State::cdata:
                    copyUntilAfter ("]]>");
                    break;

                case State::instruction:
                    copyUntilAfter ("?>");
                    break;
            }
        }

        return std::move (out);
    }

private:
    enum class State
    {
        content,
        tag,
        attributeValue,
        comment,
        cdata,
        instruction
    };

    const std::string& s;
    std::string out;
    size_t i = 0;
    State state = State::content;
    char quote = '"';

    bool startsWith (const char* token) const noexcept { return s.compare (i, std::strlen (token), token) == 0; }

    bool copyIf (const char* token)
    {
        if (! startsWith (token))
            return false;

        out += token;
        i += std::strlen (token);
        return true;
    }

    void copyUntilAfter (const char* token)
    {
        const auto end = s.find (token, i);
        const auto next = end == std::string::npos ? s.size() : end + std::strlen (token);
        out.append (s, i, next - i);
        i = next;
        state = State::content;
    }

    // A well-formed reference at i to a character XML forbids: its stand-in
    // is written and true returned. Anything else is left alone.
    bool carriedReference()
    {
        if (! startsWith ("&#"))
            return false;

        const bool hex = i + 2 < s.size() && s[i + 2] == 'x';
        size_t k = i + (hex ? 3 : 2);
        juce::int64 value = 0;
        int digits = 0;

        for (; k < s.size() && digits < 16; ++k, ++digits)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) s[k])
                                   : (s[k] >= '0' && s[k] <= '9' ? s[k] - '0' : -1);

            if (digit < 0)
                break;

            // Saturates: anything beyond the last code point reads alike.
            value = std::min<juce::int64> (value * (hex ? 16 : 10) + digit, 0x7fffffff);
        }

        if (digits == 0 || k >= s.size() || s[k] != ';')
            return false;

        const auto c = (juce::juce_wchar) value;
        const auto index = standInIndex (c);

        if (index >= 0)
            out += reference (firstStandIn + (juce::juce_wchar) index);
        else if (isStandIn (c))
            out += reference (firstStandIn + (juce::juce_wchar) literalMarker) + reference (c);
        else if (isReplacedOnReading (c))
            out += reference (0xfffd);
        else
            return false;

        i = k + 1;
        return true;
    }

    static std::string reference (juce::juce_wchar c)
    {
        return "&#x" + juce::String::toHexString ((int) c).toStdString() + ";";
    }
};

// Text as the tree holds it: stand-ins turned back into what they carry.
juce::String restoredText (const char* utf8, size_t numBytes)
{
    // U+FDD0..U+FDEF: EF B7 90..AF.
    if (std::memchr (utf8, 0xef, numBytes) == nullptr)
        return juce::String::fromUTF8 (utf8, (int) numBytes);

    std::string out;
    out.reserve (numBytes);

    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto b = [&] (size_t k)
        { return (unsigned char) utf8[i + k]; };

        const auto standInAt = [&] (size_t k)
        { return i + k + 2 < numBytes && b (k) == 0xef && b (k + 1) == 0xb7 && b (k + 2) >= 0x90 && b (k + 2) <= 0xaf; };

        if (standInAt (0))
        {
            if (b (2) - 0x90 == literalMarker && standInAt (3))
            {
                out.append (utf8 + i + 3, 3);
                i += 5;
                continue;
            }

            if (const auto carried = carriedCharacter (b (2) - 0x90))
            {
                appendUtf8 (out, carried);
                i += 2;
                continue;
            }
        }

        out += utf8[i];
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

juce::String restoredText (const std::string& utf8) { return restoredText (utf8.data(), utf8.size()); }

// Builds the tree from the streaming parser's events. Nothing here recurses:
// each open element is one entry of `open`, and its children are attached
// when it closes.
class TreeBuilder
{
public:
    explicit TreeBuilder (const std::string& documentText)
        : text (documentText)
        , parser (XML_ParserCreate ("UTF-8"))
    {
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    std::unique_ptr<juce::XmlElement> parse()
    {
        if (parser == nullptr || text.size() > (size_t) std::numeric_limits<int>::max())
            return {};

        XML_SetUserData (parser, this);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characters);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler (parser, instruction);
        XML_SetStartDoctypeDeclHandler (parser, doctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetExternalEntityRefHandler (parser, externalEntity);

        const auto status = XML_Parse (parser, text.data(), (int) text.size(), XML_TRUE);

        if (status != XML_STATUS_OK || refused || ! open.empty())
            return {};

        return std::move (root);
    }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    const std::string& text;
    XML_Parser parser;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> open;
    std::unordered_set<std::string> elementNames;
    std::unordered_set<std::string> attributeNames;
    std::string pendingText;
    bool refused = false;

    static TreeBuilder& from (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    // True when the start tag being reported closes itself ("<a/>").
    bool tagClosesItself() const
    {
        const auto start = XML_GetCurrentByteIndex (parser);
        const auto length = XML_GetCurrentByteCount (parser);
        return start >= 0 && length >= 2 && (size_t) (start + length) <= text.size()
               && text[(size_t) (start + length - 2)] == '/';
    }

    // Text between two tags, comments inside it skipped, is one text element;
    // white space alone is dropped.
    void flushText()
    {
        if (pendingText.empty())
            return;

        if (! open.empty())
        {
            auto content = restoredText (pendingText);

            if (content.containsNonWhitespaceChars())
                open.back().children.emplace_back (juce::XmlElement::createTextElement (content));
        }

        pendingText.clear();
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = from (userData);

        if (self.refused)
            return;

        self.flushText();

        const int limit = XmlParseGuard::maxElementDepth + (self.tagClosesItself() ? 1 : 0);

        if ((int) self.open.size() + 1 > limit)
            return self.refuse();

        // Counted before the element is made: making it interns its name.
        self.elementNames.emplace (name);

        if ((int) self.elementNames.size() > XmlParseGuard::maxDistinctElementNames)
            return self.refuse();

        int numAttributes = 0;

        for (auto* a = attributes; *a != nullptr; a += 2)
        {
            if (++numAttributes > XmlParseGuard::maxAttributesPerElement)
                return self.refuse();

            self.attributeNames.emplace (a[0]);

            if ((int) self.attributeNames.size() > XmlParseGuard::maxDistinctAttributeNames)
                return self.refuse();
        }

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        for (auto* a = attributes; *a != nullptr; a += 2)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), restoredText (a[1], std::strlen (a[1])));

        self.open.push_back ({std::move (element), {}});
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = from (userData);

        if (self.refused || self.open.empty())
            return;

        self.flushText();

        auto closed = std::move (self.open.back());
        self.open.pop_back();

        // Prepending is constant-time; appending walks the list each time.
        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());

        if (self.open.empty())
            self.root = std::move (closed.element);
        else
            self.open.back().children.push_back (std::move (closed.element));
    }

    static void XMLCALL characters (void* userData, const XML_Char* s, int length)
    {
        auto& self = from (userData);

        if (! self.refused)
            self.pendingText.append (s, (size_t) length);
    }

    // Each CDATA section is a text element of its own, even when empty or
    // white space only.
    static void XMLCALL startCdata (void* userData)
    {
        auto& self = from (userData);

        if (! self.refused)
            self.flushText();
    }

    static void XMLCALL endCdata (void* userData)
    {
        auto& self = from (userData);

        if (self.refused || self.open.empty())
            return;

        self.open.back().children.emplace_back (juce::XmlElement::createTextElement (restoredText (self.pendingText)));
        self.pendingText.clear();
    }

    // Processing instructions are skipped around the root and refused inside it.
    static void XMLCALL instruction (void* userData, const XML_Char*, const XML_Char*)
    {
        auto& self = from (userData);

        if (! self.refused && ! self.open.empty())
            self.refuse();
    }

    static void XMLCALL doctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        from (userData).refuse();
    }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        from (userData).refuse();
    }

    static int XMLCALL externalEntity (XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        return XML_STATUS_ERROR;
    }
};
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> XmlParseGuard::parseUtf8 (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > (size_t) maxDocumentBytes)
        return {};

    const auto text = ForbiddenCharacterCarrier (repairedUtf8 (utf8, numBytes)).rewritten();
    return TreeBuilder (text).parse();
}

std::unique_ptr<juce::XmlElement> XmlParseGuard::parseStateChunk (const void* data, int sizeInBytes)
{
    // The framework's chunk: a magic number, the text length, the UTF-8 text
    // (and a terminator). Unwrapped here as juce::AudioProcessor::getXmlFromBinary
    // does, but the text goes to the strict reader.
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
    return parseUtf8 (text, terminator != nullptr ? (size_t) (terminator - text) : numBytes);
}

std::unique_ptr<juce::XmlElement> XmlParseGuard::parseDocument (const juce::String& text)
{
    return parseUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> XmlParseGuard::parseFile (const juce::File& file)
{
    std::vector<char> bytes;

    if (! RegularFile::read (file, (size_t) maxDocumentBytes, bytes))
        return {};

    const auto startsWith = [&bytes] (std::initializer_list<unsigned char> mark)
    {
        return bytes.size() >= mark.size() && std::equal (mark.begin(), mark.end(), reinterpret_cast<const unsigned char*> (bytes.data()));
    };

    // UTF-16 with a byte-order mark is decoded first; anything else is read
    // as the bytes it is, so broken UTF-8 is repaired as in host state
    // rather than decoded by the framework's lenient string conversion.
    if (startsWith ({0xff, 0xfe}) || startsWith ({0xfe, 0xff}))
        return parseDocument (juce::String::createStringFromData (bytes.data(), (int) bytes.size()));

    const size_t skipped = startsWith ({0xef, 0xbb, 0xbf}) ? 3 : 0;
    return parseUtf8 (bytes.data() + skipped, bytes.size() - skipped);
}
