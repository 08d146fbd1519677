/*
 * A dialog panel with a message label, an icon picture and one or two image buttons, hidden until
 * show is called. show enters the modal hand-over, places the label and buttons, and then gives
 * the label the part of itself that the icon's drawn pixels and the visible buttons leave free.
 * The label's paint calls layOutMessage, which first drops folders from quoted paths, then shrinks
 * the font one unit at a time, and last cuts lines. hide and both buttons' handlers end in leaving
 * the modal hand-over.
 */
#include "TalvorAlertComponent.h"

#include "LumidorDialogBoxBinImg.h"

namespace
{
// A block that cannot be read gives an invalid image; paint and getIconArea check the icon for
// that.
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

const juce::Colour dialogTextColour (211, 211, 211);

/** The message text, laid out by TalvorAlertComponent::layOutMessage inside
    the part of the label that the icon and the buttons leave free. */
class MessageLabel : public juce::Label
{
public:
    using juce::Label::Label;

    /** Where the text goes, in the label's coordinates; empty: the whole
        label less its border. */
    juce::Rectangle<int> textArea;

    // The layout is redone on every paint, so a new text or font takes effect with no extra step.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (backgroundColourId));

        auto& lf = getLookAndFeel();
        const auto inner = lf.getLabelBorderSize (*this).subtractedFrom (getLocalBounds());
        const auto area = (textArea.isEmpty() ? inner : textArea).toFloat();
        const auto layout = TalvorAlertComponent::layOutMessage (getText(), lf.getLabelFont (*this), area.getWidth(), area.getHeight());
        const auto lineHeight = layout.font.getHeight();
        const auto justification = getJustificationType();
        const auto blockHeight = lineHeight * (float) layout.lines.size();

        auto y = area.getY();

        // Bottom justification puts the last line on the area's bottom; with neither top nor
        // bottom the block is centred. For example, 3 lines of height 14 in an area 100 high from
        // 0 start at 50 - 21 = 29.
        if (justification.testFlags (juce::Justification::bottom))
            y = area.getBottom() - blockHeight;
        else if (! justification.testFlags (juce::Justification::top))
            y = area.getCentreY() - blockHeight * 0.5f;

        g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));

        for (const auto& line : layout.lines)
        {
            auto lineFont = layout.font;
            const auto width = lineFont.getStringWidthFloat (line);

            if (width > area.getWidth())
                lineFont.setHorizontalScale (lineFont.getHorizontalScale() * area.getWidth() / width * 0.99f);

            g.setFont (lineFont);
            g.drawText (line, juce::Rectangle<float> (area.getX(), y, area.getWidth(), lineHeight), justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred, false);
            y += lineHeight;
        }
    }
};

/** A word that is a file path rather than a web address: one that may be
    broken after its separators. */
bool isPath (const juce::String& word)
{
    return word.containsChar ('/') && ! word.contains ("://");
}

/** Lines below a font this small are no longer readable on the panel. */
constexpr float smallestMessageFontHeight = 10.0f;
} // namespace

// Greedy breaking per paragraph: each word joins the current line while the joined line fits the
// width; otherwise the line is closed and the word starts the next one. Each paragraph adds at
// least one line, even an empty one, so blank lines in the text stay.
juce::StringArray TalvorAlertComponent::breakIntoLines (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray lines;

    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;

        for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            // Runs of spaces give empty tokens, which are skipped so they neither add spaces nor
            // start lines.
            if (word.isEmpty())
                continue;

            const auto candidate = line.isEmpty() ? word : line + " " + word;

            if (font.getStringWidthFloat (candidate) <= width)
            {
                line = candidate;
                continue;
            }

            if (line.isNotEmpty())
                lines.add (line);

            line = word;

            // A too-wide word that is not a path stays whole on its own line; the label squeezes
            // it when drawing.
            if (font.getStringWidthFloat (word) <= width || ! isPath (word))
                continue;

            // A path too wide for a line goes on over several, each broken
            // after a separator; the last piece stays open for what follows.
            line.clear();

            // Each piece runs up to and including a slash, so "/usr/share/x" gives "/", "usr/",
            // "share/" and "x". A line is closed only when it already holds something, so a single
            // piece wider than the width still gets a line of its own.
            for (int start = 0; start < word.length();)
            {
                const auto slash = word.indexOfChar (start, '/');
                const auto end = slash < 0 ? word.length() : slash + 1;
                const auto piece = word.substring (start, end);

                if (line.isNotEmpty() && font.getStringWidthFloat (line + piece) > width)
                {
                    lines.add (line);
                    line.clear();
                }

                line += piece;
                start = end;
            }
        }

        lines.add (line);
    }

    return lines;
}

