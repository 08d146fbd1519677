#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The modal state of one dialog that lies over its parent.

    A dialog shown from inside another dialog takes the modal state from its
    parent and gives it back when it hides, so that exactly one dialog of a
    stack is modal at a time. Modal loops are off in the plug-in, so the modal
    state is entered without waiting and nothing waits for the dialog.

    The hand-back is tied to the hand-over: only a parent whose modal state
    this dialog took gets it back, so hiding a dialog that was never shown,
    hiding it twice, or showing it twice can neither leave the editor inert
    nor make a hidden parent modal. */
class TalvorModalHandOver
{
public:
    /** Makes dialog modal (keyboard focus taken, no callback, not deleted when
        dismissed) and visible. With handOver on and the parent the front modal
        component, the parent leaves its modal state first. A dialog that is
        modal already stays as it is. */
    void enter (juce::Component& dialog, bool handOver);

    /** Ends dialog's modal state, gives the modal state back to the parent it
        was taken from (when that parent is still visible and not modal), then
        makes dialog invisible. */
    void leave (juce::Component& dialog);

    /** True when target is outside the plug-in editor that dialog lies in:
        the window the host or the standalone app puts around the editor.
        A dialog's modal state is meant to hold up the editor underneath
        only, so that closing the window always works. False for a dialog
        outside any editor. */
    static bool liesOutsideTheEditor (const juce::Component& dialog, const juce::Component* target);

    /** For a dialog's keyPressed(): a key that reaches the dialog itself
        while the keyboard focus is outside it goes to the dialog's text box,
        which takes the focus, and true is returned when the box used it.
        A window that gets the focus back from the windowing system hands it
        to the control that had it when the window lost it, which can be one
        behind the dialog (the button that opened the menu the dialog was
        chosen from): its keys come to the modal dialog, and the user, who
        sees the text box waiting, meant them for the box. */
    static bool passKeyToTextBox (juce::Component& dialog, juce::TextEditor* box, const juce::KeyPress& key);

    /** For a dialog's createKeyboardFocusTraverser(): the keyboard focus
        given to the dialog as a whole goes to its text box (while the box is
        showing and enabled), not to the first control in reading order.
        The framework does that whenever a dialog shown over this one hides
        with the focus inside it (a message's OK clicked, a new folder made):
        the user goes on typing where the dialog left off. */
    static std::unique_ptr<juce::ComponentTraverser> textBoxFirstTraverser (juce::TextEditor* box);

private:
    bool tookFromParent = false;
};
