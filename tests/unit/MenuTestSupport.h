#pragma once

#include "../support/TestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Test helpers for the folder-tree menus: a compact text form of a pop-up
    menu, and a label listener that records what it saw. */
namespace MenuTestSupport
{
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
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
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
    TestSupport::runPendingMessages();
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
