/*
 * Unit tests for TalvorPresetMenu, the preset label that lists preset files under one folder,
 * shows the selected preset's name and appends "*" while the preset is marked as changed. One
 * fixture sets the menu on an example tree with r1.trmp selected, and state tables drive
 * selection, stepping, menu choices and the change flag through apply(). After each step the tests
 * check both the text and the flag. A second fixture pairs an empty folder with a processor, so
 * writePreset, readPreset and compareAndMarkPreset can be checked against the compressor
 * parameter. The cases cover files that must be refused: paths leading outside the folder, missing
 * or non-preset files, and malformed or oversized XML.
 */
#include "MenuTestSupport.h"
#include "WidgetTestSupport.h"
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "ui/components/TalvorPresetMenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sys/stat.h>

using namespace MenuTestSupport;
using namespace TestSupport;

namespace
{
// This is the only host parameter the file reads back, so its value after readPreset shows whether
// a preset was applied to the processor.
constexpr int compressorIndex = HostParameter::compressor;

/** The example tree under a preset menu that starts on r1. */
struct TalvorPresetMenuExample : ::testing::Test
{
    // The folder and extension are set before r1.trmp is selected, so that relative path is given
    // against the example tree already in place.
    void SetUp() override
    {
        folder.addExampleTree();
        menu.setDirectoryPath (folder.path());
        menu.setFileExtension ("*.trmp");
        menu.setSelectedFilePath ("r1.trmp");
    }

    // The folders are declared before the menu, so they are built first and destroyed after it, as
    // C++ destroys members in reverse order.
    ScratchFolder folder;
    TalvorPresetMenu menu{"presetMenu_"};
};

/** One event of the mark's life, and the label it should leave. */
enum class Event
{
    selectPath,
    selectId,
    next,
    previous,
    changed,
    chooseInMenu,
    setFlag
};

// One row of a state table: the event, its argument, and the label text and mark expected right
// after it.
struct Step
{
    Event event;
    juce::String argument; // the path, id or flag (1/0)
    // The whole label, including any "*".
    const char* text;
    // The expected value of isMarkedAsChanged(), which the setFlag rows show can differ from
    // whether "*" is shown.
    bool marked;
};

// Lets gtest print a failing step after "<<". The names array is indexed by the enumerator's
// value, so it must list them in the same order as Event.
std::ostream& operator<< (std::ostream& out, const Step& s)
{
    const char* names[] = {"selectPath", "selectId", "next", "previous", "changed", "chooseInMenu", "setFlag"};
    return out << names[(int) s.event] << " " << s.argument << " -> " << s.text;
}

// Makes the one menu call a step names. Id arguments go through getIntValue, so "5" becomes 5;
// setFlag counts only the exact text "1" as true.
void apply (TalvorPresetMenu& menu, const Step& s)
{
    switch (s.event)
    {
        case Event::selectPath:
            menu.setSelectedFilePath (s.argument);
            break;
        case Event::selectId:
            menu.setSelectedFileIndex (s.argument.getIntValue());
            break;
        case Event::next:
            menu.nextResult();
            break;
        case Event::previous:
            menu.previousResult();
            break;
        case Event::changed:
            menu.setPresetHasChanged();
            break;
        case Event::chooseInMenu:
            menu.handleMenuResult (s.argument.getIntValue());
            break;
        case Event::setFlag:
            menu.setMarkedAsChange (s.argument == "1");
            break;
    }
}

/** A preset folder that starts empty, and a processor. */
struct TalvorPresetMenuFiles : ::testing::Test
{
    void SetUp() override
    {
        menu.setDirectoryPath (folder.path());
        menu.setFileExtension ("*.trmp");
    }

    float compressor() { return processor.getParameter (compressorIndex); }

    ScratchFolder folder;
    ScratchFolder outside;
    LumidorRM4812AudioProcessor processor;
    TalvorPresetMenu menu{"presetMenu_"};
};
} // namespace

