/*
 * Feeds thousands of damaged copies of the processor's own saved documents through every state and
 * preset reader of one processor, and checks after each round that its fields stay in range and
 * finite. The documents are a bank, a current-program document and a single preset file, written
 * from a processor filled with settings. A Mutator built on one seeded juce::Random either damages
 * the text freely or keeps it well-formed while swapping values and elements. chunkFromText wraps
 * each result as a host state chunk. The same processor carries its state from round to round, so
 * a bad field left by one reader is caught by a later check.
 */
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/PatchXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Mutated host-state chunks and preset files fed to every reader: nothing may
// crash, and whatever is read must leave the processor in a valid state.
// The seed is fixed, so a failure reproduces.

namespace
{
using Processor = LumidorRM4812AudioProcessor;

// Markup pieces, number extremes, entity, comment, CDATA and DOCTYPE constructs, path pieces, raw
// non-ASCII byte sequences and whitespace; mutateOnce inserts them anywhere, so they need not
// leave the document well-formed.
const char* const fragments[] = {
    "<Preset>",
    "</Preset>",
    "<Channel>",
    "</Channel>",
    "<Value property=\"level\">",
    "</Value>",
    "<Properties>",
    "</Properties>",
    "<talvorPatch>",
    "</talvorPatch>",
    "<Value property=\"compressorType\">2</Value>",
    "nan",
    "inf",
    "-inf",
    "1e39",
    "-1e400",
    "99",
    "-1",
    "7",
    "2147483648",
    "-2147483648",
    "4294967297",
    "\"",
    "'",
    "<",
    ">",
    "/>",
    "&",
    "&amp;",
    "&#0;",
    "&#x110000;",
    "&#xD800;",
    "&unknown;",
    "<!--",
    "-->",
    "<![CDATA[",
    "]]>",
    "<?pi x?>",
    "<!DOCTYPE x [<!ENTITY a 'b'>]>",
    "../",
    "../../",
    "/etc/",
    "~/",
    "C:\\",
    "\\..\\",
    " presetPath=\"../../x\"",
    " activeChannel=\"5\"",
    " activePreset=\"-7\"",
    "\xff\xfe",
    "\xef\xbb\xbf",
    "\xf4\x90\x80\x80",
    "\xc0\xaf",
    "\xe2\x82",
    "\xed\xa0\x80",
    " ",
    "\t",
    "\n",
    "\r\n",
};

// Every random choice in the test, including the chunk length fields and the raw byte hits in the
// test body, comes from this one generator, so a run depends only on the seed.
struct Mutator
{
    juce::Random random;

    explicit Mutator (juce::int64 seed)
        : random (seed)
    {
    }

    // Returns an index from 0 to size inclusive, so the end is a valid point for inserting or
    // truncating; for a 10-byte string nextInt (11) gives 0..10, and an empty string gives 0.
    size_t position (const std::string& s) { return s.empty() ? 0 : (size_t) random.nextInt ((int) s.size() + 1); }

    void mutateOnce (std::string& s)
    {
        // nextInt (7) gives 0..6; cases 5 and 6 both reach the default, so replacing a value is
        // twice as likely as each other kind.
        switch (random.nextInt (7))
        {
            case 0: // overwrite a byte
                if (! s.empty())
                    s[position (s) % s.size()] = (char) random.nextInt (256);
                break;
            case 1: // truncate
                // Keeps the prefix up to the position; a position equal to the size leaves the
                // string as it was.
                s.resize (position (s));
                break;
            case 2: // delete a range
            {
                const auto at = position (s);
                // std::string::erase shortens the count to what follows at, and at equal to the
                // size erases nothing.
                s.erase (at, (size_t) random.nextInt (64));
                break;
            }
            case 3: // duplicate a range elsewhere
            {
                const auto from = position (s);
                // A start at the end gives an empty piece, and the length is shortened to what is
                // left, so the copy is at most 399 bytes.
                const auto piece = s.substr (from, (size_t) random.nextInt (400));
                // A fresh position is drawn, so the piece may land inside the range it was copied
                // from.
                s.insert (position (s), piece);
                break;
            }
            case 4: // insert a fragment
                s.insert (position (s), fragments[random.nextInt (juce::numElementsInArray (fragments))]);
                break;
            default: // replace an attribute value or a text with a fragment
            {
                // From a random point, takes the next quote or '>' as the start of a value or a
                // text and the next quote or '<' as its end; for a="0.5" found at its opening
                // quote, the 0.5 is replaced.
                const auto quote = s.find_first_of ("\">", position (s));
                if (quote == std::string::npos)
                    break;
                const auto end = s.find_first_of ("\"<", quote + 1);
                if (end == std::string::npos)
                    break;
                // The span strictly between the two marks is replaced, and it may be empty when
                // they are adjacent.
                s.replace (quote + 1, end - quote - 1, fragments[random.nextInt (juce::numElementsInArray (fragments))]);
                break;
            }
        }
    }

