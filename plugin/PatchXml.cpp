/*
 * Turns the processor's programs into the patch XML and reads them back, in three layouts. The
 * bank layout has one Preset per program, each holding one Channel per A/B channel of Value
 * elements. The program layout puts the current program's Channel elements directly under
 * Properties. The preset-file layout puts the active channel's Value elements under Properties.
 * Every writer starts from createPatchRoot, which fixes the order of the Properties attributes,
 * because the readers find attributes and children by position and not by name. The readers skip
 * text nodes, stop at the processor's program and channel counts, and pass each Value through
 * decodeValue and Processor::keptValue before it is stored or applied.
 */
#include "plugin/PatchXml.h"

#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/PresetPath.h"

#include <cfloat>
#include <cmath>

namespace
{
// These counts bound every writer loop and every reader walk, so a tree with more Preset or
// Channel elements than these never indexes outside the processor's arrays.
constexpr int numPrograms = LumidorRM4812AudioProcessor::numPrograms;
constexpr int numChannels = ProgramSlot::numChannels;
constexpr int numValues = ProgramSlot::numValues;

// The property names double as the host parameter names.
int indexOfProperty (const juce::String& name) noexcept
{
    // Case-sensitive match against each of the six names; a name with different case or from
    // another device gives -1, and decodeValue then skips that Value.
    for (int i = 0; i < numValues; ++i)
        if (name == LumidorRM4812AudioProcessor::parameterNames[i])
            return i;

    return -1;
}

// Only the bypass and link switches are written as true/false; every other value is written as a
// number.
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
    // Attributes are read by position: a missing attribute gives empty text and so 0, e.g. a
    // Preset without activeChannel reads as channel A.
    return e.getAttributeValue (position).getIntValue();
}

// activeChannel holds only A (0) or B (1); any other number means A.
int toChannel (int stored) noexcept
{
    return stored == 1 ? 1 : 0;
}

juce::String readPath (const juce::XmlElement& channelElement)
{
    // Attribute 1 of a Channel is presetPath, where addChannels writes it; it is cut down to a
    // name inside the user preset folder before the processor stores it.
    return PresetPath::sanitise (channelElement.getAttributeValue (1),
                                 LumidorRM4812AudioProcessor::getUserPresetFolder());
}

// Builds the root, whose ownership goes to the caller through root, and returns its Properties for
// the caller to fill. The attributes go in this order so that deviceProductID is at position 0,
// deviceVersion at 1, presetVersion at 2, and the caller's first attribute at 3; the readers look
// for them at exactly those positions.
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

// Writes one Value per host parameter, in index order: attribute 0 is the property name that
// decodeValue matches, attribute 1 the type, and the text comes from encodeValue.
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

// Every program's paths, each character written as a reference of at most
// ten bytes ("&#1114111;"), fit in a state the reader accepts, with room for
// the rest of the bank.
static_assert ((juce::int64) numPrograms * numChannels * PresetPath::maxLength * 10 + 64 * 1024 <= PatchXml::maxDocumentBytes);

// A path as the state holds it: a lone surrogate or a number beyond U+10FFFF
// (what a file name of broken UTF-8 can decode to) has no place in XML, and
// is written as U+FFFD so that the state reads back.
juce::String writablePath (const juce::String& path)
{
    // Lone surrogates (U+D800..U+DFFF) and numbers past U+10FFFF cannot be written as XML
    // characters.
    const auto isWritable = [] (juce::juce_wchar c)
    { return ! ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff); };

    auto t = path.getCharPointer();
    bool allWritable = true;

    // This first pass only checks, and it stops at the first bad character; a path with none is
    // returned as it is, without building a copy.
    for (auto c = t.getAndAdvance(); c != 0 && allWritable; c = t.getAndAdvance())
        allWritable = isWritable (c);

    if (allWritable)
        return path;

    // The second pass copies character by character and replaces each bad one, e.g. 'a', U+D800,
    // 'b' becomes 'a', U+FFFD, 'b'.
    juce::String result;
    result.preallocateBytes (path.getNumBytesAsUTF8() + 16);

    for (auto p = path.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += juce::String::charToString (isWritable (c) ? c : (juce::juce_wchar) 0xfffd);
    }

    return result;
}

