#include "plugin/PatchXml.h"

#include "plugin/LumidorRM4812AudioProcessor.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int numPrograms = LumidorRM4812AudioProcessor::numPrograms;
constexpr int numChannels = ProgramSlot::numChannels;
constexpr int numValues = ProgramSlot::numValues;

// The property names double as the host parameter names.
int indexOfProperty (const juce::String& name) noexcept
{
    for (int i = 0; i < numValues; ++i)
        if (name == LumidorRM4812AudioProcessor::parameterNames[i])
            return i;

    return -1;
}

bool isBooleanIndex (int index) noexcept
{
    return index == HostParameter::onBypass || index == HostParameter::linkOn;
}

// Walking skips text nodes: positions count elements only, so stray text
// between elements cannot shift a program or channel number.
const juce::XmlElement* nextElement (const juce::XmlElement* e) noexcept
{
    while (e != nullptr && e->isTextElement())
        e = e->getNextElement();

    return e;
}

const juce::XmlElement* firstChildElement (const juce::XmlElement& parent) noexcept
{
    return nextElement (parent.getFirstChildElement());
}

const juce::XmlElement* nextSiblingElement (const juce::XmlElement& e) noexcept
{
    return nextElement (e.getNextElement());
}

// Tags are compared exactly: the framework's hasTagName ignores case.
bool hasTag (const juce::XmlElement& e, const char* tag)
{
    return e.getTagName() == tag;
}

int attributeAsInt (const juce::XmlElement& e, int position)
{
    return e.getAttributeValue (position).getIntValue();
}

// activeChannel holds only A (0) or B (1); any other number means A.
int toChannel (int stored) noexcept
{
    return stored == 1 ? 1 : 0;
}

juce::String readPath (const juce::XmlElement& channelElement)
{
    return PatchXml::sanitisePresetPath (channelElement.getAttributeValue (1),
                                         LumidorRM4812AudioProcessor::getUserPresetFolder());
}

juce::XmlElement& createPatchRoot (LumidorRM4812AudioProcessor& processor,
                                   std::unique_ptr<juce::XmlElement>& root)
{
    root = std::make_unique<juce::XmlElement> (PatchXml::rootTag);
    root->setAttribute ("version", PatchXml::formatVersion);
    root->createNewChildElement (PatchXml::deviceNameTag)->addTextElement (processor.getName());

    auto* properties = root->createNewChildElement (PatchXml::propertiesTag);
    properties->setAttribute ("deviceProductID", PatchXml::productId());
    properties->setAttribute ("deviceVersion", JucePlugin_VersionString);
    properties->setAttribute ("presetVersion", PatchXml::presetVersion);
    return *properties;
}

void addValues (juce::XmlElement& parent, const std::atomic<float> (&values)[numValues])
{
    for (int i = 0; i < numValues; ++i)
    {
        auto* value = parent.createNewChildElement (PatchXml::valueTag);
        value->setAttribute ("property", LumidorRM4812AudioProcessor::parameterNames[i]);
        value->setAttribute ("type", isBooleanIndex (i) ? "boolean" : "number");
        value->addTextElement (PatchXml::encodeValue (i, values[i].load()));
    }
}

void addChannels (LumidorRM4812AudioProcessor& processor, juce::XmlElement& parent, int program)
{
    for (int k = 0; k < numChannels; ++k)
    {
        auto* channel = parent.createNewChildElement (PatchXml::channelTag);
        channel->setAttribute ("channel", k);
        channel->setAttribute ("presetPath", processor.getPresetPath (program, k));
        addValues (*channel, processor.programs[program].values[k]);
    }
}

int currentProgramIndex (LumidorRM4812AudioProcessor& processor) noexcept
{
    const int program = processor.currentProgram.load();
    return (unsigned int) program < (unsigned int) numPrograms ? program : 0;
}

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
    if (!PatchXml::isSafeToParse (utf8, numBytes))
        return {};

    const auto text = repairedUtf8 (utf8, numBytes);
    return juce::parseXML (juce::String::fromUTF8 (text.c_str(), -1));
}
} // namespace

