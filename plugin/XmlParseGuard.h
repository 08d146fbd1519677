#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The only way outside text reaches the framework's XML parser.

    Host state and preset files can hold anything. On some malformed text
    the framework's parser recurses without bound, steps past the end of
    its text or loops forever, and its string and parser step over a
    multi-byte sequence by its lead byte alone. So text is checked first
    (isSafeToParse), broken UTF-8 is repaired, and only then is it parsed. */
class XmlParseGuard
{
public:
    /** Longest document text accepted (bytes of UTF-8). A full bank is a few
        kilobytes; the margin leaves room for long preset paths. */
    static constexpr int maxDocumentBytes = 4 * 1024 * 1024;

    /** Deepest element nesting accepted; the patch format nests five deep. */
    static constexpr int maxElementDepth = 32;

    /** Unwraps a host-state chunk written by juce::AudioProcessor::copyXmlToBinary
        and parses it; nothing for anything else. */
    static std::unique_ptr<juce::XmlElement> parseStateChunk (const void* data, int sizeInBytes);

    /** Parses document text; nothing when it is not XML or is refused. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text);

    /** Parses a file (UTF-8, or UTF-16 with a byte-order mark); nothing
        when it is missing, not a regular file, too large, not XML or
        refused. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The check made before parsing: the text is no longer than
        maxDocumentBytes and is one plain, well-formed XML document: an
        optional declaration, comments and processing instructions around one
        root element; ASCII names that start with a letter, '_' or ':';
        elements with quoted attributes (no '<' inside), text,
        comments and CDATA inside, each closed by its own name; no DTD, no
        processing instruction inside the root, nesting no deeper than
        maxElementDepth. */
    static bool isSafeToParse (const char* utf8, size_t numBytes);

private:
    XmlParseGuard() = delete;
};
