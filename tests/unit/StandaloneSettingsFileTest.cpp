/*
 * Tests StandaloneSettingsFile, which inspects the standalone app's settings file before a
 * juce::PropertiesFile reads it, along with its helpers canonicalText and isIntactBase64Block.
 * Each test makes a fresh temporary Folder and writes a file there, either through a
 * PropertiesFile (the framework's own form) or as raw bytes. It then calls prepare and checks the
 * Outcome against what is left on disk. For intact, the bytes must be unchanged; for rewritten,
 * the framework must read the same values; for movedAside, there must be one
 * "App.settings.damaged-*" sibling holding the exact original bytes; for unwritable, the original
 * must be kept and canonical text handed back. secondsFor bounds how the checking time grows with
 * the input size.
 */
#include "plugin/StandaloneSettingsFile.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>

// The standalone app's settings file, checked before the framework's
// settings reader sees it.

namespace
{
// A temporary directory that lasts for one scope. createTempFile only picks an unused path, so the
// constructor makes it a directory and the destructor removes it with everything inside, including
// any damaged copies.
struct Folder
{
    juce::File root = juce::File::createTempFile ("settings");

    Folder() { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }

    // Only the path; the file itself is created by each test as needed.
    juce::File settings() const { return root.getChildFile ("App.settings"); }

    juce::Array<juce::File> damaged() const
    {
        // Non-recursive search for the names prepare gives moved-aside files; the wildcard lets
        // tests count them without knowing the suffix chosen.
        return root.findChildFiles (juce::File::findFilesAndDirectories, false, "App.settings.damaged-*");
    }
};

// Shared by the writer and every reader so both sides agree on the file's format; the file path
// itself is passed explicitly, not derived from these names.
juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "App";
    o.filenameSuffix = ".settings";
    return o;
}

// Settings written by the framework itself, with every kind of value the
// standalone wrapper stores.
void writeLikeTheFramework (const juce::File& file)
{
    juce::PropertiesFile properties (file, options());

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    // Ampersand, quotes, angle brackets and non-ASCII bytes, so the saved file needs XML escaping.
    setup.setAttribute ("audioOutputDeviceName", "Card & \"Co\" <1> \xc3\xa9");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Keys");
    // An XML value, which the framework saves as a nested element inside its VALUE entry; the
    // second edit below gives the same kind of value as escaped attribute text instead.
    properties.setValue ("audioSetup", &setup);

    juce::MemoryBlock state;
    // 1000 bytes, each the first byte of i's representation.
    for (int i = 0; i < 1000; ++i)
        state.append (&i, 1);
    // The encoded form is the byte count, a dot and the encoding, the form isIntactBase64Block
    // checks.
    properties.setValue ("filterState", state.toBase64Encoding());
    properties.setValue ("shouldMuteInput", true);
    properties.setValue ("windowX", 120);
    properties.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/u/Drums & Bass/Mix <v2> \xc3\xa9t\xc3\xa9.state"));
    ASSERT_TRUE (properties.saveIfNeeded());
}

// A new PropertiesFile parses the file when constructed, so this returns exactly what the
// framework would load, the reference for every comparison.
juce::StringPairArray valuesReadByTheFramework (const juce::File& file)
{
    juce::PropertiesFile properties (file, options());
    return properties.getAllProperties();
}

/** The shortest of three runs of `work`, in seconds. */
template <typename Work>
double secondsFor (Work&& work)
{
    // Starts far above any real run so the first run always replaces it; the minimum of three
    // damps scheduling noise.
    double best = 1.0e9;

    for (int run = 0; run < 3; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    return best;
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    // Built with an explicit size so embedded NUL bytes survive, letting the binary and empty
    // cases compare exactly.
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

TEST (StandaloneSettingsFile, TheFrameworksOwnFileIsLeftAlone)
{
    Folder folder;
    // No file at the path yet, so nothing is inspected or created.
    EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::absent);

    writeLikeTheFramework (folder.settings());
    const auto before = bytesOf (folder.settings());

    EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::intact);
    // intact must not even rewrite identical content: the bytes stay as the framework saved them.
    EXPECT_EQ (bytesOf (folder.settings()), before);
    EXPECT_TRUE (folder.damaged().isEmpty());
}

