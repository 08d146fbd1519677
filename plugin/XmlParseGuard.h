#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The only way outside text becomes an XML tree.

    Host state, preset files and the standalone app's settings can hold
    anything, and the framework's own parser does not survive hostile text
    (it recurses once per nesting level, and some malformed references make
    it loop forever or read past its text). Checking text first and then
    handing it to that parser is not enough either: the check and the parser
    read references differently, so text the check passed could still take
    the parser somewhere the check never looked.

    So outside text is read here, by one reader that enforces every limit
    itself: a streaming parser made for hostile input (no recursion on the
    input) builds the juce::XmlElement tree, and the framework's parser never
    sees outside text. It refuses:
    - text longer than maxDocumentBytes,
    - anything that is not one well-formed XML document,
    - a document type declaration (so no entities but the five predefined
      ones, no external anything),
    - processing instructions inside the root element,
    - nesting deeper than maxElementDepth,
    - more than maxAttributesPerElement attributes on one element, or more
      than maxDistinctAttributeNames different attribute names or
      maxDistinctElementNames different element names in one document (every
      name is interned in the framework's process-wide pool, and each new
      name takes time that grows with the pool, so unbounded names would
      take time that grows with the square of the text).

    The tree is the one the framework's parser builds from the documents the
    product writes: text made of white space only between elements is
    dropped, the text of an element (comments inside it skipped) is one text
    element, each CDATA section its own. What the framework's parser used to
    accept of the product's own output is kept: broken UTF-8 is repaired
    (each byte that starts no well-formed sequence becomes U+FFFD), and
    character references to control characters and to U+FFFE/U+FFFF, which
    the writer emits for such characters in names and paths, read as those
    characters (and a literal U+FDD0..U+FDEF, which carries them through
    the strict parser, reads as itself). References to lone surrogates and
    to numbers beyond U+10FFFF, which older versions wrote for file names
    that decoded to them, read as U+FFFD. */
class XmlParseGuard
{
public:
    /** Longest document text accepted (bytes of UTF-8). A full bank is a few
        kilobytes; the margin leaves room for long preset paths. */
    static constexpr int maxDocumentBytes = 4 * 1024 * 1024;

    /** Deepest element nesting accepted; the patch format nests five deep.
        An element closed in its own tag ("<a/>") may sit one level below. */
    static constexpr int maxElementDepth = 32;

    /** Most attributes on one element; the patch format writes four. */
    static constexpr int maxAttributesPerElement = 64;

    /** Most different attribute names in one document. */
    static constexpr int maxDistinctAttributeNames = 1024;

    /** Most different element names in one document; the patch format uses
        six. */
    static constexpr int maxDistinctElementNames = 1024;

    /** Unwraps a host-state chunk written by juce::AudioProcessor::copyXmlToBinary
        and parses it; nothing for anything else. */
    static std::unique_ptr<juce::XmlElement> parseStateChunk (const void* data, int sizeInBytes);

    /** Parses document text; nothing when it is not XML or is refused. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text);

    /** Parses a file (UTF-8, broken sequences repaired as by parseUtf8, or
        UTF-16 with a byte-order mark); nothing when it is missing, not a
        regular file, too large, not XML or refused. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** Parses document bytes (UTF-8, broken sequences repaired); nothing
        when they are not XML or are refused. */
    static std::unique_ptr<juce::XmlElement> parseUtf8 (const char* utf8, size_t numBytes);

private:
    XmlParseGuard() = delete;
};