// Replaces the middle folders of each double-quoted path with "..." so that foldersToDrop of them
// are gone, keeping the file name. Quoted text without a path is copied unchanged, and once no
// closing quote is found the rest is copied as it stands.
juce::String TalvorAlertComponent::shortenQuotedPaths (const juce::String& text, int foldersToDrop)
{
    if (foldersToDrop <= 0)
        return text;

    juce::String result;

    for (int start = 0;;)
    {
        const auto open = text.indexOfChar (start, '"');
        const auto close = open < 0 ? -1 : text.indexOfChar (open + 1, '"');

        if (close < 0)
            return result + text.substring (start);

        const auto quoted = text.substring (open + 1, close);
        result += text.substring (start, open + 1);
        start = close;

        if (! isPath (quoted))
        {
            result += quoted;
            continue;
        }

        juce::StringArray parts;

        for (int from = 0;;)
        {
            const auto slash = quoted.indexOfChar (from, '/');
            parts.add (quoted.substring (from, slash < 0 ? quoted.length() : slash));

            if (slash < 0)
                break;

            from = slash + 1;
        }

        // All but the last part are folders (the first is empty for a path
        // from the root); the last is the file name, always kept.
        const auto folders = parts.size() - 1;
        // For "/a/b/c/d/f.txt" with 2 to drop: the parts are "", a, b, c, d and f.txt, so there
        // are 5 folders, 3 are kept, 2 at the head and 1 at the tail. The result is
        // "/a/.../d/f.txt". When all folders are dropped, only ".../f.txt" is left.
        const auto kept = folders - juce::jmin (foldersToDrop, folders);
        const auto head = (kept + 1) / 2;
        const auto tail = kept - head;

        juce::StringArray shortened;

        for (int i = 0; i < head; ++i)
            shortened.add (parts[i]);

        shortened.add ("...");

        for (int i = folders - tail; i < parts.size(); ++i)
            shortened.add (parts[i]);

        result += shortened.joinIntoString ("/");
    }
}

// Tries each font height from the given one down, one unit per round, and at each height drops one
// more folder per try. It returns the first layout whose lines fit the height. The font never goes
// below smallestMessageFontHeight, and it is not shrunk at all if it starts under one unit above
// that.
TalvorAlertComponent::MessageLayout TalvorAlertComponent::layOutMessage (const juce::String& text, const juce::Font& font, float width, float height)
{
    const auto fits = [height] (const MessageLayout& layout)
    { return (float) layout.lines.size() * layout.font.getHeight() <= height; };

    MessageLayout layout{{}, font};

    for (;;)
    {
        // Fewer folders of the paths first; the font shrinks only once no
        // folder is left to drop.
        juce::String previous;

        for (int drop = 0;; ++drop)
        {
            const auto shortened = shortenQuotedPaths (text, drop);

            // Once one more drop changes nothing, every quoted path is already down to "..." and
            // its file name, or there is none, so further drops at this font are pointless.
            if (drop > 0 && shortened == previous)
                break;

            previous = shortened;
            layout.lines = breakIntoLines (shortened, layout.font, width);

            if (fits (layout))
                return layout;
        }

        if (layout.font.getHeight() - 1.0f < smallestMessageFontHeight)
            break;

        layout.font = layout.font.withHeight (layout.font.getHeight() - 1.0f);
    }

    // Still too long: the lines that fit, the last of them marked as cut.
    const auto keep = juce::jmax (1, (int) std::floor (height / layout.font.getHeight()));

    if (layout.lines.size() > keep)
    {
        layout.lines.removeRange (keep, layout.lines.size() - keep);
        layout.lines.set (keep - 1, layout.lines[keep - 1] + "...");
    }

    return layout;
}

