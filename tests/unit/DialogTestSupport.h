#pragma once

#include "../support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <string>

/** Helpers for the dialog tests: reading the modal stack and the buttons'
    state, pressing keys and clicking. */
namespace DialogTestSupport
{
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
    if (std::abs (c->getAlpha() - 0.5f) < 0.01f && ! c->isEnabled())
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
    TestSupport::runPendingMessages();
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

} // namespace DialogTestSupport
