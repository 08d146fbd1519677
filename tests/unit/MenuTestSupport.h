#pragma once

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace juce
{
// The framework's one-message pump on Linux; its public wrappers exist only
// with modal loops, which this build forbids.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Test helpers for the folder-tree menus: a scratch folder tree below the
    test run's temporary HOME, a compact text form of a pop-up menu, and a
    label listener that records what it saw. */
namespace MenuTestSupport
{
/** A fresh, empty folder below HOME that is removed again at the end. */
struct ScratchFolder
{
    ScratchFolder()
        : root (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                    .getChildFile ("menu-tests")
                    .getNonexistentChildFile ("tree", {}, false))
    {
        root.createDirectory();
    }

    ~ScratchFolder()
    {
        // Folders a test locked must be opened again before they can go.
        for (const auto& f : root.findChildFiles (juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::no))
            f.setReadOnly (false);

        root.setReadOnly (false);
        root.deleteRecursively (false);
    }

    /** Creates the file (and its folders) with the given content. */
    juce::File add (const juce::String& relativePath, const juce::String& content = "x") const
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    /** A symbolic link at relativePath that points to target. */
    juce::File link (const juce::String& relativePath, const juce::File& target) const
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        target.createSymbolicLink (file, true);
        return file;
    }

    juce::File folder (const juce::String& relativePath) const
    {
        const auto dir = root.getChildFile (relativePath);
        dir.createDirectory();
        return dir;
    }

    /** The Part's example tree: r1, r2 in the root, a1, a2 in A. */
    void addExampleTree() const
    {
        add ("r1.trmp");
        add ("r2.trmp");
        add ("A/a1.trmp");
        add ("A/a2.trmp");
    }

    juce::String path() const { return root.getFullPathName(); }

    juce::File root;
};

/** A menu as text: items "name#id" ("+" in front when ticked), sub-menus
    "name[...]", separated by commas. */
inline juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
            parts.add (item.text + "[" + describe (*item.subMenu) + "]");
        else
            parts.add ((item.isTicked ? "+" : "") + item.text + "#" + juce::String (item.itemID));
    }

    return parts.joinIntoString (",");
}

/** True when pop-up windows can be shown. The test program's main creates
    the window-manager atoms a bare virtual display lacks, so a display is all
    that pop-ups need. */
inline bool prepareDisplayForPopUps()
{
    return !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

/** Runs the framework's pending messages (pop-up callbacks arrive that way). */
inline void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Opens a fresh menu's pop-up over the folder and destroys the menu (the
    editor closing) while the pop-up is open: the pop-up must go with it. */
template <typename Menu>
void expectOpenPopUpGoesWithItsMenu (const juce::String& folderPath)
{
    auto doomed = std::make_unique<Menu> ("presetMenu_");
    doomed->setDirectoryPath (folderPath);
    doomed->setBounds (0, 0, 200, 24);
    doomed->mouseDown (WidgetTestSupport::mouseAt (*doomed, {10.0f, 10.0f}));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);

    doomed.reset();
    runPendingMessages();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

/** Records each listener call with the label's path and text at that moment. */
struct RecordingListener : juce::Label::Listener
{
    explicit RecordingListener (std::function<juce::String()> pathNow)
        : selectedPath (std::move (pathNow))
    {
    }

    void labelTextChanged (juce::Label* label) override
    {
        calls.add (selectedPath() + " | " + label->getText());

        if (onCall)
            onCall();
    }

    std::function<juce::String()> selectedPath;
    std::function<void()> onCall;
    juce::StringArray calls;
};
} // namespace MenuTestSupport