    // Mutations that keep the document well-formed, so that odd contents
    // reach the readers: a value or text replaced, an element removed,
    // repeated or renamed.
    void mutateKeepingForm (std::string& s)
    {
        // Whole replacements for an attribute value or a text: non-finite and overflowing numbers,
        // out-of-range indices, boolean spellings, paths that leave the folder, product
        // identifiers and property names.
        static const char* const values[] = {
            "nan",
            "inf",
            "-inf",
            "1e39",
            "-1e400",
            "99",
            "-1",
            "7",
            "2",
            "12",
            "2147483648",
            "-2147483649",
            "",
            " ",
            "TRUE",
            " true ",
            "true",
            "false",
            "0.5",
            "abc",
            "0x10",
            "1e-45",
            "../../x.trmp",
            "/etc/passwd",
            "~",
            "~/x",
            "C:\\x",
            "..",
            "Sub/../../y",
            "a/./b//c.trmp",
            "com.talvor.lumidorrm4812",
            "com.talvor.other",
            "1.1",
            "onBypass",
            "compressorType",
            "level",
            "linkOn",
        };
        // DeviceName is searched with '>' after its name and the others with a space, matching how
        // the written documents open each element.
        static const char* const tags[] = {"Value", "Channel", "Preset", "Properties", "DeviceName"};

        // One chance in four for a value change and three for an element change, since cases 1..3
        // reach the default.
        switch (random.nextInt (4))
        {
            case 0: // an attribute value or a text
            {
                const auto start = s.find_first_of ("\">", position (s));
                if (start == std::string::npos)
                    break;
                // The end is sought by the kind of the start: a quote ends at the next quote and a
                // '>' at the next '<', so exactly one value or one text run is replaced.
                const auto end = s.find_first_of (s[start] == '"' ? "\"" : "<", start + 1);
                if (end == std::string::npos)
                    break;
                s.replace (start + 1, end - start - 1, values[random.nextInt (juce::numElementsInArray (values))]);
                break;
            }
            default: // a whole element
            {
                const std::string tag = tags[random.nextInt (juce::numElementsInArray (tags))];
                // Searching from half a random position makes matches early in the document more
                // likely while any later match can still be found.
                const auto from = s.find ("<" + tag + (tag == "DeviceName" ? ">" : " "), position (s) / 2);
                if (from == std::string::npos)
                    break;
                const auto closing = "</" + tag + ">";
                // The first closing tag after the opening ends the element, which spans the whole
                // element as long as it holds no element of the same name.
                const auto to = s.find (closing, from);
                if (to == std::string::npos)
                    break;
                const auto element = s.substr (from, to + closing.size() - from);
                // 0 removes the element, 1 doubles it in place, 2 renames both of its tags.
                const int action = random.nextInt (3);
                if (action == 0)
                    s.erase (from, element.size());
                else if (action == 1)
                    s.insert (from, element);
                else
                {
                    const std::string other = tags[random.nextInt (juce::numElementsInArray (tags))];
                    auto renamed = element;
                    // The name starts right after the '<' at index 1.
                    renamed.replace (1, tag.size(), other);
                    // The closing name is found from the end, so the length change of the first
                    // rename does not move it; for "</Value>" the start is size - 8 + 2, just
                    // after "</".
                    renamed.replace (renamed.size() - closing.size() + 2, tag.size(), other);
                    s.replace (from, element.size(), renamed);
                }
                break;
            }
        }
    }

    // One to four mutations, all of one kind chosen once per input, so a well-formed run is not
    // undone by a free mutation in the same input.
    std::string mutated (const std::string& base)
    {
        auto s = base;
        const bool keepForm = random.nextBool();
        const int count = 1 + random.nextInt (4);
        for (int i = 0; i < count; ++i)
        {
            if (keepForm)
                mutateKeepingForm (s);
            else
                mutateOnce (s);
        }
        return s;
    }
};

// Writes a header word, a length, the text bytes and a zero byte; juce::OutputStream::writeInt
// stores little-endian, the layout the other test's chunkText reads.
juce::MemoryBlock chunkFromText (const std::string& text, juce::Random& random)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    // Now and then a length field that disagrees with the text.
    const int length = random.nextInt (10) == 0 ? random.nextInt() : (int) text.size();
    out.writeInt (length);
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return chunk;
}

// A stored path must resolve inside the preset folder, both through the
// framework's child-file lookup and through the preset menu's rule that takes
// a path containing the folder's text as a full path.
bool isSafePath (const juce::String& path)
{
    const auto folder = Processor::getUserPresetFolder();

    // An empty path is refused too, since the processor never stores one.
    if (path.isEmpty() || path.contains (folder.getFullPathName()))
        return false;

    juce::StringArray parts;
    parts.addTokens (path, "/", "");
    // addTokens with no quote characters splits on each '/', so any ".." part fails even if it
    // would resolve inside the folder; the rest must then resolve to a child of the folder.
    return ! parts.contains ("..") && folder.getChildFile (path).isAChildOf (folder);
}

