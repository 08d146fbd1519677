#include "plugin/XmlParseGuard.h"
#include "../support/TestSupport.h"
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/PatchXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>
#include <time.h>

// The reader of outside XML: it must read everything the product writes as
// the framework's parser did, and refuse or read within bounds whatever else
// comes in.

namespace
{
using Processor = LumidorRM4812AudioProcessor;

// Runs `work` on a thread with a small stack, so that a reader that recursed
// once per nesting level would overflow it on the deep documents; a reader
// that never returns fails the test instead of stalling the test program.
void runOnSmallStack (const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ (pthread_attr_init (&attributes), 0);
    ASSERT_EQ (pthread_attr_setstacksize (&attributes, 512 * 1024), 0);

    pthread_t thread;
    auto run = [] (void* arg) -> void*
    {
        (*static_cast<const std::function<void()>*> (arg))();
        return nullptr;
    };
    ASSERT_EQ (pthread_create (&thread, &attributes, run, const_cast<std::function<void()>*> (&work)), 0);
    pthread_attr_destroy (&attributes);

    timespec deadline{};
    clock_gettime (CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 120;

    if (pthread_timedjoin_np (thread, nullptr, &deadline) != 0)
    {
        // The thread still uses this frame's objects: nothing can continue.
        ADD_FAILURE() << "the reader did not return";
        std::abort();
    }
}

// Nesting depth of a tree, the root counting 1; walks without recursion.
int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending{{&root, 1}};

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);

        for (auto* child : element->getChildIterator())
            pending.emplace_back (child, depth + 1);
    }

    return deepest;
}

// Everything of a tree that a reader can get wrong, one node per line: tag,
// attributes in order, text elements each on their own (so that one text and
// two adjacent ones differ).
void describe (const juce::XmlElement& e, int indent, std::string& out)
{
    out.append ((size_t) indent, ' ');

    if (e.isTextElement())
    {
        out += "text[" + e.getText().replace ("\n", "\\n").replace ("\r", "\\r").toStdString() + "]\n";
        return;
    }

    out += "<" + e.getTagName().toStdString();
    for (int i = 0; i < e.getNumAttributes(); ++i)
        out += " " + e.getAttributeName (i).toStdString() + "=[" + e.getAttributeValue (i).toStdString() + "]";
    out += ">\n";

    for (auto* child : e.getChildIterator())
        describe (*child, indent + 1, out);
}

std::string describe (const juce::XmlElement* e)
{
    std::string out;
    if (e == nullptr)
        return "(nothing)";
    describe (*e, 0, out);
    return out;
}

// Preset paths with everything the writer escapes: the markup characters,
// characters beyond ASCII (written as decimal references), control
// characters and the two noncharacters XML forbids, white space of every kind.
const char* const awkwardPaths[] = {
    "Drums & Bass/Kick <1> \"tight\" 'n' dry.trmp",
    "Caf\xc3\xa9/\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5.trmp",
    "tab\there/line\nbreak\r\nend.trmp",
    "ctrl\x01\x02\x1b\x1f.trmp",
    "nonchar \xef\xbf\xbe \xef\xbf\xbf.trmp",
    "  spaces around  .trmp",
    "]]> --> <!-- <? ?> &amp; &#233;.trmp",
    // The characters the reader carries control characters in, as such.
    "stand-ins \xef\xb7\x90\xef\xb7\x91\xef\xb7\x9a\xef\xb7\x9a\xef\xb7\xaf\x01.trmp",
};

void fillAwkwardly (Processor& p)
{
    int n = 0;
    for (int prog = 0; prog < 12; ++prog)
    {
        p.programs[prog].activeChannel = prog % 2;
        for (int ch = 0; ch < 2; ++ch, ++n)
        {
            p.setPresetPath (prog, ch, juce::String::fromUTF8 (awkwardPaths[n % juce::numElementsInArray (awkwardPaths)]));
            for (int i = 0; i < 6; ++i)
                p.programs[prog].values[ch][i] = 0.037f * (float) (prog + ch + i);
        }
    }
    p.setCurrentProgram (7);
}

