#pragma once

#include "plugin/PresetPath.h"
#include "plugin/XmlParseGuard.h"

#include <juce_core/juce_core.h>

#include <memory>

class LumidorRM4812AudioProcessor;

/** The patch XML: one element tree that serves as the host state (bank and
    program layouts) and as the content of a preset file.

    The processor's patch-XML members are thin wrappers around this class, so
    the knowledge of element names, attribute positions and value encodings
    lives here.

    Readers take the tree as it comes from outside (host projects, preset
    files written by any version): they walk children and attributes by
    position, convert leniently, and never index outside the processor's
    arrays. Outside text becomes a tree only through parseStateChunk /
    parseDocument / parseFile: the strict reader (XmlParseGuard), which
    refuses oversized or malformed text, deep nesting and DTDs and repairs
    broken UTF-8. The framework's parser never sees outside text. */
class PatchXml
{
public:
    using Processor = LumidorRM4812AudioProcessor;

    // Element and attribute names of the format.
    static constexpr const char* rootTag = "talvorPatch";
    static constexpr const char* deviceNameTag = "DeviceName";
    static constexpr const char* propertiesTag = "Properties";
    static constexpr const char* presetTag = "Preset";
    static constexpr const char* channelTag = "Channel";
    static constexpr const char* valueTag = "Value";
    static constexpr const char* formatVersion = "1.0";
    static constexpr const char* presetVersion = "1.0";

    /** The reverse-domain identifier that preset files carry and that the
        preset-file reader insists on. */
    static const char* productId() noexcept;

    /** readPreset results. */
    enum Result
    {
        notAPreset = 0,
        presetLoaded = 1,
        otherProduct = 2,
        newerPresetLoaded = 4,
        bankLayout = 5
    };

    //==============================================================================
    static std::unique_ptr<juce::XmlElement> writeBank (Processor& processor);
    static std::unique_ptr<juce::XmlElement> writeProgram (Processor& processor);
    static std::unique_ptr<juce::XmlElement> writePresetFile (Processor& processor);

    static int readBank (Processor& processor, const juce::XmlElement* root);
    /** Whether readBank would read anything from the tree: a host state of
        this plug-in (its root and a "Properties" element) rather than
        another document. readBank changes nothing when this is false. */
    static bool isBank (const juce::XmlElement* root);
    static bool readProgram (Processor& processor, const juce::XmlElement* root);
    static int readPresetFile (Processor& processor, const juce::XmlElement* root);

    /** Sends a run of Value elements (first and its following siblings) to
        the live parameters, notifying the host. */
    static void applyValues (Processor& processor, const juce::XmlElement* first);

    /** Stores a run of Value elements into one program's A/B channel without
        any notification. Out-of-range program or channel: nothing happens. */
    static void storeValues (Processor& processor, const juce::XmlElement* first, int program, int channel);

    /** True when a preset-file tree holds a value that differs from the
        current program's active channel. */
    static bool differsFromCurrent (Processor& processor, const juce::XmlElement* root);

    //==============================================================================
    /** The text of a Value element for host parameter index (0..5). */
    static juce::String encodeValue (int index, float value);

    /** Reads a Value element: the parameter it names (by its first attribute)
        and the value its text gives. False, leaving the outputs alone, when
        the name is none of the six or the number is not a finite float. */
    static bool decodeValue (const juce::XmlElement& valueElement, int& index, float& value);

    /** A preset path read from host state or a preset file, reduced to a name
        that resolves inside presetFolder (the rules: PresetPath::sanitise). */
    static juce::String sanitisePresetPath (const juce::String& stored, const juce::File& presetFolder)
    {
        return PresetPath::sanitise (stored, presetFolder);
    }

    //==============================================================================
    // Host state and preset files are read only by the strict reader; what
    // it refuses is described in XmlParseGuard.h.

    static constexpr int maxDocumentBytes = XmlParseGuard::maxDocumentBytes;

    /** Unwraps a host-state chunk written by juce::AudioProcessor::copyXmlToBinary
        and parses it; nothing for anything else. */
    static std::unique_ptr<juce::XmlElement> parseStateChunk (const void* data, int sizeInBytes)
    {
        return XmlParseGuard::parseStateChunk (data, sizeInBytes);
    }

    /** Parses document text; nothing when it is not XML or is refused. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text)
    {
        return XmlParseGuard::parseDocument (text);
    }

    /** Parses a preset file (UTF-8, or UTF-16 with a byte-order mark);
        nothing when it is missing, not a regular file, too large, not XML
        or refused. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
    {
        return XmlParseGuard::parseFile (file);
    }

private:
    PatchXml() = delete;
};