// What must hold whatever the processor read.
void expectValidState (Processor& p, int iteration)
{
    // currentProgram must name one of the 12 programs.
    ASSERT_GE (p.currentProgram.load(), 0) << iteration;
    ASSERT_LT (p.currentProgram.load(), 12) << iteration;

    for (int prog = 0; prog < 12; ++prog)
    {
        const int channel = p.programs[prog].activeChannel.load();
        // Each program's active channel must be 0 or 1 after any reader.
        ASSERT_TRUE (channel == 0 || channel == 1) << iteration << " program " << prog << " channel " << channel;

        for (int ch = 0; ch < 2; ++ch)
        {
            // Both channels' paths of every program are checked, since a reader may write either.
            ASSERT_TRUE (isSafePath (p.getPresetPath (prog, ch))) << iteration << " path '" << p.getPresetPath (prog, ch) << "'";
            for (int i = 0; i < 6; ++i)
                ASSERT_TRUE (std::isfinite (p.programs[prog].values[ch][i].load())) << iteration;
        }
    }

    // liveValues must stay finite as well, since the readers can push values into them.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (std::isfinite (p.liveValues[i].load())) << iteration;
}

// Flattens programs, channels and values in a fixed order, so two results compare element by
// element.
std::vector<float> allValues (Processor& p)
{
    std::vector<float> v;
    for (auto& program : p.programs)
        for (auto& channel : program.values)
            for (auto& value : channel)
                v.push_back (value.load());
    return v;
}

// A processor with settings in every program, so the bases carry real data.
void fill (Processor& p)
{
    for (int prog = 0; prog < 12; ++prog)
    {
        // Channels alternate so the bases hold both selections; values are 0.05 * (prog + ch + i),
        // from 0 up to 0.05 * 17 = 0.85.
        p.programs[prog].activeChannel = prog % 2;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Distinct paths in subfolders give the path mutations real text to work on.
            p.setPresetPath (prog, ch, "Folder " + juce::String (prog) + "/Preset " + juce::String (ch) + ".trmp");
            for (int i = 0; i < 6; ++i)
                p.programs[prog].values[ch][i] = 0.05f * (float) (prog + ch + i);
        }
    }
    // Program 5 rather than 0 becomes current, so a reader that falls back to program 0 shows up
    // as a change.
    p.setCurrentProgram (5);
}

std::string text (const juce::XmlElement& xml)
{
    // One line, so byte mutations are not spent on indentation.
    return xml.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}
} // namespace

TEST (PatchXmlFuzz, MutatedStateAndPresetFilesNeverBreakTheProcessor)
{
    Processor source;
    fill (source);
    // Rounds cycle through these three by iteration % 3: the bank, the current program and the
    // single preset file.
    const std::string bases[] = {
        text (*source.writePreset (false)),
        text (*source.writeCurrentProgram()),
        text (*source.writePreset (true)),
    };

    // A fixed seed makes a failing iteration reproduce with the same input.
    Mutator mutator (0x5eed4812);
    // One processor across all rounds, so state left by earlier rounds meets later input.
    Processor p;
    int parsed = 0;

    for (int iteration = 0; iteration < 6000; ++iteration)
    {
        const auto input = mutator.mutated (bases[iteration % 3]);
        const auto chunk = chunkFromText (input, mutator.random);

        // Taken before any reader of this round runs, so only setStateInformation's effect is
        // compared.
        const auto before = allValues (p);
        // The chunk is parsed separately here to decide whether setStateInformation may change
        // values at all.
        const bool parses = PatchXml::parseStateChunk (chunk.getData(), (int) chunk.getSize()) != nullptr;
        parsed += parses ? 1 : 0;

        // Chunks that parse may change the bank; only a refused chunk must leave every value as it
        // was.
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        if (! parses)
        {
            ASSERT_EQ (allValues (p), before) << "unparsable chunk changed values at " << iteration;
        }
        // The program reader runs on the same chunk after the check, so whatever it changes is
        // already in place when the next round takes its snapshot.
        p.setCurrentProgramStateInformation (chunk.getData(), (int) chunk.getSize());

        // Raw chunk bytes hit too, header included.
        juce::MemoryBlock raw (chunk);
        // One random byte anywhere in the chunk is overwritten, header and length field included,
        // and the result is read with a random size from 0 to its full length.
        static_cast<char*> (raw.getData())[mutator.random.nextInt ((int) raw.getSize())] = (char) mutator.random.nextInt (256);
        p.setStateInformation (raw.getData(), mutator.random.nextInt ((int) raw.getSize() + 1));

        const juce::String document (input); // raw bytes, broken sequences included
        // The trees go straight to the preset-file reader, the comparison, the bank reader and the
        // program reader, without the chunk wrapping.
        p.readPreset (PatchXml::parseDocument (document), true);
        p.comparePreset (PatchXml::parseDocument (document));
        p.readPreset (PatchXml::parseDocument (document), false);
        p.readCurrentProgram (PatchXml::parseDocument (document));

        expectValidState (p, iteration);
        // An ASSERT inside the helper only leaves the helper, so the test stops here instead of
        // repeating the failure for every later round.
        if (::testing::Test::HasFatalFailure())
            return;
    }

    // The mutations must leave enough parsable inputs to reach the readers.
    EXPECT_GT (parsed, 2000);
}