// Every text the product has written: host states (bank and program, as
// the framework's chunk and as plain text) and preset files (as the preset
// menu writes them).
std::vector<std::pair<juce::String, std::string>> ownDocuments()
{
    std::vector<std::pair<juce::String, std::string>> documents;

    for (const bool awkward : {false, true})
    {
        Processor p;
        if (awkward)
            fillAwkwardly (p);

        juce::XmlElement::TextFormat presetFormat;
        presetFormat.customEncoding = "UTF-8";
        presetFormat.lineWrapLength = 60;

        const juce::String prefix = awkward ? "awkward " : "fresh ";
        documents.emplace_back (prefix + "bank", p.writePreset (false)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString());
        documents.emplace_back (prefix + "program", p.writeCurrentProgram()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString());
        documents.emplace_back (prefix + "preset file", p.writePreset (true)->toString (presetFormat).toStdString());
        documents.emplace_back (prefix + "bank, indented", p.writePreset (false)->toString().toStdString());

        juce::MemoryBlock state;
        p.getStateInformation (state);
        documents.emplace_back (prefix + "state chunk", std::string (static_cast<const char*> (state.getData()) + 8, state.getSize() - 9));
    }

    return documents;
}
} // namespace

//==============================================================================
TEST (XmlParseGuard, ReadsTheProductsOwnDocumentsAsTheFrameworksParserDid)
{
    for (const auto& [name, text] : ownDocuments())
    {
        SCOPED_TRACE (name);
        // The framework's parser is safe on the framework writer's output.
        const auto expected = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (expected, nullptr);

        EXPECT_EQ (describe (PatchXml::parseDocument (juce::String::fromUTF8 (text.data(), (int) text.size())).get()), describe (expected.get()));
        const auto chunk = TestSupport::chunkFromText (text);
        EXPECT_EQ (describe (PatchXml::parseStateChunk (chunk.getData(), (int) chunk.getSize()).get()), describe (expected.get()));
    }

    // The awkward paths really are in those documents, and come back intact.
    Processor source;
    fillAwkwardly (source);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    Processor target;
    target.setStateInformation (state.getData(), (int) state.getSize());
    for (int prog = 0; prog < 12; ++prog)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (target.getPresetPath (prog, ch), source.getPresetPath (prog, ch)) << prog << "/" << ch;

    // And saving again gives the very same bytes.
    juce::MemoryBlock again;
    target.getStateInformation (again);
    EXPECT_TRUE (again == state);
}

TEST (XmlParseGuard, ReadsWellFormedExtrasAsTheFrameworksParserDid)
{
    // Hand-edited or foreign but harmless documents: both readers must build
    // the same tree (the framework's parser is safe on these).
    const char* const documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<?pi x?>\n<r a='single' b=\"&quot;&apos;&lt;&gt;&amp;\"/>\n<!-- after -->\n",
        "<r>\n  <a>text &amp; more &#x41;&#66;</a>\n  <b>  padded  </b>\n  <c> </c>\n</r>",
        "<r>one<!-- comment -->two<![CDATA[<three> & ]]>four<![CDATA[]]><![CDATA[ ]]></r>",
        "<r>line\r\nbreaks\rhere\n</r>",
        "<r a=\"tab\there\" b=\"new\nline\" c=\"cr\r\nlf\">&#9;</r>",
        "<r><a/><b></b><c x=\"\"/>   <!-- only white space and a comment -->   </r>",
        "<r>&#1;&#x1F;<a b=\"&#27;x&#xFFFE;\">&#65535;</a></r>",
        "<r><a>&#32;&#10;</a><b>&#160;</b></r>",
        "<ns:r xmlns:ns=\"urn:x\" ns:a=\"1\"><ns:b/></ns:r>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xc3\xa9</r>",
    };

    for (const auto* text : documents)
    {
        SCOPED_TRACE (text);
        const auto expected = juce::parseXML (juce::String::fromUTF8 (text));
        ASSERT_NE (expected, nullptr);
        EXPECT_EQ (describe (PatchXml::parseDocument (juce::String::fromUTF8 (text)).get()), describe (expected.get()));
    }
}