TEST (StandaloneSettingsFile, ReadableSettingsInAnotherFormAreWrittenBackWithTheSameValues)
{
    Folder folder;
    writeLikeTheFramework (folder.settings());
    // Kept to compare the nested audio setup after both edits have been rewritten.
    const auto original = valuesReadByTheFramework (folder.settings());
    const auto text = folder.settings().loadFileAsString();

    const juce::String edits[] = {
        // Edited by hand: a comment, other quotes and spacing.
        text.replace ("<PROPERTIES>", "<PROPERTIES>\n  <!-- mine -->").replace ("name=\"windowX\" val=\"120\"", "name='windowX'   val='120'"),
        // An XML value kept as an attribute's text, as older files may have it.
        text.replace ("<VALUE name=\"shouldMuteInput\" val=\"1\"/>",
                      "<VALUE name=\"shouldMuteInput\" val=\"1\"/><VALUE name=\"extra\" val=\"&lt;A b=&quot;1&quot;/&gt;\"/>"),
    };

    for (const auto& edited : edits)
    {
        SCOPED_TRACE (edited.toStdString());
        ASSERT_TRUE (folder.settings().replaceWithText (edited));
        // The expectation is whatever the framework reads from the edited text, so the rewrite
        // must preserve values, not produce fixed ones.
        const auto expected = valuesReadByTheFramework (folder.settings());

        // Hand edits are readable but not in the framework's form, so prepare writes them back.
        EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::rewritten);
        EXPECT_EQ (valuesReadByTheFramework (folder.settings()), expected);
        EXPECT_TRUE (folder.damaged().isEmpty());

        // Now in the framework's form: left alone from then on.
        EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::intact);
    }

    // The nested DEVICESETUP value, read as a string, must survive both rewrites unchanged.
    EXPECT_EQ (original["audioSetup"], valuesReadByTheFramework (folder.settings())["audioSetup"]);
}

TEST (StandaloneSettingsFile, DamagedFilesAreMovedAsideUntouched)
{
    // An unterminated character reference followed by an unclosed CDATA section holding 150,000
    // bytes of open tags (50,000 × "<a>").
    const auto crafted = "&#1<![CDATA[;" + TestSupport::repeated ("<a>", 50000) + "]]>";
    const auto settings = [] (const std::string& values)
    { return "<?xml version=\"1.0\"?><PROPERTIES>" + values + "</PROPERTIES>"; };

    // Every entry must be judged damage, from parser stress (nesting, large text) to limits the
    // app itself keeps: maxValues + 1 entries, an audio setup 40 levels deep, and saved-state
    // lengths that do not fit their text.
    const std::pair<const char*, std::string> cases[] = {
        {"deep nesting", settings (TestSupport::repeated ("<VALUE>", 30000) + TestSupport::repeated ("</VALUE>", 30000))},
        {"crafted text inside the root", settings ("<VALUE name=\"x\">" + crafted + "</VALUE>")},
        {"crafted markup in a value attribute", settings ("<VALUE name=\"audioSetup\" val=\"" + TestSupport::escaped ("<v>" + crafted) + "\"/>")},
        {"markup the reader refuses in a value", settings ("<VALUE name=\"lastStateFile\" val=\"&lt;b\"/>")},
        {"markup after white space in a value", settings ("<VALUE name=\"lastStateFile\" val=\" &#10;&lt;b\"/>")},
        {"more values than the app writes", settings (TestSupport::repeated ("<VALUE name=\"x\" val=\"1\"/>", StandaloneSettingsFile::maxValues + 1))},
        {"audio setup nested deeper than the limit", settings ("<VALUE name=\"audioSetup\">" + TestSupport::repeated ("<D>", 40) + TestSupport::repeated ("</D>", 40) + "</VALUE>")},
        {"saved state length -1", settings ("<VALUE name=\"filterState\" val=\"-1.AAAA\"/>")},
        {"saved state length 2^32 - 1", settings ("<VALUE name=\"filterState\" val=\"4294967295.A\"/>")},
        {"saved state without a length", settings ("<VALUE name=\"filterState\" val=\"AAAA\"/>")},
        {"another root", "<SETTINGS/>"},
        {"a name beyond ASCII", settings ("<VALUE name=\"x\"><\xc3\xa9/></VALUE>")},
        {"binary", std::string ("PROP\x01\x00\x00\x00", 8)},
        {"empty", ""},
        {"too large", settings (std::string (5 * 1024 * 1024, ' '))},
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        // A fresh folder per case, so exactly one damaged copy is expected.
        Folder folder;
        // (Writing no bytes would delete the file.)
        ASSERT_TRUE (text.empty() ? folder.settings().create().wasOk() : folder.settings().replaceWithData (text.data(), text.size()));

        const auto result = StandaloneSettingsFile::prepare (folder.settings());
        EXPECT_EQ (result.outcome, StandaloneSettingsFile::Outcome::movedAside);
        EXPECT_FALSE (folder.settings().exists());
        ASSERT_EQ (folder.damaged().size(), 1);
        // movedTo must name the single damaged file, and its bytes must equal the input, so
        // nothing was changed before moving it.
        EXPECT_EQ (folder.damaged()[0], result.movedTo);
        EXPECT_TRUE (bytesOf (result.movedTo) == text);
    }

    // Not a file at all: a folder, or a pipe that would block the reader.
    Folder folder;
    // A directory sits where the settings file should be.
    ASSERT_TRUE (folder.settings().createDirectory());
    EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::movedAside);
    // This succeeds only because the directory was already moved away, freeing the path.
    ASSERT_EQ (::mkfifo (folder.settings().getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::movedAside);
    // Both the directory and the pipe end up under damaged names, so the second must not reuse or
    // overwrite the first.
    EXPECT_EQ (folder.damaged().size(), 2) << "a second damaged file got a name of its own";
}