void addChannels (LumidorRM4812AudioProcessor& processor, juce::XmlElement& parent, int program)
{
    for (int k = 0; k < numChannels; ++k)
    {
        // Attribute order puts presetPath at position 1, where readPath finds it.
        auto* channel = parent.createNewChildElement (PatchXml::channelTag);
        channel->setAttribute ("channel", k);
        channel->setAttribute ("presetPath", writablePath (processor.getPresetPath (program, k)));
        addValues (*channel, processor.programs[program].values[k]);
    }
}

int currentProgramIndex (LumidorRM4812AudioProcessor& processor) noexcept
{
    const int program = processor.currentProgram.load();
    // The unsigned comparison also catches negative numbers: -1 becomes a huge value and falls
    // back to program 0, as does any index of numPrograms or above.
    return (unsigned int) program < (unsigned int) numPrograms ? program : 0;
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
    // activePreset lands at Properties position 3, where readBank reads it, and each Preset's
    // activeChannel lands at its position 1.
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
    // Only the current program is written: its activeChannel goes to Properties position 3, as
    // readProgram expects, and its Channels sit directly under Properties with no Preset level.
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
    // A preset file holds one set of values: the active channel's, where any stored channel number
    // other than 1 counts as A.
    addValues (properties, slot.values[toChannel (slot.activeChannel.load())]);
    return root;
}

//==============================================================================
bool PatchXml::isBank (const juce::XmlElement* root)
{
    if (root == nullptr || ! hasTag (*root, rootTag))
        return false;

    for (auto* e = firstChildElement (*root); e != nullptr; e = nextSiblingElement (*e))
        if (hasTag (*e, propertiesTag))
            return true;

    return false;
}

