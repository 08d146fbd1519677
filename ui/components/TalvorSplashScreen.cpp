/*
 * Shows the embedded about image as a hidden-by-default modal overlay sized to that image, with a
 * version label on it. show() enters the modal state and hide() leaves it; a click anywhere on the
 * image hides it.
 */
#include "TalvorSplashScreen.h"

#include "LumidorRM4812BinImg.h"
#include "TalvorModalHandOver.h"

TalvorSplashScreen::TalvorSplashScreen (const juce::String& componentName)
    : juce::Component (componentName)
{
    // An image that fails to load gives a 0 by 0 size, and paint then draws nothing.
    image = juce::ImageFileFormat::loadFrom (LumidorRM4812BinImg::about_png, (size_t) LumidorRM4812BinImg::about_pngSize);
    setSize (image.getWidth(), image.getHeight());

    versionLabel_ = std::make_unique<juce::Label> ("versionLabel_", juce::String());
    addAndMakeVisible (versionLabel_.get());
    versionLabel_->setBounds (150, 112, 100, 16);
    versionLabel_->setJustificationType (juce::Justification::bottomLeft);
    versionLabel_->setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));

    setVisible (false);
}

TalvorSplashScreen::~TalvorSplashScreen()
{
    versionLabel_.reset();
}

void TalvorSplashScreen::setVersion (juce::String& text)
{
    versionLabel_->setText (text, juce::dontSendNotification);
}

void TalvorSplashScreen::show()
{
    // Modal with focus, no callback, and not deleted when dismissed, so the same component can be
    // shown again; hide() exits with 1.
    enterModalState (true, nullptr, false);
    setVisible (true);
}

void TalvorSplashScreen::hide()
{
    exitModalState (1);
    setVisible (false);
}

void TalvorSplashScreen::mouseDown (const juce::MouseEvent&)
{
    hide();
}

void TalvorSplashScreen::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    g.drawImage (image, 0, 0, proportionOfWidth (1.0f), proportionOfHeight (1.0f), 0, 0, image.getWidth(), image.getHeight(), false);
}

bool TalvorSplashScreen::canModalEventBeSentToComponent (const juce::Component* target)
{
    // While modal, an event still reaches a target only when
    // TalvorModalHandOver::liesOutsideTheEditor accepts it for this component.
    return TalvorModalHandOver::liesOutsideTheEditor (*this, target);
}