TEST (StandaloneSettingsFile, SavedStateLengthMustMatchItsText)
{
    juce::MemoryBlock block ("abcdefg", 7);
    // Four encoded characters here carry three bytes, so "3.AAAA" matches while "3.AAA" and
    // "3.AAAAA" do not. A sign, a leading space, a stray character, a missing count or missing
    // text, and an empty block ("0.") are all refused.
    const std::pair<juce::String, bool> cases[] = {
        {block.toBase64Encoding(), true},
        {"3.AAAA", true},
        {"-1.AAAA", false},
        {"4294967295.A", false},
        {"99999999999.A", false},
        {"0.", false},
        {"3.AAA", false},
        {"3.AAAAA", false},
        {"+3.AAAA", false},
        {" 3.AAAA", false},
        {"3.AA#A", false},
        {"3", false},
        {".AAAA", false},
    };

    for (const auto& [text, intact] : cases)
        EXPECT_EQ (StandaloneSettingsFile::isIntactBase64Block (text), intact) << text;
}

TEST (StandaloneSettingsFile, ManyValuesAreCheckedInLinearTimeAndTooManyAreDamage)
{
    // Each entry gets a distinct name, vN, so none collapse as duplicates.
    const auto withValues = [] (int count)
    {
        std::string values;
        for (int i = 0; i < count; ++i)
            values += "<VALUE name=\"v" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>";
        return juce::String ("<?xml version=\"1.0\"?><PROPERTIES>" + values + "</PROPERTIES>");
    };

    // As many values as the app could have written are settings; one more
    // is damage.
    EXPECT_TRUE (StandaloneSettingsFile::canonicalText (withValues (StandaloneSettingsFile::maxValues)).has_value());
    // One entry past maxValues turns otherwise valid settings into damage.
    EXPECT_FALSE (StandaloneSettingsFile::canonicalText (withValues (StandaloneSettingsFile::maxValues + 1)).has_value());

    // Far beyond (100,000 values is 3.8 MB): the time grows with the size,
    // not with its square.
    double previous = 0.0;

    // Each count doubles the last, and every one exceeds maxValues, so each must be rejected; only
    // the time to reach that verdict is measured.
    for (const int count : {12500, 25000, 50000, 100000})
    {
        SCOPED_TRACE (count);
        const auto text = withValues (count);
        const auto seconds = secondsFor ([&]
                                         { EXPECT_FALSE (StandaloneSettingsFile::canonicalText (text).has_value()); });

        if (previous > 0.0)
        {
            // Linear growth roughly doubles the time, while a square law would quadruple it. If
            // 25,000 values took 0.10 s, 50,000 must finish under 0.35 s, but a square law would
            // need 0.40 s. The 50 ms slack covers timer noise on very short runs.
            EXPECT_LT (seconds, 3.0 * previous + 0.05) << "twice the values took " << seconds << " s after " << previous << " s";
        }

        // Absolute cap, whatever the ratio.
        EXPECT_LT (seconds, 5.0);
        previous = seconds;
    }
}