TEST (XmlParseGuard, HostileDocumentsAreRefusedOrReadWithinBounds)
{
    constexpr int deep = 100000;
    const auto opens = TestSupport::repeated ("<a>", deep);
    const auto closes = TestSupport::repeated ("</a>", deep);
    const auto inside32 = TestSupport::repeated ("<a>", 31); // below the root: 32 open elements
    const auto closing32 = TestSupport::repeated ("</a>", 31);
    const std::string laughs = "<!DOCTYPE r [<!ENTITY a \"lol\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                               "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                               "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
                               "<r>&i;&i;&i;&i;&i;&i;&i;&i;&i;&i;</r>";

    std::string manyAttributes = "<r";
    for (int i = 0; i < XmlParseGuard::maxAttributesPerElement + 1; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"\"";
    const auto mostAttributes = manyAttributes.substr (0, manyAttributes.rfind (' ')) + "/>";
    manyAttributes += "/>";

    std::string manyElementNames = "<r>";
    for (int i = 0; i < XmlParseGuard::maxDistinctElementNames - 1; ++i) // and the root's
        manyElementNames += "<e" + std::to_string (i) + "/>";
    const auto mostElementNames = manyElementNames + "<e0/></r>";
    manyElementNames += "<x/></r>";

    std::string manyNames = "<r>";
    for (int i = 0; i < XmlParseGuard::maxDistinctAttributeNames + 1; ++i)
        manyNames += "<a n" + std::to_string (i) + "=\"\"/>";
    manyNames += "</r>";

    enum Outcome
    {
        refused,
        read,
        either
    };
    struct Case
    {
        const char* name;
        std::string text;
        Outcome outcome;
    };
    const Case cases[] = {
        // A reference that runs on into a section the text around it skips.
        {"reference into CDATA", "<talvorPatch><x>&#1<![CDATA[;" + opens + "]]></x></talvorPatch>", refused},
        {"reference into a comment", "<talvorPatch><x>&#1<!--;" + opens + "--></x></talvorPatch>", refused},
        {"reference into an instruction", "<talvorPatch><x>&#1<?p ;" + opens + "?></x></talvorPatch>", refused},
        {"hex reference with a bad digit into CDATA", "<talvorPatch><x>&#xg<![CDATA[;" + opens + "]]></x></talvorPatch>", refused},
        {"long decimal reference into CDATA", "<talvorPatch><x>&#1234567890123<![CDATA[;" + opens + "]]></x></talvorPatch>", refused},
        {"unknown name into a comment", "<talvorPatch><x>&bogus<!--;" + opens + "--></x></talvorPatch>", refused},
        {"reference in an attribute into a comment", "<talvorPatch a=\"&#1\"><!--\";" + opens + "--></talvorPatch>", refused},
        {"two instructions after a reference", "<talvorPatch><x>&#1<?a ;?>t<?b?>u</x></talvorPatch>", refused},
        {"instruction then text", "<talvorPatch><x><?a?>text</x></talvorPatch>", refused},
        // References cut off.
        {"unterminated decimal at the end", "<talvorPatch><x>&#12", refused},
        {"unterminated reference before the close", "<talvorPatch><x>&#12</x></talvorPatch>", refused},
        {"unterminated name", "<talvorPatch>&amp</talvorPatch>", refused},
        {"bare ampersand", "<talvorPatch>a & b</talvorPatch>", refused},
        {"unterminated in an attribute", "<talvorPatch a=\"&#x", refused},
        {"reference past the last code point", "<talvorPatch>&#x110000;</talvorPatch>", read},
        {"reference to NUL", "<talvorPatch>&#0;</talvorPatch>", refused},
        {"reference to a surrogate", "<talvorPatch>&#xD800;</talvorPatch>", read},
        {"upper-case named reference", "<talvorPatch>&AMP;</talvorPatch>", refused},
        {"leading zeros", "<talvorPatch>&#0000000000065;</talvorPatch>", either},
        // Nesting.
        {"deep nesting", "<talvorPatch>" + opens + closes + "</talvorPatch>", refused},
        {"deep nesting, never closed", opens, refused},
        {"deep self-closing trick", TestSupport::repeated ("<a x='/>'>", 1000), refused},
        {"33 open elements", "<r>" + inside32 + "<b></b>" + closing32 + "</r>", refused},
        {"32 open elements and a closed one", "<r>" + inside32 + "<b/>" + closing32 + "</r>", read},
        // Document types and entities.
        {"internal entity", "<!DOCTYPE r [<!ENTITY a \"x\">]><r>&a;</r>", refused},
        {"billion laughs", laughs, refused},
        {"external entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>", refused},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r/>", refused},
        {"external subset", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>", refused},
        {"bare document type", "<!DOCTYPE r><r/>", refused},
        {"undeclared entity", "<r>&e;</r>", refused},
        {"entity declaration in content", "<r><!ENTITY x 'y'></r>", refused},
        // Width.
        {"too many attributes", manyAttributes, refused},
        {"most attributes", mostAttributes, read},
        {"too many attribute names", manyNames, refused},
        {"too many element names", manyElementNames, refused},
        {"most element names", mostElementNames, read},
        {"a million siblings", "<r>" + TestSupport::repeated ("<a/>", (XmlParseGuard::maxDocumentBytes - 16) / 4) + "</r>", read},
        {"longer than the limit", "<r>" + std::string ((size_t) XmlParseGuard::maxDocumentBytes, 'x') + "</r>", refused},
        // Structure.
        {"mismatched close", "<r><a></b></r>", refused},
        {"two roots", "<r/><r/>", refused},
        {"text after the root", "<r/>x", refused},
        {"no root", "<!-- c -->", refused},
        {"empty", "", refused},
        {"NUL inside", std::string ("<r>\0</r>", 8), refused},
        {"not a name", "<r><-1 a='b'/></r>", refused},
        {"duplicate attribute", "<r a='1' a='2'/>", refused},
        {"unterminated comment", "<r><!-- ", refused},
        {"unterminated CDATA", "<r><![CDATA[", refused},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::XmlElement> fromText, fromChunk;
        const auto chunk = TestSupport::chunkFromText (c.text);

        runOnSmallStack ([&]
                         {
            fromText = PatchXml::parseDocument (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()));
            fromChunk = PatchXml::parseStateChunk (chunk.getData(), (int) chunk.getSize()); });

        if (c.text.find ('\0') == std::string::npos)
        {
            EXPECT_EQ (describe (fromText.get()), describe (fromChunk.get()));
        }

        if (c.outcome != either)
        {
            EXPECT_EQ (fromChunk != nullptr, c.outcome == read);
        }

        if (fromChunk != nullptr)
        {
            EXPECT_LE (depthOf (*fromChunk), XmlParseGuard::maxElementDepth + 1);
        }
    }
}

TEST (XmlParseGuard, ManyDistinctElementNamesAreRefusedInLinearTime)
{
    // Each new name goes into the framework's process-wide pool, which
    // shifts a sorted array: unbounded names took time growing with the
    // square of the text (seconds at a megabyte). Each measurement uses
    // names not seen before, and the smallest of three counts.
    const int counts[] = {50000, 100000, 200000};
    double seconds[3] = {};
    char lead = 'A';

    for (int size = 0; size < 3; ++size)
    {
        seconds[size] = 1.0e9;
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            const auto chunk = TestSupport::chunkFromText (TestSupport::distinctElementNames (counts[size], lead++));
            std::unique_ptr<juce::XmlElement> tree;
            seconds[size] = std::min (seconds[size], TestSupport::secondsFor ([&]
                                                                              { tree = PatchXml::parseStateChunk (chunk.getData(), (int) chunk.getSize()); }));
            EXPECT_EQ (tree, nullptr);
        }
    }

    // Four times the text: linear is four times the time, quadratic sixteen.
    EXPECT_LT (seconds[2], 8.0 * seconds[0] + 0.02) << seconds[0] << " s, " << seconds[1] << " s, " << seconds[2] << " s";
    EXPECT_LT (seconds[2], 1.0);
}