//==============================================================================
const char* PatchXml::productId() noexcept
{
    return RM4812_PRODUCT_ID;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PatchXml::writeBank (Processor& processor)
{
    std::unique_ptr<juce::XmlElement> root;
    auto& properties = createPatchRoot (processor, root);
    properties.setAttribute ("activePreset", processor.getCurrentProgram());

    for (int p = 0; p < numPrograms; ++p)
    {
        auto* preset = properties.createNewChildElement (presetTag);
        preset->setAttribute ("preset", p);
        preset->setAttribute ("activeChannel", processor.programs[p].activeChannel.load());
        addChannels (processor, *preset, p);
    }

    return root;
}

std::unique_ptr<juce::XmlElement> PatchXml::writeProgram (Processor& processor)
{
    const int program = currentProgramIndex (processor);
    std::unique_ptr<juce::XmlElement> root;
    auto& properties = createPatchRoot (processor, root);
    properties.setAttribute ("activeChannel", processor.programs[program].activeChannel.load());
    addChannels (processor, properties, program);
    return root;
}

std::unique_ptr<juce::XmlElement> PatchXml::writePresetFile (Processor& processor)
{
    const int program = currentProgramIndex (processor);
    std::unique_ptr<juce::XmlElement> root;
    auto& properties = createPatchRoot (processor, root);
    const auto& slot = processor.programs[program];
    addValues (properties, slot.values[toChannel (slot.activeChannel.load())]);
    return root;
}

//==============================================================================
int PatchXml::readBank (Processor& processor, const juce::XmlElement* root)
{
    if (root == nullptr)
        return notAPreset;

    if (!hasTag (*root, rootTag) || firstChildElement (*root) == nullptr)
        return bankLayout;

    // The selection survives elements after "Properties", so an element a
    // later version appends cannot drop the stored program and channel.
    int activeProgram = 0;
    int activeChannel = 0;

    for (auto* e = firstChildElement (*root); e != nullptr; e = nextSiblingElement (*e))
    {
        if (hasTag (*e, propertiesTag))
        {
            const int storedActive = attributeAsInt (*e, 3);
            int p = 0;

            for (auto* preset = firstChildElement (*e); preset != nullptr && p < numPrograms;
                 preset = nextSiblingElement (*preset), ++p)
            {
                const int channel = toChannel (attributeAsInt (*preset, 1));
                processor.programs[p].activeChannel.store (channel);
                int k = 0;

                for (auto* ch = firstChildElement (*preset); ch != nullptr && k < numChannels;
                     ch = nextSiblingElement (*ch), ++k)
                {
                    processor.setPresetPath (p, k, readPath (*ch));
                    storeValues (processor, firstChildElement (*ch), p, k);

                    if (storedActive == p && k == channel)
                    {
                        activeProgram = p;
                        activeChannel = k;
                    }
                }
            }
        }

        // Runs for every child: with the usual layout first for "DeviceName"
        // (program 0 before anything is read), then with the stored selection.
        processor.selectProgram (activeProgram, activeChannel);
    }

    return bankLayout;
}

bool PatchXml::readProgram (Processor& processor, const juce::XmlElement* root)
{
    if (root == nullptr || !hasTag (*root, rootTag))
        return false;

    const int program = currentProgramIndex (processor);

    for (auto* e = firstChildElement (*root); e != nullptr; e = nextSiblingElement (*e))
    {
        if (hasTag (*e, propertiesTag))
        {
            processor.programs[program].activeChannel.store (toChannel (attributeAsInt (*e, 3)));
            int k = 0;

            for (auto* ch = firstChildElement (*e); ch != nullptr && k < numChannels;
                 ch = nextSiblingElement (*ch), ++k)
            {
                processor.setPresetPath (program, k, readPath (*ch));
                storeValues (processor, firstChildElement (*ch), program, k);
            }
        }

        processor.setCurrentProgram (program);
    }

    return true;
}

int PatchXml::readPresetFile (Processor& processor, const juce::XmlElement* root)
{
    if (root == nullptr || !hasTag (*root, rootTag))
        return notAPreset;

    const juce::XmlElement* properties = firstChildElement (*root);

    while (properties != nullptr && !hasTag (*properties, propertiesTag))
        properties = nextSiblingElement (*properties);

    if (properties == nullptr)
        return notAPreset;

    if (properties->getAttributeValue (0) != productId())
        return otherProduct;

    applyValues (processor, firstChildElement (*properties));
    return properties->getAttributeValue (2).getDoubleValue() > 1.0 ? newerPresetLoaded : presetLoaded;
}

void PatchXml::applyValues (Processor& processor, const juce::XmlElement* first)
{
    for (auto* v = nextElement (first); v != nullptr; v = nextSiblingElement (*v))
    {
        int index = 0;
        float value = 0.0f;

        if (decodeValue (*v, index, value))
            processor.setParameterNotifyingHost (index, value);
    }
}

void PatchXml::storeValues (Processor& processor, const juce::XmlElement* first, int program, int channel)
{
    if ((unsigned int) program >= (unsigned int) numPrograms || (unsigned int) channel >= (unsigned int) numChannels)
        return;

    for (auto* v = nextElement (first); v != nullptr; v = nextSiblingElement (*v))
    {
        int index = 0;
        float value = 0.0f;

        // A switch keeps only the value it acts as, as when a host sets it.
        if (decodeValue (*v, index, value))
        {
            auto& stored = processor.programs[program].values[channel][index];
            stored.store (Processor::switchValue (index, value, stored.load()));
        }
    }
}

bool PatchXml::differsFromCurrent (Processor& processor, const juce::XmlElement* root)
{
    if (root == nullptr || !hasTag (*root, rootTag))
        return false;

    for (auto* e = firstChildElement (*root); e != nullptr; e = nextSiblingElement (*e))
    {
        if (!hasTag (*e, propertiesTag))
            continue;

        for (auto* v = firstChildElement (*e); v != nullptr; v = nextSiblingElement (*v))
        {
            int index = 0;
            float fileValue = 0.0f;

            // A value the reader would skip cannot make a difference either.
            if (!decodeValue (*v, index, fileValue))
                continue;

            float current = processor.getParameter (index);

            if (isBooleanIndex (index) && current > 0.0f)
                current = 1.0f;

            if (std::abs (current - fileValue) >= 1.0e-5f)
                return true;
        }
    }

    return false;
}

//==============================================================================
juce::String PatchXml::encodeValue (int index, float value)
{
    if (isBooleanIndex (index))
        return value > 0.0f ? "true" : "false";

    if (index == HostParameter::compressorType)
    {
        // The model index, 0..2; NaN and negative values select the first model.
        const float model = std::ceil (2.0f * value);
        return juce::String (model > 0.0f ? (model < 2.0f ? (int) model : 2) : 0);
    }

    if (!std::isfinite (value))
        value = (unsigned int) index < (unsigned int) numValues ? LumidorRM4812AudioProcessor::parameterDefaults[index] : 0.0f;

    return juce::String ((double) value, 5);
}

bool PatchXml::decodeValue (const juce::XmlElement& valueElement, int& index, float& value)
{
    const int found = indexOfProperty (valueElement.getAttributeValue (0));

    if (found < 0)
        return false;

    const auto text = valueElement.getAllSubText();

    if (isBooleanIndex (found))
    {
        index = found;
        value = text.trim() == "true" ? 1.0f : 0.0f;
        return true;
    }

    double number = text.getDoubleValue();

    if (found == HostParameter::compressorType)
        number *= 0.5;

    // Out-of-range doubles would become infinities as floats.
    if (!std::isfinite (number) || std::abs (number) > (double) FLT_MAX)
        return false;

    index = found;
    value = (float) number;
    return true;
}

//==============================================================================
juce::String PatchXml::sanitisePresetPath (const juce::String& stored, const juce::File& presetFolder)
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

//==============================================================================
namespace
{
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

        if (!openElement())
            return false;

        while (!open.empty())
            if (!contentItem())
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
        if (i >= n || !(isNameChar (s[i]) && !(s[i] >= '0' && s[i] <= '9') && s[i] != '-' && s[i] != '.'))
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

                if ((int) open.size() >= PatchXml::maxElementDepth)
                    return false;

                open.emplace_back (nameStart, nameLength);
                return true;
            }

            const auto attributeLength = name();

            if (attributeLength == 0)
                return false;

            i += attributeLength;
            skipSpace();

            if (!startsWith ("="))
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

            if (!startsWith (">"))
                return false;

            ++i;
            open.pop_back();
            return true;
        }

        return openElement();
    }
};
} // namespace