TEST (StandaloneSettingsFile, AcceptedSettingsAreRewrittenInAFormTheNextStartAcceptsAndReadsQuickly)
{
    // Characters that the written form escapes, several bytes each: what is
    // accepted must still fit the reader's limit once written back, and be
    // read by the framework in good time (its time grows with the square of
    // the escaped characters in a value); what would not is damage from the
    // start.
    const auto settings = [] (const std::string& value)
    { return "<?xml version=\"1.0\"?><PROPERTIES><VALUE name='lastStateFile' val='" + value + "'/></PROPERTIES>"; };
    // Repeats a three-byte sequence count times.
    const auto cjk = [] (int count)
    { return TestSupport::repeated ("\xe4\xb8\xad", count); };
    // Double quotes inside a single-quoted attribute, which a double-quoted written form must
    // escape.
    const auto quotes = [] (int count)
    { return TestSupport::repeated ("\"", count); };
    // How many such characters one value may hold and still be accepted.
    const auto limit = StandaloneSettingsFile::maxEscapedCharacters;

    const std::tuple<const char*, std::string, bool> cases[] = {
        {"escaped characters up to the limit", cjk (limit), true},
        {"quotes up to the limit", quotes (limit), true},
        {"escaped characters beyond the limit", cjk (limit + 1), false},
        {"1.2 million escaped characters", cjk (1200 * 1000), false},
        {"1 million quotes", quotes (1000 * 1000), false},
        // 4.18 MB, written as 4.23 MB: more than the reader takes.
        {"a file near the size limit that grows when written", std::string (4150 * 1000, 'a') + cjk (10000), false},
    };

    for (const auto& [what, value, accepted] : cases)
    {
        SCOPED_TRACE (what);
        Folder folder;
        const auto text = settings (value);
        ASSERT_TRUE (folder.settings().replaceWithData (text.data(), text.size()));

        // Values that would exceed limits once written back must be moved aside at the first
        // start, never rewritten.
        if (! accepted)
        {
            EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::movedAside);
            continue;
        }

        // Accepted text is rewritten once, after which the written form itself passes as intact.
        ASSERT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::rewritten);
        EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::intact);
        EXPECT_TRUE (folder.damaged().isEmpty());

        juce::String read;
        // The framework must read the rewritten value back within 2 s and byte for byte.
        EXPECT_LT (secondsFor ([&]
                               { read = valuesReadByTheFramework (folder.settings())["lastStateFile"]; }),
                   2.0);
        EXPECT_EQ (read.toStdString(), value);
    }
}

TEST (StandaloneSettingsFile, ReadableSettingsThatCannotBeWrittenBackAreKept)
{
    // Settings edited by hand (other quotes), so they would be rewritten.
    const std::string text = "<?xml version='1.0'?><PROPERTIES><VALUE name='windowX' val='120'/>"
                             "<VALUE name='lastStateFile' val='"
                             + TestSupport::repeated ("/home/u/presets", 200) + "'/></PROPERTIES>";

    // lock makes the write fail just before prepare, unlock undoes it right after, and reason is
    // the SafeFileWriter outcome expected.
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> lock, unlock;
        SafeFileWriter::Outcome reason;
    };

    // The current file-size limit, saved so the full-disk case can restore it.
    struct rlimit unlimited
    {
    };
    ::getrlimit (RLIMIT_FSIZE, &unlimited);
    // The SIGXFSZ handler replaced in the full-disk case, restored on unlock.
    void (*previousHandler) (int) = SIG_DFL;

    const Case cases[] = {
        // The write bits count even for root.
        {"a read-only file", [] (const juce::File& f)
         { ::chmod (f.getFullPathName().toRawUTF8(), 0444); },
         [] (const juce::File& f)
         { ::chmod (f.getFullPathName().toRawUTF8(), 0644); },
         SafeFileWriter::Outcome::readOnlyFile},
        // A full disk: no file may grow beyond a few bytes.
        {"a full disk", [&] (const juce::File&)
         {
             // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process;
             // ignoring it makes the write fail with an error instead.
             previousHandler = std::signal (SIGXFSZ, SIG_IGN);
             auto limited = unlimited;
             // 64 bytes is far below the roughly 3,000-byte rewrite (200 × 15-byte path), so any
             // write fails.
             limited.rlim_cur = 64;
             ::setrlimit (RLIMIT_FSIZE, &limited); },
         [&] (const juce::File&)
         {
             ::setrlimit (RLIMIT_FSIZE, &unlimited);
             std::signal (SIGXFSZ, previousHandler);
         },
         SafeFileWriter::Outcome::noSpace},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Folder folder;
        ASSERT_TRUE (folder.settings().replaceWithData (text.data(), text.size()));

        // Undone straight after prepare, before any assertion, so a failure cannot leave the mode
        // or limit in place for later cases.
        c.lock (folder.settings());
        const auto result = StandaloneSettingsFile::prepare (folder.settings());
        c.unlock (folder.settings());

        // The file stays as it was and is not moved aside: readable settings are never treated as
        // damage just because writing failed.
        EXPECT_EQ (result.outcome, StandaloneSettingsFile::Outcome::unwritable);
        EXPECT_EQ (result.writeFailure, c.reason);
        EXPECT_EQ (bytesOf (folder.settings()), text);
        EXPECT_TRUE (folder.damaged().isEmpty());
        // Symlinks are not followed and only the settings file may be present, so no temporary
        // file from the failed write remains.
        EXPECT_EQ (folder.root.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1)
            << "something was left beside the file";

        // The form handed on holds the file's values.
        const auto canonical = StandaloneSettingsFile::canonicalText (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_TRUE (canonical.has_value());
        // The values are still handed on in the same canonical form canonicalText produces from
        // the file's text.
        EXPECT_EQ (result.canonical, *canonical);
    }
}
