#pragma once

#include "EditorTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A component shown as a window of its own on the (virtual) display and
    driven through that window: mouse presses and keys arrive as the
    windowing system would deliver them, so hit-testing, the modal state and
    the keyboard focus decide where they go, as they do for a user. */
namespace OnScreenSupport
{
class OnScreen
{
public:
    explicit OnScreen (juce::Component& windowToShow)
        : window (windowToShow)
    {
        window.setTopLeftPosition (40, 40);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);

        // The window takes keys only once it is mapped and focused; the focus
        // is asked for again until the mapped window takes it.
        const auto ready = [this]
        { return window.isShowing() && peer().isFocused(); };
        for (int i = 0; i < 200 && ! ready(); ++i)
        {
            peer().grabFocus();
            TestSupport::waitUntil (ready, 10);
        }
    }

    ~OnScreen()
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    juce::ComponentPeer& peer() const
    {
        auto* p = window.getPeer();

        if (p == nullptr)
            throw std::runtime_error ("the window has no peer");

        return *p;
    }

    bool isFocused() const { return peer().isFocused(); }

    /** A left click at a point of the window, or of one of its children. */
    void click (juce::Point<int> position)
    {
        const auto at = position.toFloat();
        send (at, {});
        send (at, juce::ModifierKeys::leftButtonModifier);
        send (at, {});
        settle();
    }

    void click (juce::Component& target, juce::Point<int> positionInTarget)
    {
        click (window.getLocalPoint (&target, positionInTarget));
    }

    void clickCentreOf (juce::Component& target)
    {
        click (target, target.getLocalBounds().getCentre());
    }

    void press (const juce::KeyPress& key)
    {
        peer().handleKeyPress (key);
        settle();
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            peer().handleKeyPress (juce::KeyPress ((int) c, {}, c));

        settle();
    }

    /** Lets what an action started finish: its messages delivered, and the
        keyboard focus in one of the program's windows again (a pop-up menu
        takes it while open; the X server hands it back as an event). */
    static void settle()
    {
        TestSupport::runPendingMessages();
        TestSupport::waitUntil ([]
                                {
                                    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
                                        if (juce::ComponentPeer::getPeer (i)->isFocused())
                                            return true;
                                    return false; });
        TestSupport::runPendingMessages();
    }

private:
    void send (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags());
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, (juce::int64) juce::Time::getMillisecondCounter() + (time += 10));
    }

    juce::Component& window;
    juce::int64 time = 0;
};

/** The pop-up menu window that is open now, or nullptr. */
inline juce::Component* openMenuWindow()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isVisible())
            return c;

    return nullptr;
}

/** Chooses the n-th entry (1-based, separators not counted) of the open
    pop-up menu with the keyboard, as a user can. */
inline void chooseMenuEntry (int n)
{
    auto* menu = openMenuWindow();
    ASSERT_NE (menu, nullptr);

    for (int i = 0; i < n; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The menu closes and then delivers its answer.
    EXPECT_TRUE (TestSupport::waitUntil ([]
                                         { return openMenuWindow() == nullptr; }))
        << "the menu stayed open";
    OnScreen::settle();
}
} // namespace OnScreenSupport