// The bounding box of the icon's non-transparent pixels, moved to where paint draws the picture:
// centred horizontally, 12 from the top. Each call scans every pixel of the picture.
juce::Rectangle<int> TalvorAlertComponent::getIconArea() const
{
    if (! iconImage.isValid())
        return {};

    // The icon pictures are panel-sized overlays, mostly transparent: what
    // counts is where they draw.
    juce::Rectangle<int> drawn;
    const juce::Image::BitmapData pixels (iconImage, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < iconImage.getHeight(); ++y)
        for (int x = 0; x < iconImage.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
                drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({x, y, 1, 1});

    return drawn.translated (proportionOfWidth (0.5f) - iconImage.getWidth() / 2, 12);
}

// Starts from the label's bounds less its border, in the panel's coordinates. An icon whose top
// lies in the label's upper half pushes the area's top to 6 below the icon. Each visible button
// pulls the bottom to 6 above it. The clamps keep the top at or above the bottom, so the area can
// shrink to zero height but never turn inside out.
juce::Rectangle<int> TalvorAlertComponent::getMessageArea() const
{
    constexpr int gap = 6;
    auto area = titleText_->getBorderSize().subtractedFrom (titleText_->getBounds());

    if (const auto icon = getIconArea(); ! icon.isEmpty() && icon.getY() < area.getY() + area.getHeight() / 2)
        area.setTop (juce::jmin (area.getBottom(), juce::jmax (area.getY(), icon.getBottom() + gap)));

    for (const auto* button : {okButton_.get(), cancelButton_.get()})
        if (button->isVisible() && ! button->getBounds().isEmpty())
            area.setBottom (juce::jmax (area.getY(), juce::jmin (area.getBottom(), button->getY() - gap)));

    return area;
}

// The panel takes its size from the background picture; a picture that fails to decode gives a
// panel of zero size.
TalvorAlertComponent::TalvorAlertComponent (const juce::String& componentName, int iconIdToUse, int okImageIdToUse, int cancelImageIdToUse)
    : juce::Component (componentName)
    , iconId (iconIdToUse)
    , okImageId (okImageIdToUse)
    , cancelImageId (cancelImageIdToUse)
{
    backgroundImage = decode (LumidorDialogBoxBinImg::dialog_box_clean_png, LumidorDialogBoxBinImg::dialog_box_clean_pngSize);
    setSize (backgroundImage.getWidth(), backgroundImage.getHeight());

    iconImage = loadIconImage (iconId);

    // The flag is handed to the modal hand-over each time show is called; it starts off.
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

// Each button goes to its own handler; both handlers here only hide the panel.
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
    // Any other count leaves the panel as it was, without entering the modal hand-over.
    if (numButtons < 1 || numButtons > 2)
        return;

    modalHandOver.enter (*this, changeParentModal);

    // The icon is decoded again only when the id changes.
    if (newIconId != iconId)
    {
        iconId = newIconId;
        iconImage = loadIconImage (iconId);
    }

    // The label and buttons must be placed, and the Cancel button's visibility set, before
    // getMessageArea measures them.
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

    // getMessageArea answers in the panel's coordinates, and the text area is kept in the label's
    // own, hence getLocalArea.
    if (auto* message = dynamic_cast<MessageLabel*> (titleText_.get()))
        message->textArea = titleText_->getLocalArea (this, getMessageArea());

    setVisible (true);
    repaint();
}

void TalvorAlertComponent::hide()
{
    // Hiding is left entirely to the modal hand-over that show entered.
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

    // The icon is drawn at the same offset that getIconArea adds, so the measured area matches the
    // drawn one.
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
        // Any id not listed gives the OK picture.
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
        // Any id not listed gives the icononly_asterix_png picture.
        default:
            return decode (icononly_asterix_png, icononly_asterix_pngSize);
    }
}

bool TalvorAlertComponent::canModalEventBeSentToComponent (const juce::Component* target)
{
    // Whether an event may reach target while this panel is modal is decided by the hand-over
    // helper, from where target lies relative to the editor.
    return TalvorModalHandOver::liesOutsideTheEditor (*this, target);
}