bool PatchXml::isSafeToParse (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > (size_t) maxDocumentBytes)
        return false;

    return StrictXmlCheck (utf8, numBytes).isWellFormed();
}

std::unique_ptr<juce::XmlElement> PatchXml::parseStateChunk (const void* data, int sizeInBytes)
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

std::unique_ptr<juce::XmlElement> PatchXml::parseDocument (const juce::String& text)
{
    return parseCheckedUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> PatchXml::parseFile (const juce::File& file)
{
    // Opened first, then checked: a path checked and then opened could be
    // swapped in between for a named pipe or a device, whose reading blocks
    // the caller or never ends. The open itself must not block either (a
    // pipe without a writer), hence O_NONBLOCK; a regular file reads as usual.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return {};

    struct FileCloser
    {
        int fd;
        ~FileCloser() { ::close (fd); }
    } closer{fd};

    struct stat info;

    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode) || info.st_size < 0
        || info.st_size > (off_t) maxDocumentBytes)
        return {};

    // Read to the end (the file may have grown since fstat), refusing more
    // than the limit.
    std::vector<char> bytes ((size_t) info.st_size + 1);
    size_t numRead = 0;

    for (;;)
    {
        if (numRead == bytes.size())
        {
            if (bytes.size() > (size_t) maxDocumentBytes)
                return {};

            bytes.resize (juce::jmin (bytes.size() * 2, (size_t) maxDocumentBytes + 1));
        }

        const auto n = ::read (fd, bytes.data() + numRead, bytes.size() - numRead);

        if (n == 0)
            break;

        if (n < 0)
        {
            if (errno == EINTR)
                continue;

            return {};
        }

        numRead += (size_t) n;
    }

    if (numRead > (size_t) maxDocumentBytes)
        return {};

    // The framework's text decoding: UTF-8 (with or without its byte-order
    // mark) or UTF-16 with a byte-order mark.
    return parseDocument (juce::String::createStringFromData (bytes.data(), (int) numRead));
}
