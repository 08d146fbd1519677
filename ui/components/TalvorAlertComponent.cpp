#include "TalvorAlertComponent.h"

#include "LumidorDialogBoxBinImg.h"

namespace
{
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

const juce::Colour dialogTextColour (211, 211, 211);

/** The message text. Lines break only between words; a word wider than the
    label (a web address, a long preset path) keeps a line of its own and is
    drawn narrower to fit, never split. */
class MessageLabel : public juce::Label
{
public:
    using juce::Label::Label;

    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (backgroundColourId));

        auto& lf = getLookAndFeel();
        const auto font = lf.getLabelFont (*this);
        const auto area = lf.getLabelBorderSize (*this).subtractedFrom (getLocalBounds()).toFloat();
        const auto lines = TalvorAlertComponent::breakIntoLines (getText(), font, area.getWidth());
        const auto lineHeight = font.getHeight();
        const auto justification = getJustificationType();
        const auto blockHeight = lineHeight * (float) lines.size();

        auto y = area.getY();

        if (justification.testFlags (juce::Justification::bottom))
            y = area.getBottom() - blockHeight;
        else if (! justification.testFlags (juce::Justification::top))
            y = area.getCentreY() - blockHeight * 0.5f;

        g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));

        for (const auto& line : lines)
        {
            auto lineFont = font;
            const auto width = font.getStringWidthFloat (line);

            if (width > area.getWidth())
                lineFont.setHorizontalScale (font.getHorizontalScale() * area.getWidth() / width * 0.99f);

            g.setFont (lineFont);
            g.drawText (line, juce::Rectangle<float> (area.getX(), y, area.getWidth(), lineHeight), justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred, false);
            y += lineHeight;
        }
    }
};
} // namespace

juce::StringArray TalvorAlertComponent::breakIntoLines (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray lines;

    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;

        for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            if (word.isEmpty())
                continue;

            const auto candidate = line.isEmpty() ? word : line + " " + word;

            if (line.isNotEmpty() && font.getStringWidthFloat (candidate) > width)
            {
                lines.add (line);
                line = word;
            }
            else
            {
                line = candidate;
            }
        }

        lines.add (line);
    }

    return lines;
}

TalvorAlertComponent::TalvorAlertComponent (const juce::String& componentName, int iconIdToUse, int okImageIdToUse, int cancelImageIdToUse)
    : juce::Component (componentName)
    , iconId (iconIdToUse)
    , okImageId (okImageIdToUse)
    , cancelImageId (cancelImageIdToUse)
{
    backgroundImage = decode (LumidorDialogBoxBinImg::dialog_box_clean_png, LumidorDialogBoxBinImg::dialog_box_clean_pngSize);
    setSize (backgroundImage.getWidth(), backgroundImage.getHeight());

    iconImage = loadIconImage (iconId);

    needChangeParentModal (false);

    titleText_ = std::make_unique<MessageLabel> ("titleText_", juce::String());
    addAndMakeVisible (titleText_.get());
    titleText_->setJustificationType (juce::Justification::centred);
    titleText_->setColour (juce::Label::textColourId, dialogTextColour);

    okButton_ = std::make_unique<Talvor2StateKickButton> ("OK");
    addAndMakeVisible (okButton_.get());
    okButton_->setImage (loadButtonImage (okImageId));
    okButton_->addListener (this);

    cancelButton_ = std::make_unique<Talvor2StateKickButton> ("CANCEL");
    addAndMakeVisible (cancelButton_.get());
    cancelButton_->setImage (loadButtonImage (cancelImageId));
    cancelButton_->addListener (this);

    setVisible (false);
}

TalvorAlertComponent::~TalvorAlertComponent()
{
    // No hand-back here: the parent may be half destroyed. A modal component
    // that is deleted leaves the framework's modal stack by itself.
    titleText_.reset();
    okButton_.reset();
    cancelButton_.reset();
}

void TalvorAlertComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton_.get())
        okButtonClicked();
    else if (button == cancelButton_.get())
        cancelButtonClicked();
}

void TalvorAlertComponent::setTitle (const juce::String& text)
{
    titleText_->setText (text, juce::dontSendNotification);
}

void TalvorAlertComponent::show (int numButtons, int newIconId)
{
    if (numButtons < 1 || numButtons > 2)
        return;

    modalHandOver.enter (*this, changeParentModal);

    if (newIconId != iconId)
    {
        iconId = newIconId;
        iconImage = loadIconImage (iconId);
    }

    titleText_->setBounds (proportionOfWidth (0.1f), proportionOfHeight (0.3f), proportionOfWidth (0.8f), proportionOfHeight (0.4f));

    if (numButtons == 2)
    {
        okButton_->setBounds (16, 307, 132, 51);
        cancelButton_->setBounds (179, 307, 132, 51);
        cancelButton_->setVisible (true);
    }
    else
    {
        okButton_->setBounds (97, 307, 132, 51);
        cancelButton_->setVisible (false);
    }

    setVisible (true);
    repaint();
}

void TalvorAlertComponent::hide()
{
    modalHandOver.leave (*this);
}

void TalvorAlertComponent::okButtonClicked()
{
    hide();
}

void TalvorAlertComponent::cancelButtonClicked()
{
    hide();
}

void TalvorAlertComponent::needChangeParentModal (bool on)
{
    changeParentModal = on;
}

void TalvorAlertComponent::paint (juce::Graphics& g)
{
    g.drawImageAt (backgroundImage, 0, 0);

    if (iconImage.isValid())
        g.drawImageAt (iconImage, proportionOfWidth (0.5f) - iconImage.getWidth() / 2, 12);
}

juce::Image TalvorAlertComponent::loadButtonImage (int id)
{
    using namespace LumidorDialogBoxBinImg;

    switch (id)
    {
        case cancelButtonImage:
        case 4:
            return decode (cancel_png, cancel_pngSize);
        case saveButtonImage:
            return decode (save_png, save_pngSize);
        case newFolderButtonImage:
            return decode (newfolder_png, newfolder_pngSize);
        case downloadButtonImage:
            return decode (download_png, download_pngSize);
        case overwriteButtonImage:
            return decode (overwrite_png, overwrite_pngSize);
        default:
            return decode (ok_png, ok_pngSize);
    }
}

juce::Image TalvorAlertComponent::loadIconImage (int id)
{
    using namespace LumidorDialogBoxBinImg;

    switch (id)
    {
        case okStripIcon:
            return decode (ok_png, ok_pngSize);
        case checkMarkIcon:
            return decode (icononly_smile_png, icononly_smile_pngSize);
        case crossIcon:
            return decode (icononly_frown_png, icononly_frown_pngSize);
        default:
            return decode (icononly_asterix_png, icononly_asterix_pngSize);
    }
}

bool TalvorAlertComponent::canModalEventBeSentToComponent (const juce::Component* target)
{
    return TalvorModalHandOver::liesOutsideTheEditor (*this, target);
}