TEST (XmlParseGuard, CarriedCharactersReadBackAsWrittenAndUnwritableOnesAsReplacement)
{
    const juce::String replacement = juce::String::charToString (0xfffd);
    const auto c = [] (juce::juce_wchar ch)
    { return juce::String::charToString (ch); };
    const std::pair<std::string, juce::String> cases[] = {
        // What the writer emits for control characters and U+FFFE/U+FFFF.
        {"&#1;&#31;&#65534;&#65535;", c (1) + c (31) + c (0xfffe) + c (0xffff)},
        // The stand-ins the reader uses for those, as references and raw.
        {"&#64976;&#64977;&#64986;&#65007;", c (0xfdd0) + c (0xfdd1) + c (0xfdda) + c (0xfdef)},
        {"\xef\xb7\x90\xef\xb7\x9a\xef\xb7\x91", c (0xfdd0) + c (0xfdda) + c (0xfdd1)},
        {"&#xFDDA;&#1;\xef\xb7\x9a", c (0xfdda) + c (1) + c (0xfdda)},
        // Older saves: a lone surrogate or a number past U+10FFFF.
        {"a&#55296;b&#xDFFF;c", "a" + replacement + "b" + replacement + "c"},
        {"&#1114112;&#x1FFFFF;&#9999999999999999;", replacement + replacement + replacement},
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        const std::string document = "<r a=\"" + text + "\">" + text + "</r>";
        const auto tree = PatchXml::parseDocument (juce::String::fromUTF8 (document.data(), (int) document.size()));
        ASSERT_NE (tree, nullptr);
        EXPECT_EQ (tree->getAttributeValue (0), expected);
        EXPECT_EQ (tree->getAllSubText(), expected);
    }

    // What the writer emits reads back: a path holding a lone surrogate or a
    // number past U+10FFFF (what a file name of broken UTF-8 decodes to) is
    // saved with U+FFFD in its place, and the state restores.
    Processor source;
    source.setPresetPath (3, 1, juce::String (juce::CharPointer_UTF8 ("a\xed\xa0\x80"
                                                                      "b\xf4\x90\x80\x80"
                                                                      "c.trmp")));
    source.setPresetPath (4, 0, "kept.trmp");
    juce::MemoryBlock state;
    source.getStateInformation (state);
    Processor target;
    target.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (target.getPresetPath (4, 0), "kept.trmp");
    EXPECT_EQ (target.getPresetPath (3, 1), "a" + replacement + "b" + replacement + "c.trmp");
    juce::MemoryBlock again;
    target.getStateInformation (again);
    EXPECT_TRUE (again == state);
}