//==============================================================================
TEST_F (TalvorPresetMenuExample, MarkFollowsItsStateTable)
{
    // Worked through: a second "changed" adds no second "*". Setting the flag to 1 marks r2
    // without a "*", and "changed" adds none while it is set; once it is cleared, "changed" adds
    // "*". Menu id 0, id 0 for selectId and the out-of-range id 5 leave both label and mark alone.
    // Id 1 selects a1 and id 3 selects r1, each unmarked.
    const Step steps[] = {
        {Event::selectPath, "A/a2.trmp", "a2", false},
        {Event::changed, {}, "a2*", true},
        {Event::changed, {}, "a2*", true}, // one "*" only
        {Event::next, {}, "r1", false},
        {Event::selectPath, "B/elsewhere.trmp", "elsewhere*", true},
        {Event::changed, {}, "elsewhere*", true},
        {Event::selectPath, "r2.trmp", "r2", false},
        {Event::setFlag, "1", "r2", true}, // the flag alone
        {Event::changed, {}, "r2", true},
        {Event::setFlag, "0", "r2", false},
        {Event::changed, {}, "r2*", true},
        {Event::chooseInMenu, "0", "r2*", true}, // dismissed
        {Event::selectId, "0", "r2*", true},
        {Event::selectId, "5", "r2*", true}, // past the list
        {Event::selectId, "1", "a1", false},
        {Event::changed, {}, "a1*", true},
        {Event::previous, {}, "r2", false},
        {Event::changed, {}, "r2*", true},
        {Event::chooseInMenu, "3", "r1", false},
    };

    // Each step is applied, then the label and the mark are both checked; the step is printed with
    // any failure.
    for (const auto& s : steps)
    {
        apply (menu, s);
        EXPECT_EQ (menu.getText(), s.text) << s;
        EXPECT_EQ (menu.isMarkedAsChanged(), s.marked) << s;
    }

    // The path comes back relative to the folder, as it was given in SetUp.
    EXPECT_EQ (menu.getSelectedFilePath(), "r1.trmp");
}

TEST_F (TalvorPresetMenuExample, ChoosingTheSelectedPresetAgainReloadsItOnlyWhenMarked)
{
    // The lambda supplies the path half of each "path | text" record the listener keeps.
    RecordingListener listener ([&]
                                { return menu.getSelectedFilePath(); });
    menu.addListener (&listener);

    // Each listener call shows the selected path and the text at that moment.
    struct Case
    {
        Step step;
        const char* newCall; // nullptr: no listener call
    };
    const Case cases[] = {
        // Selected by path, never chosen in the menu: choosing it notifies.
        {{Event::chooseInMenu, "3", "r1", false}, "r1.trmp | r1"},
        {{Event::chooseInMenu, "3", "r1", false}, nullptr},
        // The new path is seen while the old text still shows.
        {{Event::chooseInMenu, "2", "a2", false}, "A/a2.trmp | r1"},
        {{Event::changed, {}, "a2*", true}, nullptr},
        // The marked preset chosen again is reloaded, the unmarked one not.
        {{Event::chooseInMenu, "2", "a2", false}, "A/a2.trmp | a2"},
        {{Event::chooseInMenu, "2", "a2", false}, nullptr},
    };

    // The whole list of calls is compared after every step, so an extra or missing notification at
    // any step fails at that step.
    juce::StringArray expectedCalls;

    for (const auto& c : cases)
    {
        apply (menu, c.step);

        if (c.newCall != nullptr)
            expectedCalls.add (c.newCall);

        EXPECT_EQ (menu.getText(), c.step.text) << c.step;
        EXPECT_EQ (menu.isMarkedAsChanged(), c.step.marked) << c.step;
        EXPECT_EQ (listener.calls, expectedCalls) << c.step;
    }

    menu.removeListener (&listener);
}