int PatchXml::readBank (Processor& processor, const juce::XmlElement* root)
{
    // Any tree that is not null ends in bankLayout, whether or not anything was read; isBank is
    // what tells whether the tree was used.
    if (root == nullptr)
        return notAPreset;

    if (! isBank (root))
        return bankLayout;

    // The selection survives elements after "Properties", so an element a
    // later version appends cannot drop the stored program and channel.
    int activeProgram = 0;
    int activeChannel = 0;

    for (auto* e = firstChildElement (*root); e != nullptr; e = nextSiblingElement (*e))
    {
        if (hasTag (*e, propertiesTag))
        {
            // activePreset, at Properties position 3; a missing or non-numeric value gives program
            // 0.
            const int storedActive = attributeAsInt (*e, 3);
            int p = 0;

            // Presets and channels are taken in document order, not by their preset/channel
            // attributes, and any beyond the counts are ignored; a program with no Preset element
            // keeps what it held.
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

                    // The selection is taken only when the stored program is present and has the
                    // Channel its activeChannel names; e.g. activePreset 2 with activeChannel 1
                    // but only one Channel leaves program 0, channel A.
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
    if (root == nullptr || ! hasTag (*root, rootTag))
        return false;

    // Reads into the current program only (0 when the current number is out of range), whatever
    // program the tree was written from.
    const int program = currentProgramIndex (processor);

    for (auto* e = firstChildElement (*root); e != nullptr; e = nextSiblingElement (*e))
    {
        if (hasTag (*e, propertiesTag))
        {
            // In the program layout, Properties position 3 holds activeChannel.
            processor.programs[program].activeChannel.store (toChannel (attributeAsInt (*e, 3)));
            int k = 0;

            for (auto* ch = firstChildElement (*e); ch != nullptr && k < numChannels;
                 ch = nextSiblingElement (*ch), ++k)
            {
                processor.setPresetPath (program, k, readPath (*ch));
                storeValues (processor, firstChildElement (*ch), program, k);
            }
        }

        // The program is reselected after every child, so what was stored takes effect; this also
        // happens when there is no Properties element, and the result is still true whenever the
        // root tag matches.
        processor.setCurrentProgram (program);
    }

    return true;
}

int PatchXml::readPresetFile (Processor& processor, const juce::XmlElement* root)
{
    if (root == nullptr || ! hasTag (*root, rootTag))
        return notAPreset;

    // Uses the first Properties element, passing over DeviceName or anything else placed before
    // it.
    const juce::XmlElement* properties = firstChildElement (*root);

    while (properties != nullptr && ! hasTag (*properties, propertiesTag))
        properties = nextSiblingElement (*properties);

    if (properties == nullptr)
        return notAPreset;

    // Position 0 is deviceProductID; a file from another product is refused before any value
    // changes.
    if (properties->getAttributeValue (0) != productId())
        return otherProduct;

    applyValues (processor, firstChildElement (*properties));
    // presetVersion sits at position 2: "1.0", or a missing attribute (read as 0), gives
    // presetLoaded; a higher version such as "1.1" gives newerPresetLoaded, and its values have
    // been applied as well.
    return properties->getAttributeValue (2).getDoubleValue() > 1.0 ? newerPresetLoaded : presetLoaded;
}

void PatchXml::applyValues (Processor& processor, const juce::XmlElement* first)
{
    // Unknown properties and numbers that are not finite floats are skipped, so a parameter the
    // file lacks keeps its current value.
    for (auto* v = nextElement (first); v != nullptr; v = nextSiblingElement (*v))
    {
        int index = 0;
        float value = 0.0f;

        // The host hears the value kept, not the one in the file.
        if (decodeValue (*v, index, value))
            processor.setParameterNotifyingHost (index, Processor::keptValue (index, value, processor.getParameter (index)));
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

        // Kept as when a host sets it: a switch as the value it acts as, a
        // continuous value within 0..1.
        if (decodeValue (*v, index, value))
        {
            auto& stored = processor.programs[program].values[channel][index];
            stored.store (Processor::keptValue (index, value, stored.load()));
        }
    }
}

bool PatchXml::differsFromCurrent (Processor& processor, const juce::XmlElement* root)
{
    if (root == nullptr || ! hasTag (*root, rootTag))
        return false;

    for (auto* e = firstChildElement (*root); e != nullptr; e = nextSiblingElement (*e))
    {
        if (! hasTag (*e, propertiesTag))
            continue;

        for (auto* v = firstChildElement (*e); v != nullptr; v = nextSiblingElement (*v))
        {
            int index = 0;
            float fileValue = 0.0f;

            // A value the reader would skip cannot make a difference either.
            if (! decodeValue (*v, index, fileValue))
                continue;

            // A switch can hold any positive value, while decodeValue gives exactly 1 or 0, so a
            // positive switch counts as 1 before the comparison.
            float current = processor.getParameter (index);

            if (isBooleanIndex (index) && current > 0.0f)
                current = 1.0f;

            // The tolerance is larger than the rounding from encodeValue's five decimal places:
            // 0.123456 is written as 0.12346, a difference of 0.000004, and so does not count as a
            // change.
            if (std::abs (current - fileValue) >= 1.0e-5f)
                return true;
        }
    }

    return false;
}

//==============================================================================
juce::String PatchXml::encodeValue (int index, float value)
{
    // NaN is not above 0, so it is written as false.
    if (isBooleanIndex (index))
        return value > 0.0f ? "true" : "false";

    if (index == HostParameter::compressorType)
    {
        // The model index, 0..2; NaN and negative values select the first model.
        const float model = std::ceil (2.0f * value);
        return juce::String (model > 0.0f ? (model < 2.0f ? (int) model : 2) : 0);
    }

    // Infinity or NaN is written as the processor's default for that index; an index outside 0..5
    // falls back to 0.
    if (! std::isfinite (value))
        value = (unsigned int) index < (unsigned int) numValues ? LumidorRM4812AudioProcessor::parameterDefaults[index] : 0.0f;

    return juce::String ((double) value, 5);
}

bool PatchXml::decodeValue (const juce::XmlElement& valueElement, int& index, float& value)
{
    // The property name is attribute 0, as addValues writes it; the type attribute is not read.
    const int found = indexOfProperty (valueElement.getAttributeValue (0));

    if (found < 0)
        return false;

    const auto text = valueElement.getAllSubText();

    if (isBooleanIndex (found))
    {
        index = found;
        // Only the trimmed word "true" turns a switch on: "1", "True" or empty text all read as
        // off.
        value = text.trim() == "true" ? 1.0f : 0.0f;
        return true;
    }

    // Text that is not a number reads as 0 rather than being refused.
    double number = text.getDoubleValue();

    // The file holds the model index 0..2, and halving brings it back to 0..1: e.g. "1" becomes
    // 0.5, which encodeValue writes again as ceil(2 × 0.5) = 1.
    if (found == HostParameter::compressorType)
        number *= 0.5;

    // Out-of-range doubles would become infinities as floats.
    if (! std::isfinite (number) || std::abs (number) > (double) FLT_MAX)
        return false;

    index = found;
    value = (float) number;
    return true;
}