TEST (XmlParseGuard, HostileStatesLeaveTheProcessorAsItWas)
{
    Processor p;
    fillAwkwardly (p);
    juce::MemoryBlock before;
    p.getStateInformation (before);

    const auto deep = TestSupport::repeated ("<a>", 60000);
    const std::string header = R"(<talvorPatch version="1.0"><DeviceName>Lumidor RM4812</DeviceName>)";
    const std::string crafted[] = {
        header + "<Properties activePreset=\"3\"><x>&#1<![CDATA[;" + deep + "]]></x></Properties></talvorPatch>",
        header + "<Properties activePreset=\"3\">&#1<!--;" + deep + "--></Properties></talvorPatch>",
        header + "<Properties activePreset=\"3\"><x>&#1<?a ;?>t<?b?>u</x></Properties></talvorPatch>",
    };

    for (const auto& text : crafted)
    {
        const auto chunk = TestSupport::chunkFromText (text);
        runOnSmallStack ([&]
                         {
            p.setStateInformation (chunk.getData(), (int) chunk.getSize());
            p.setCurrentProgramStateInformation (chunk.getData(), (int) chunk.getSize()); });

        juce::MemoryBlock after;
        p.getStateInformation (after);
        EXPECT_TRUE (after == before) << text.substr (0, 120);
    }
}

TEST (XmlParseGuard, MutationsOfRealDocumentsAreReadWithinBounds)
{
    // Real states and preset files, mutated with the pieces that confuse
    // readers (references cut short before a comment, CDATA section or
    // instruction, runs of open tags, document types) as well as plain
    // byte damage. The seed is fixed, so a failure reproduces.
    std::vector<std::string> bases;
    for (const auto& [name, text] : ownDocuments())
        bases.push_back (text);

    const char* const pieces[] = {
        "&#1",
        "&#x",
        "&#xg",
        "&#123456789012",
        "&bogus",
        "&",
        "&#1;",
        "&#xFDD1;",
        "\xef\xb7\x91",
        ";",
        "<![CDATA[",
        "]]>",
        "<!--",
        "-->",
        "<?p ",
        "?>",
        "<!DOCTYPE r [<!ENTITY e 'x'>]>",
        "&e;",
        "<a>",
        "</a>",
        "<a/>",
        "\"",
        "'",
        "<",
        ">",
        "\xf4",
        "\xc0",
        "\x01",
        "\r\n",
        "\t"};

    juce::Random random (0x29a11ce);
    int readCount = 0;

    runOnSmallStack ([&]
                     {
        for (int iteration = 0; iteration < 3000; ++iteration)
        {
            auto text = bases[(size_t) iteration % bases.size()];
            const int count = 1 + random.nextInt (4);

            for (int m = 0; m < count; ++m)
            {
                const auto at = (size_t) random.nextInt ((int) text.size() + 1);
                switch (random.nextInt (5))
                {
                    case 0:
                        text.insert (at, pieces[random.nextInt (juce::numElementsInArray (pieces))]);
                        break;
                    case 1:
                        text.insert (at, TestSupport::repeated ("<a>", 1 + random.nextInt (3000)));
                        break;
                    case 2:
                        if (! text.empty())
                            text[at % text.size()] = (char) random.nextInt (256);
                        break;
                    case 3:
                        text.erase (at, (size_t) random.nextInt (40));
                        break;
                    default:
                        text.insert (at, text.substr ((size_t) random.nextInt ((int) text.size() + 1), (size_t) random.nextInt (300)));
                        break;
                }
            }

            const auto chunk = TestSupport::chunkFromText (text);
            const auto tree = PatchXml::parseStateChunk (chunk.getData(), (int) chunk.getSize());

            if (tree != nullptr)
            {
                ++readCount;
                ASSERT_LE (depthOf (*tree), XmlParseGuard::maxElementDepth + 1) << iteration;
            }
        } });

    // Enough mutations leave a document that still reads.
    EXPECT_GT (readCount, 100);
}
