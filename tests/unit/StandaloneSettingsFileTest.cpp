#include "plugin/StandaloneSettingsFile.h"
#include "../support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <sys/stat.h>

// The standalone app's settings file, checked before the framework's
// settings reader sees it.

namespace
{
struct Folder
{
    juce::File root = juce::File::createTempFile ("settings");

    Folder() { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }

    juce::File settings() const { return root.getChildFile ("App.settings"); }

    juce::Array<juce::File> damaged() const
    {
        return root.findChildFiles (juce::File::findFilesAndDirectories, false, "App.settings.damaged-*");
    }
};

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
    setup.setAttribute ("audioOutputDeviceName", "Card & \"Co\" <1> \xc3\xa9");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Keys");
    properties.setValue ("audioSetup", &setup);

    juce::MemoryBlock state;
    for (int i = 0; i < 1000; ++i)
        state.append (&i, 1);
    properties.setValue ("filterState", state.toBase64Encoding());
    properties.setValue ("shouldMuteInput", true);
    properties.setValue ("windowX", 120);
    properties.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/u/Drums & Bass/\xc3\xa9t\xc3\xa9.state"));
    ASSERT_TRUE (properties.saveIfNeeded());
}

juce::StringPairArray valuesReadByTheFramework (const juce::File& file)
{
    juce::PropertiesFile properties (file, options());
    return properties.getAllProperties();
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

TEST (StandaloneSettingsFile, TheFrameworksOwnFileIsLeftAlone)
{
    Folder folder;
    EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::absent);

    writeLikeTheFramework (folder.settings());
    const auto before = bytesOf (folder.settings());

    EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::intact);
    EXPECT_EQ (bytesOf (folder.settings()), before);
    EXPECT_TRUE (folder.damaged().isEmpty());
}

TEST (StandaloneSettingsFile, ReadableSettingsInAnotherFormAreWrittenBackWithTheSameValues)
{
    Folder folder;
    writeLikeTheFramework (folder.settings());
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
        const auto expected = valuesReadByTheFramework (folder.settings());

        EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::rewritten);
        EXPECT_EQ (valuesReadByTheFramework (folder.settings()), expected);
        EXPECT_TRUE (folder.damaged().isEmpty());

        // Now in the framework's form: left alone from then on.
        EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::intact);
    }

    EXPECT_EQ (original["audioSetup"], valuesReadByTheFramework (folder.settings())["audioSetup"]);
}

TEST (StandaloneSettingsFile, DamagedFilesAreMovedAsideUntouched)
{
    const auto crafted = "&#1<![CDATA[;" + TestSupport::repeated ("<a>", 50000) + "]]>";
    const auto settings = [] (const std::string& values)
    { return "<?xml version=\"1.0\"?><PROPERTIES>" + values + "</PROPERTIES>"; };

    const std::pair<const char*, std::string> cases[] = {
        {"deep nesting", settings (TestSupport::repeated ("<VALUE>", 30000) + TestSupport::repeated ("</VALUE>", 30000))},
        {"crafted text inside the root", settings ("<VALUE name=\"x\">" + crafted + "</VALUE>")},
        {"crafted text in a value attribute", settings ("<VALUE name=\"audioSetup\" val=\"" + TestSupport::escaped (crafted) + "\"/>")},
        {"markup the reader refuses in a value", settings ("<VALUE name=\"lastStateFile\" val=\"a&lt;b\"/>")},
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
        Folder folder;
        // (Writing no bytes would delete the file.)
        ASSERT_TRUE (text.empty() ? folder.settings().create().wasOk() : folder.settings().replaceWithData (text.data(), text.size()));

        const auto result = StandaloneSettingsFile::prepare (folder.settings());
        EXPECT_EQ (result.outcome, StandaloneSettingsFile::Outcome::movedAside);
        EXPECT_FALSE (folder.settings().exists());
        ASSERT_EQ (folder.damaged().size(), 1);
        EXPECT_EQ (folder.damaged()[0], result.movedTo);
        EXPECT_TRUE (bytesOf (result.movedTo) == text);
    }

    // Not a file at all: a folder, or a pipe that would block the reader.
    Folder folder;
    ASSERT_TRUE (folder.settings().createDirectory());
    EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::movedAside);
    ASSERT_EQ (::mkfifo (folder.settings().getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (StandaloneSettingsFile::prepare (folder.settings()).outcome, StandaloneSettingsFile::Outcome::movedAside);
    EXPECT_EQ (folder.damaged().size(), 2) << "a second damaged file got a name of its own";
}

TEST (StandaloneSettingsFile, SavedStateLengthMustMatchItsText)
{
    juce::MemoryBlock block ("abcdefg", 7);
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
