#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <string>

namespace juce
{
// The framework's own one-message dispatch; the blocking dispatch loops are
// compiled out with modal loops off, and triggered clicks arrive as messages.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Helpers for the dialog tests: delivering queued messages, finding
    children by name or type, and reading the modal stack. */
namespace DialogTestSupport
{
/** Delivers queued messages for a while (triggered clicks, list scans). */
inline void pumpMessages (int milliseconds = 30)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

template <typename T = juce::Component>
T* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return dynamic_cast<T*> (child);

    return nullptr;
}

template <typename T>
T* childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            return typed;

    return nullptr;
}

inline juce::Component* frontModal()
{
    return juce::Component::getCurrentlyModalComponent();
}

inline int numModal()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

/** "on" (alpha 1, enabled), "off" (alpha 0.5, disabled) or what it is. */
inline std::string usability (const juce::Component* c)
{
    if (c == nullptr)
        return "missing";

    if (c->getAlpha() == 1.0f && c->isEnabled())
        return "on";

    // The framework keeps the alpha in eight bits.
    if (std::abs (c->getAlpha() - 0.5f) < 0.01f && !c->isEnabled())
        return "off";

    return "alpha " + std::to_string (c->getAlpha()) + (c->isEnabled() ? " enabled" : " disabled");
}

inline void pressKey (juce::Component& c, int keyCode)
{
    c.keyPressed (juce::KeyPress (keyCode));
}

/** A click as the user makes it: through the button's message, so disabled
    buttons drop it. */
inline void click (juce::Button* button)
{
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    pumpMessages();
}

/** The editor's part: a 325 x 454 parent with one control of its own. */
struct EditorStandIn
{
    EditorStandIn()
    {
        editor.setSize (325, 454);
        editor.addAndMakeVisible (control);
        control.setBounds (10, 10, 50, 20);
    }

    bool controlBlocked() const { return control.isCurrentlyBlockedByAnotherModalComponent(); }

    juce::Component editor;
    juce::TextButton control{"control"};
};

/** A temporary folder, deleted with the object. */
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("dialogs");
};
} // namespace DialogTestSupport
