#include "TalvorModalHandOver.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** The framework's keyboard order, except that the text box comes first. */
class TextBoxFirstTraverser : public juce::KeyboardFocusTraverser
{
public:
    explicit TextBoxFirstTraverser (juce::TextEditor* boxToFavour)
        : box (boxToFavour)
    {
    }

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        if (box != nullptr && parent != nullptr && parent->isParentOf (box) && box->isShowing() && box->isEnabled())
            return box;

        return juce::KeyboardFocusTraverser::getDefaultComponent (parent);
    }

private:
    juce::Component::SafePointer<juce::TextEditor> box;
};
} // namespace

void TalvorModalHandOver::enter (juce::Component& dialog, bool handOver)
{
    if (dialog.isCurrentlyModal (false))
    {
        // Shown again while up: entering twice would stack the dialog on
        // itself, and taking from the parent again would lose what was taken.
        dialog.setVisible (true);
        return;
    }

    auto* parent = dialog.getParentComponent();
    tookFromParent = false;

    if (handOver && parent != nullptr && juce::Component::getCurrentlyModalComponent() == parent)
    {
        parent->exitModalState (1);
        tookFromParent = true;
    }

    dialog.enterModalState (true, nullptr, false);
    dialog.setVisible (true);
}

void TalvorModalHandOver::leave (juce::Component& dialog)
{
    dialog.exitModalState (1);

    auto* parent = dialog.getParentComponent();

    if (tookFromParent && parent != nullptr && parent->isVisible() && ! parent->isCurrentlyModal (false))
        parent->enterModalState (true, nullptr, false);

    tookFromParent = false;
    dialog.setVisible (false);
}

bool TalvorModalHandOver::liesOutsideTheEditor (const juce::Component& dialog, const juce::Component* target)
{
    const auto* editor = dialog.findParentComponentOfClass<juce::AudioProcessorEditor>();

    return editor != nullptr && target != nullptr && target != editor && ! editor->isParentOf (target);
}

bool TalvorModalHandOver::passKeyToTextBox (juce::Component& dialog, juce::TextEditor* box, const juce::KeyPress& key)
{
    if (box == nullptr || ! box->isShowing() || ! box->isEnabled() || dialog.hasKeyboardFocus (true))
        return false;

    box->grabKeyboardFocus();

    // Where the window cannot take the focus (a host that keeps it and passes
    // the keys on), the box still takes the key.
    return box->keyPressed (key);
}

std::unique_ptr<juce::ComponentTraverser> TalvorModalHandOver::textBoxFirstTraverser (juce::TextEditor* box)
{
    return std::make_unique<TextBoxFirstTraverser> (box);
}