TEST_F (TalvorPresetMenuExample, ListenerMayRescanBeforeTheChosenNameIsShown)
{
    // The editor's handler can lead to a rescan; the chosen file's name is
    // still the one shown afterwards.
    RecordingListener listener ([&]
                                { return menu.getSelectedFilePath(); });
    // This runs inside the notification. A new file in folder A changes what a rescan lists, and
    // re-selecting the current path stands for the rescan the editor's handler can cause.
    listener.onCall = [&]
    {
        folder.add ("A/a0.trmp");
        menu.setSelectedFilePath (menu.getSelectedFilePath());
    };
    menu.addListener (&listener);

    // Item 2 is A/a2.trmp in the example tree, as in the table above.
    menu.handleMenuResult (2);
    EXPECT_EQ (menu.getSelectedFilePath(), "A/a2.trmp");
    EXPECT_EQ (menu.getText(), "a2");
    EXPECT_FALSE (menu.isMarkedAsChanged());

    menu.removeListener (&listener);
}

//==============================================================================
TEST_F (TalvorPresetMenuFiles, WriteReadAndCompareRoundTripThroughTheProcessor)
{
    // The value the preset stores. Every later differing value (0.1) lets a read or a compare show
    // its effect.
    processor.setParameter (compressorIndex, 0.8f);

    // A relative path with a sub-folder and a space in the name; the checks below show the
    // sub-folder is made and the label drops the folder and extension.
    menu.writePreset (&processor, "Sub/My Preset.trmp");
    const auto written = folder.root.getChildFile ("Sub/My Preset.trmp");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_TRUE (written.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ (menu.getSelectedFilePath(), "Sub/My Preset.trmp");
    EXPECT_EQ (menu.getText(), "My Preset");
    EXPECT_FALSE (menu.isMarkedAsChanged());

    // Comparing right after writing finds the same values, so the label stays unmarked.
    menu.compareAndMarkPreset (&processor);
    EXPECT_EQ (menu.getText(), "My Preset");

    processor.setParameter (compressorIndex, 0.1f);
    menu.compareAndMarkPreset (&processor);
    // A second compare after the change still gives a single "*".
    menu.compareAndMarkPreset (&processor);
    EXPECT_EQ (menu.getText(), "My Preset*");

    // Equal values never take the mark away.
    processor.setParameter (compressorIndex, 0.8f);
    menu.compareAndMarkPreset (&processor);
    EXPECT_EQ (menu.getText(), "My Preset*");

    // The relative and the absolute form of the same file are both read. Each starts from 0.1, so
    // a return of 1 together with 0.8 shows the file was applied.
    for (const auto& path : {juce::String ("Sub/My Preset.trmp"), written.getFullPathName()})
    {
        processor.setParameter (compressorIndex, 0.1f);
        EXPECT_EQ (menu.readPreset (&processor, path), 1) << path;
        EXPECT_FLOAT_EQ (compressor(), 0.8f) << path;
    }

    // A full path into a sub-folder is selected relative to the folder.
    menu.writePreset (&processor, folder.root.getChildFile ("Other/x.trmp").getFullPathName());
    EXPECT_TRUE (folder.root.getChildFile ("Other/x.trmp").existsAsFile());
    EXPECT_EQ (menu.getSelectedFilePath(), "Other/x.trmp");
    EXPECT_EQ (menu.getText(), "x");

    // ".." that stays inside the folder is followed as written.
    menu.writePreset (&processor, "Other/../inside.trmp");
    EXPECT_TRUE (folder.root.getChildFile ("inside.trmp").existsAsFile());
    EXPECT_EQ (menu.getText(), "inside");
    EXPECT_FALSE (menu.isMarkedAsChanged());
}

TEST_F (TalvorPresetMenuFiles, APresetNamedWithALeadingTildeSettlesThroughSavedStates)
{
    // The framework takes a path starting with '~' as a home folder: the
    // name must keep leading to the file in the preset folder however often
    // the state is saved and restored.
    for (const auto& typed : {juce::String ("./~user.trmp"), folder.root.getChildFile ("./~user.trmp").getFullPathName()})
    {
        SCOPED_TRACE (typed);
        processor.setParameter (compressorIndex, 0.3f);
        // The result carries an error message, which is printed if the write failed.
        const auto written = menu.writePreset (&processor, typed);
        ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
        ASSERT_TRUE (folder.root.getChildFile ("./~user.trmp").existsAsFile());
        EXPECT_EQ (menu.getText(), "~user");

        // As the window does with the saved name.
        processor.setPresetPath (0, 0, menu.getSelectedFilePath());
        // Whatever form the processor stores is the reference; each restore below must give it
        // back unchanged.
        const auto kept = processor.getPresetPath (0, 0);

        // The state goes processor to first and then first to second. A stored path that shifted
        // only when saved again would show on the second hop.
        LumidorRM4812AudioProcessor* from = &processor;
        LumidorRM4812AudioProcessor first, second;
        for (auto* to : {&first, &second})
        {
            juce::MemoryBlock state;
            from->getStateInformation (state);
            to->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (to->getPresetPath (0, 0), kept);
            from = to;
        }

        // Set away from 0.3, so reading the restored path must bring 0.3 back.
        processor.setParameter (compressorIndex, 0.9f);
        EXPECT_EQ (menu.readPreset (&processor, second.getPresetPath (0, 0)), 1);
        EXPECT_FLOAT_EQ (compressor(), 0.3f);
        menu.setSelectedFilePath (second.getPresetPath (0, 0));
        EXPECT_EQ (menu.getText(), "~user");
        EXPECT_FALSE (menu.isMarkedAsChanged());
    }
}

TEST_F (TalvorPresetMenuFiles, WithoutProcessorOrFileNothingIsReadOrWritten)
{
    // A valid, selected preset. It is the known-good file for the null-processor case and the
    // selection the failed write must keep.
    menu.writePreset (&processor, "p.trmp");
    // A well-formed XML file whose root is not a preset's, and a directory whose name carries the
    // preset extension.
    folder.add ("not a preset.trmp", "<?xml version=\"1.0\"?><other a=\"1\"/>");
    folder.folder ("Folder.trmp");

    menu.writePreset (nullptr, "new.trmp");
    EXPECT_FALSE (folder.root.getChildFile ("new.trmp").exists());
    EXPECT_EQ (menu.getSelectedFilePath(), "p.trmp");

    struct Case
    {
        LumidorRM4812AudioProcessor* processor;
        const char* path;
    };
    // Each case must return 0: a valid file with no processor, a missing file, the wrong root
    // element, a directory and an empty path.
    const Case cases[] = {
        {nullptr, "p.trmp"},
        {&processor, "missing.trmp"},
        {&processor, "not a preset.trmp"},
        {&processor, "Folder.trmp"},
        {&processor, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (menu.readPreset (c.processor, c.path), 0) << c.path << (c.processor == nullptr ? " without processor" : "");

    processor.setParameter (compressorIndex, 0.9f);

    // The parameter differs from anything stored, yet a selected file that is no preset, or is
    // missing, must not gain a mark from either compare.
    for (const char* selected : {"not a preset.trmp", "missing.trmp"})
    {
        menu.setSelectedFilePath (selected);
        menu.setMarkedAsChange (false);
        const auto text = menu.getText();
        menu.compareAndMarkPreset (&processor);
        menu.compareAndMarkPreset (nullptr);
        EXPECT_EQ (menu.getText(), text) << selected;
    }
}

TEST_F (TalvorPresetMenuFiles, HostilePathsNeitherWriteNorReadOutsideTheFolder)
{
    // The template is written at 0.25 and the processor then set to 0.75, so any read that went
    // through would show 0.25.
    processor.setParameter (compressorIndex, 0.25f);
    menu.writePreset (&processor, "template.trmp");
    const auto presetText = folder.root.getChildFile ("template.trmp").loadFileAsString();
    processor.setParameter (compressorIndex, 0.75f);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto escape = folder.root.getSiblingFile ("escape.trmp");
    // This path shares the folder's path as a string prefix, so only a check by whole path
    // components tells it apart from the folder.
    const auto sibling = juce::File (folder.path() + "-sibling/x.trmp");
    const auto victim = outside.add ("victim.trmp", presetText);
    // A linked directory and a linked file inside the folder, both leading to the victim outside
    // it.
    folder.link ("Out", outside.root);
    folder.link ("linked.trmp", victim);

    struct Case
    {
        juce::String path;
        juce::File reached; // where the path leads outside the folder
    };
    const Case cases[] = {
        {"../escape.trmp", escape},
        {"A/../../escape.trmp", escape},
        {folder.path() + "/../escape.trmp", escape},
        {folder.path() + "-sibling/x.trmp", sibling},
        {victim.getFullPathName(), victim},
        {"Out/victim.trmp", victim},
        {"linked.trmp", victim},
        {"~/home.trmp", home.getChildFile ("home.trmp")},
    };

    for (const auto& c : cases)
    {
        // Each target first holds a real preset. Unchanged text after the write shows nothing was
        // written, and a read there would find a valid file to load.
        c.reached.getParentDirectory().createDirectory();
        c.reached.replaceWithText (presetText);

        // A refused write is a failed write: it says so and leaves the
        // selection and the label as they were.
        EXPECT_TRUE (menu.writePreset (&processor, c.path).failed()) << "write " << c.path;
        EXPECT_EQ (c.reached.loadFileAsString(), presetText) << "write " << c.path;
        EXPECT_EQ (menu.getSelectedFilePath(), "template.trmp") << c.path;
        EXPECT_EQ (menu.getText(), "template") << c.path;

        EXPECT_EQ (menu.readPreset (&processor, c.path), 0) << "read " << c.path;
        EXPECT_FLOAT_EQ (compressor(), 0.75f) << "read " << c.path;

        // The victim stays because the symlink cases still point at it; the other targets are
        // removed so nothing is left in home or beside the folder.
        if (c.reached != victim)
            c.reached.deleteFile();
    }

    sibling.getParentDirectory().deleteRecursively();
}

TEST_F (TalvorPresetMenuFiles, HostilePresetFilesAreRefusedWithoutHangingOrMarking)
{
    // 4096 copies of a five-byte pattern, 20480 bytes in all.
    juce::MemoryBlock binary;
    for (int i = 0; i < 4096; ++i)
        binary.append ("\0\xff\xfe<\x01", 5);

    // 100000 nested talvorPatch elements.
    const juce::String deepNesting = juce::String::repeatedString ("<talvorPatch>", 100000) + juce::String::repeatedString ("</talvorPatch>", 100000);
    // Each entity repeats the previous one ten times (a 10 characters, b 100, c 1000, d 10000), so
    // the four &d; would expand to 40000 characters.
    const juce::String entityBomb = "<?xml version=\"1.0\"?><!DOCTYPE talvorPatch [<!ENTITY a \"aaaaaaaaaa\">"
                                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><talvorPatch>&d;&d;&d;&d;</talvorPatch>";
    // 6 MiB of text, 6291456 characters, inside one element.
    const juce::String huge = "<talvorPatch>" + juce::String::repeatedString ("x", 6 * 1024 * 1024) + "</talvorPatch>";

    folder.root.getChildFile ("binary.trmp").replaceWithData (binary.getData(), binary.getSize());
    folder.add ("deep.trmp", deepNesting);
    folder.add ("entities.trmp", entityBomb);
    folder.add ("huge.trmp", huge);
    folder.add ("truncated.trmp", "<?xml version=\"1.0\"?><talvorPatch><Properties");
    // A FIFO with no writer attached; the test finishing at all shows reading it did not wait on
    // it.
    ASSERT_EQ (::mkfifo (folder.root.getChildFile ("pipe.trmp").getFullPathName().toRawUTF8(), 0644), 0);

    processor.setParameter (compressorIndex, 0.6f);

    // Each file must be refused without touching the parameter. It is then selected and compared,
    // and it must never come out marked.
    for (const char* name : {"binary.trmp", "deep.trmp", "entities.trmp", "huge.trmp", "truncated.trmp", "pipe.trmp"})
    {
        EXPECT_EQ (menu.readPreset (&processor, name), 0) << name;
        EXPECT_FLOAT_EQ (compressor(), 0.6f) << name;

        menu.setSelectedFilePath (name);
        EXPECT_FALSE (menu.isMarkedAsChanged()) << name << " is listed";
        menu.compareAndMarkPreset (&processor);
        EXPECT_FALSE (menu.isMarkedAsChanged()) << name;
    }
}

//==============================================================================
TEST_F (TalvorPresetMenuFiles, CraftedPresetFilesAreRefusedAndTheOwnStillLoads)
{
    // Real preset files with text inside that derails an XML reader: a
    // reference running on into a CDATA section, comment or processing
    // instructions, tens of thousands of open tags behind it.
    processor.setParameter (compressorIndex, 0.35f);
    // The test's own preset is the template, so each crafted file below is valid apart from the
    // injected text.
    menu.writePreset (&processor, "own.trmp");
    const auto own = folder.root.getChildFile ("own.trmp").loadFileAsString();
    ASSERT_TRUE (own.contains ("<DeviceName>"));

    // 60000 open tags, never closed.
    const auto deep = juce::String::repeatedString ("<a>", 60000);
    const std::pair<const char*, juce::String> crafted[] = {
        {"cdata.trmp", "&#1<![CDATA[;" + deep + "]]>"},
        {"comment.trmp", "&#1<!--;" + deep + "-->"},
        {"instructions.trmp", "&#1<?a ;?>t<?b?>u"},
        {"name.trmp", "&bogus<![CDATA[;" + deep + "]]>"},
        // More distinct element names than any document of the product has.
        {"names.trmp", TestSupport::distinctElementNames (2000, 'n')},
    };

    processor.setParameter (compressorIndex, 0.6f);

    for (const auto& [name, payload] : crafted)
    {
        // The payload goes right after the opening DeviceName tag; the rest of the file stays the
        // processor's own output.
        folder.add (name, own.replace ("<DeviceName>", "<DeviceName>" + payload));
        EXPECT_EQ (menu.readPreset (&processor, name), 0) << name;
        EXPECT_FLOAT_EQ (compressor(), 0.6f) << name;

        menu.setSelectedFilePath (name);
        menu.compareAndMarkPreset (&processor);
        EXPECT_FALSE (menu.isMarkedAsChanged()) << name;
    }

    // After all the refusals the untouched preset still loads and restores 0.35.
    EXPECT_EQ (menu.readPreset (&processor, "own.trmp"), 1);
    EXPECT_FLOAT_EQ (compressor(), 0.35f);
}

TEST_F (TalvorPresetMenuExample, RealPopUpDismissedKeepsTheMarkAndMayOutliveTheMenu)
{
    // Pop-ups need a display; without one the test is skipped rather than failed.
    if (! prepareDisplayForPopUps())
        GTEST_SKIP() << "no display";

    // The menu needs a size for the click at (10, 10) to land inside it. It is marked before the
    // pop-up opens, so the dismissal can be seen to keep the mark.
    menu.setBounds (0, 0, 200, 24);
    menu.setPresetHasChanged();

    // The click opens the pop-up as the one modal component.
    menu.mouseDown (WidgetTestSupport::mouseAt (menu, {10.0f, 10.0f}));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);

    // The pending messages are run so the dismissal's result reaches the menu before the checks.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runPendingMessages();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    // A dismissed real pop-up leaves "r1*" and the mark, like menu id 0 in the table.
    EXPECT_EQ (menu.getText(), "r1*");
    EXPECT_TRUE (menu.isMarkedAsChanged());

    // The editor closes while the pop-up is open.
    expectOpenPopUpGoesWithItsMenu<TalvorPresetMenu> (folder.path());
}
