#include "DialogTestSupport.h"
#include "LumidorDialogBoxBinImg.h"
#include "WidgetTestSupport.h"
#include "ui/components/TalvorAlertComponent.h"

#include <gtest/gtest.h>

using namespace DialogTestSupport;
using namespace TestSupport;

namespace
{
// Lets juce detect the picture's format from its bytes; a buffer it cannot read gives an invalid
// Image, which then matches no drawn icon.
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

/** Lets the tests see the decoded icon and count the button actions. */
struct Alert : TalvorAlertComponent
{
    // The first argument is the name the construction test reads back through getName.
    Alert()
        : TalvorAlertComponent ("alert_", 1, 1, 3)
    {
    }

    // Counts first, then runs the base action, so the dialog still closes and a test can tell
    // which action ran.
    void okButtonClicked() override
    {
        ++oks;
        TalvorAlertComponent::okButtonClicked();
    }

    // Same pattern as okButtonClicked: count, then let the base close the dialog.
    void cancelButtonClicked() override
    {
        ++cancels;
        TalvorAlertComponent::cancelButtonClicked();
    }

    using TalvorAlertComponent::iconImage;
    // Each case builds a fresh Alert, so both counts start at zero.
    int oks = 0, cancels = 0;
};

/** The editor with an alert over it; with hand-over the editor stands in for
    a modal parent dialog. */
struct AlertOverEditor : EditorStandIn
{
    // Added hidden (addChildComponent), at the 325 x 454 panel bounds the construction test
    // expects.
    AlertOverEditor()
    {
        editor.addChildComponent (alert);
        alert.setBounds (0, 0, 325, 454);
    }

    // Hiding first lets a hand-over give its modal state back to the editor; only then is the
    // editor's own modal state ended, so the next test starts with none.
    ~AlertOverEditor()
    {
        alert.hide();

        if (editor.isCurrentlyModal (false))
            editor.exitModalState (0);
    }

    Alert alert;
};

// Compares exact ARGB values over the area only; an empty area returns true, and the area must lie
// inside both images.
bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}
} // namespace

// Checks the state before any show: name, hidden, panel bounds, an empty centred title and both
// buttons found by name.
TEST (TalvorAlertComponent, IsBuiltHiddenAtThePanelSizeWithNamedChildren)
{
    Alert alert;
    EXPECT_EQ (alert.getName(), "alert_");
    EXPECT_FALSE (alert.isVisible());
    EXPECT_EQ (alert.getBounds(), juce::Rectangle<int> (0, 0, 325, 454));

    auto* title = findChild<juce::Label> (alert, "titleText_");
    ASSERT_NE (title, nullptr);
    EXPECT_TRUE (title->getText().isEmpty());
    EXPECT_EQ (title->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (title->findColour (juce::Label::textColourId), juce::Colour (211, 211, 211));
    EXPECT_NE (findChild<juce::Button> (alert, "OK"), nullptr);
    EXPECT_NE (findChild<juce::Button> (alert, "CANCEL"), nullptr);
}

// With one button OK moves from x 16 to 97: its centre, 97 + 132 / 2 = 163, is at the panel's
// middle (325 / 2 = 162.5).
TEST (TalvorAlertComponent, ButtonCountPlacesOkAndCancel)
{
    struct Case
    {
        int numButtons;
        juce::Rectangle<int> ok;
        bool cancelVisible;
    };
    // Two buttons, then one, then two again: each show lays them out anew.
    const Case cases[] = {
        {2, {16, 307, 132, 51}, true},
        {1, {97, 307, 132, 51}, false},
        {2, {16, 307, 132, 51}, true},
    };

    AlertOverEditor s;
    auto* ok = findChild<juce::Button> (s.alert, "OK");
    auto* cancel = findChild<juce::Button> (s.alert, "CANCEL");
    auto* title = findChild<juce::Label> (s.alert, "titleText_");

    // Showing two, one, then two buttons again proves each show lays the buttons out anew instead
    // of keeping the last layout.
    for (const auto& c : cases)
    {
        s.alert.show (c.numButtons, 1);
        EXPECT_TRUE (s.alert.isVisible()) << c.numButtons;
        EXPECT_EQ (ok->getBounds(), c.ok) << c.numButtons;
        EXPECT_EQ (cancel->isVisible(), c.cancelVisible) << c.numButtons;
        if (c.cancelVisible)
        {
            EXPECT_EQ (cancel->getBounds(), juce::Rectangle<int> (179, 307, 132, 51));
        }
        EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (32, 136, 260, 182));
        s.alert.hide();
    }
}

// Counts other than 1 and 2, including negative ones, leave the alert hidden, add no modal
// component and leave the editor usable.
TEST (TalvorAlertComponent, OtherButtonCountsAreIgnored)
{
    for (int count : {0, 3, -1, 100})
    {
        AlertOverEditor s;
        s.alert.show (count, 4);
        EXPECT_FALSE (s.alert.isVisible()) << count;
        EXPECT_FALSE (s.alert.isCurrentlyModal()) << count;
        EXPECT_EQ (numModal(), 0) << count;
        EXPECT_FALSE (s.controlBlocked()) << count;
    }

    // Nor does an ignored call change a dialog that is up.
    AlertOverEditor s;
    s.alert.show (1, 1);
    // The pixel data pointer, not the pixels, is compared: id 4 would pick another picture, so an
    // equal pointer shows the ignored call replaced nothing.
    const auto icon = s.alert.iconImage.getPixelData();
    s.alert.show (3, 4);
    EXPECT_TRUE (s.alert.isCurrentlyModal());
    EXPECT_EQ (s.alert.iconImage.getPixelData(), icon);
    // CANCEL stays hidden from the earlier one-button show, so the layout is untouched too.
    EXPECT_FALSE (findChild<juce::Button> (s.alert, "CANCEL")->isVisible());
}

// Ids 1 to 4 each pick a picture; 0 and 7 fall back to the same triangle as id 1.
TEST (TalvorAlertComponent, IconIdsPickTheirPictures)
{
    using namespace LumidorDialogBoxBinImg;
    const auto triangle = decode (icononly_asterix_png, icononly_asterix_pngSize);

    struct Case
    {
        int id;
        juce::Image picture;
    };
    const Case cases[] = {
        {1, triangle},
        {2, decode (ok_png, ok_pngSize)},
        {3, decode (icononly_smile_png, icononly_smile_pngSize)},
        {4, decode (icononly_frown_png, icononly_frown_pngSize)},
        {0, triangle},
        {7, triangle},
    };

    const auto background = decode (dialog_box_clean_png, dialog_box_clean_pngSize);

    for (const auto& c : cases)
    {
        AlertOverEditor s;
        s.alert.show (1, c.id);

        // Background at the origin, icon centred on x 162 and 12 pixels down.
        juce::Image expected (juce::Image::ARGB, 325, 454, true);
        {
            juce::Graphics g (expected);
            g.drawImageAt (background, 0, 0);
            // Centred on x 162: a picture 100 wide would be drawn from x 162 - 50 = 112.
            g.drawImageAt (c.picture, 162 - c.picture.getWidth() / 2, 12);
        }

        // Above the buttons only the background and the icon are drawn.
        EXPECT_TRUE (samePixels (WidgetTestSupport::paintOf (s.alert), expected, {0, 0, 325, 300})) << "icon " << c.id;
    }
}

// Showing with another button count but the same icon id keeps the decoded image; only a new id (1
// to 4) replaces it.
TEST (TalvorAlertComponent, TheShownIconIsDecodedOnlyWhenItsIdChanges)
{
    AlertOverEditor s;
    s.alert.show (1, 1);
    const auto* first = s.alert.iconImage.getPixelData();

    s.alert.show (2, 1);
    EXPECT_EQ (s.alert.iconImage.getPixelData(), first);

    s.alert.show (1, 4);
    EXPECT_NE (s.alert.iconImage.getPixelData(), first);
}

// The Counter would count any labelTextChanged callback, so zero calls shows setTitle set the text
// without notifying listeners.
TEST (TalvorAlertComponent, SetTitleShowsTheTextWithoutNotifying)
{
    struct Counter : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++calls; }
        int calls = 0;
    } counter;

    Alert alert;
    auto* title = findChild<juce::Label> (alert, "titleText_");
    title->addListener (&counter);
    alert.setTitle ("Line one\nline two");
    EXPECT_EQ (title->getText(), "Line one\nline two");
    EXPECT_EQ (counter.calls, 0);
    title->removeListener (&counter);
}

TEST (TalvorAlertComponent, BothButtonsCloseThroughTheOverridableActions)
{
    struct Case
    {
        const char* button;
        int oks, cancels;
    };
    const Case cases[] = {{"OK", 1, 0}, {"CANCEL", 0, 1}};

    for (const auto& c : cases)
    {
        AlertOverEditor s;
        s.alert.show (2, 1);
        EXPECT_TRUE (s.controlBlocked());

        click (findChild<juce::Button> (s.alert, c.button));
        EXPECT_EQ (s.alert.oks, c.oks) << c.button;
        EXPECT_EQ (s.alert.cancels, c.cancels) << c.button;
        EXPECT_FALSE (s.alert.isVisible()) << c.button;
        EXPECT_EQ (numModal(), 0) << c.button;
        EXPECT_FALSE (s.controlBlocked()) << c.button;
    }

    // Buttons of other components are not the alert's business.
    Alert alert;
    juce::TextButton stranger ("OK");
    alert.buttonClicked (&stranger);
    EXPECT_EQ (alert.oks + alert.cancels, 0);
}

// The editor is made modal first; with hand-over the alert takes that state, so only one modal
// component exists while it is up.
TEST (TalvorAlertComponent, HandOverTakesTheParentsModalStateAndGivesItBack)
{
    AlertOverEditor s;
    s.alert.needChangeParentModal (true);
    s.editor.enterModalState (false, nullptr, false);

    s.alert.show (1, 1);
    EXPECT_FALSE (s.editor.isCurrentlyModal (false));
    EXPECT_EQ (frontModal(), &s.alert);
    EXPECT_EQ (numModal(), 1);

    // Shown again while up: still one modal component, and OK still hands back.
    s.alert.show (2, 1);
    EXPECT_EQ (numModal(), 1);

    click (findChild<juce::Button> (s.alert, "OK"));
    EXPECT_EQ (frontModal(), &s.editor);
    EXPECT_EQ (numModal(), 1);

    // Hiding a hidden dialog gives nothing back a second time.
    s.editor.exitModalState (0);
    // The alert is already hidden after OK, so this hide must not make the editor modal again; the
    // count stays at zero.
    s.alert.hide();
    EXPECT_EQ (numModal(), 0);
}

// Without hand-over the alert stacks on top: two modal components while up, back to the editor
// alone after hide.
TEST (TalvorAlertComponent, WithoutHandOverShowingAddsAModalComponentAndHidingRemovesIt)
{
    AlertOverEditor s;
    s.editor.enterModalState (false, nullptr, false);

    s.alert.show (1, 1);
    EXPECT_TRUE (s.editor.isCurrentlyModal (false));
    EXPECT_EQ (frontModal(), &s.alert);
    EXPECT_EQ (numModal(), 2);

    s.alert.hide();
    EXPECT_EQ (frontModal(), &s.editor);
    EXPECT_EQ (numModal(), 1);
}

TEST (TalvorAlertComponent, AHiddenParentIsNotMadeModal)
{
    // The parent stopped being modal and was hidden while the alert was up
    // (its own owner closed it): the alert must not hand a hidden component
    // the modal state, or the editor would stay inert.
    EditorStandIn s;
    juce::Component parentDialog;
    s.editor.addAndMakeVisible (parentDialog);
    Alert alert;
    parentDialog.addChildComponent (alert);
    alert.needChangeParentModal (true);

    parentDialog.enterModalState (false, nullptr, false);
    alert.show (1, 1);
    parentDialog.setVisible (false);
    // Hide runs after the parent was hidden, the order this case needs to show no modal state is
    // handed to it.
    alert.hide();
    EXPECT_EQ (numModal(), 0);
    EXPECT_FALSE (s.controlBlocked());
}

// Lines break between words only; a word wider than the message (a web
// address) keeps a line of its own, whole, but a path breaks after a '/'.
TEST (TalvorAlertComponent, MessageLinesBreakBetweenWordsOnly)
{
    // The width of exactly three four-letter words at this font, so a fourth word has to start a
    // new line.
    const juce::Font font (15.0f);
    const auto width = font.getStringWidthFloat ("aaaa bbbb cccc");

    struct Case
    {
        const char* text;
        juce::StringArray lines;
    };

    const Case cases[] = {
        {"aaaa bbbb cccc", {"aaaa bbbb cccc"}},
        {"aaaa bbbb cccc dddd", {"aaaa bbbb cccc", "dddd"}},
        {"aaaa\n\nbbbb", {"aaaa", "", "bbbb"}},
        {"from: https://www.example.com/downloads/product", {"from:", "https://www.example.com/downloads/product"}},
        {"https://www.example.com/downloads/product now", {"https://www.example.com/downloads/product", "now"}},
        // A path goes on after a separator instead.
        {"\"presets/aaaa/bbbb/cccc.trmp\" now", {"\"presets/aaaa/", "bbbb/", "cccc.trmp\" now"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Joined with "|" so a failing case shows where each line ends, including empty lines.
        EXPECT_EQ (TalvorAlertComponent::breakIntoLines (c.text, font, width).joinIntoString ("|"), c.lines.joinIntoString ("|"));
    }
}

namespace
{
/** Where an icon picture draws in the dialog: its pixels that are not
    transparent, placed as the dialog places the panel-sized overlays. */
juce::Rectangle<int> drawnArea (const juce::Image& icon)
{
    juce::Rectangle<int> drawn;

    // Starting from an empty rectangle, the first opaque pixel seeds the box; a union with the
    // empty one at 0,0 would wrongly include the origin.
    for (int y = 0; y < icon.getHeight(); ++y)
        for (int x = 0; x < icon.getWidth(); ++x)
            if (icon.getPixelAt (x, y).getAlpha() != 0)
                drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({x, y, 1, 1});

    // Only y moves: a panel-sized picture 325 wide is drawn at x 162 - 162 = 0 and 12 pixels down,
    // as in the icon test.
    return drawn.translated (0, 12);
}

/** The pixels that differ between two renders, as one bounding box. */
juce::Rectangle<int> changedArea (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> changed;

    // Both renders are snapshots of the same component's bounds, so they have the same size; an
    // empty result means nothing changed.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({x, y, 1, 1});

    return changed;
}
} // namespace

// Long messages as the plug-in writes them, drawn: every pixel of the text
// lies between the icon and the buttons, inside the label's width, and a
// shortened path keeps its file name.
TEST (TalvorAlertComponent, LongMessagesStayBetweenTheIconAndTheButtons)
{
    const juce::String question ("Are you sure you want to overwrite this preset?\n\n");
    const juce::String newer ("\nwas made using a newer version of Lumidor RM4812.\n"
                              "To use this preset correctly, please install the newest version from:\n"
                              "https://www.talvor-audio.example/downloads/lumidor-rm4812");
    const juce::String deepFolders = "Mixing/Drums/Overheads/Room Sound/2026 Sessions/Big Kit/Second Day/Takes";
    juce::String veryDeep;

    // Builds "Folder0/Folder1/.../Folder29/", one long run with no space to break at.
    for (int i = 0; i < 30; ++i)
        veryDeep << "Folder" << i << "/";

    struct Case
    {
        const char* what;
        juce::String text;
        int buttons;
        juce::String fileName; // what must be drawn whole; empty: nothing to check
    };

    const Case cases[] = {
        {"short question", question + "\"Drums.trmp\"", 2, "Drums.trmp"},
        {"question, a few folders deep", question + "\"" + deepFolders + "/Final Take.trmp\"", 2, "Final Take.trmp"},
        {"question, a folder name wider than a line", question + "\"A/" + juce::String::repeatedString ("Long", 30) + "/B/Take.trmp\"", 2, "Take.trmp"},
        {"question, thirty folders without spaces", question + "\"" + veryDeep + "Take.trmp\"", 2, "Take.trmp"},
        {"newer version, path from the root", "\"/home/somebody/Music/Audio Music Apps/Talvor/Presets/LumidorRM4812/" + deepFolders + "/Future.trmp\"" + newer, 1, "Future.trmp"},
        {"newer version, thirty folders", "\"/" + veryDeep + "Future Sound.trmp\"" + newer, 1, "Future Sound.trmp"},
        {"no path, far too long", juce::String::repeatedString ("All work and no play. ", 120), 1, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AlertOverEditor s;

        // The render without text is taken first, with the same button count, so the difference
        // between the two snapshots is the text alone.
        s.alert.setTitle ({});
        s.alert.show (c.buttons, 1);
        const auto empty = s.alert.createComponentSnapshot (s.alert.getLocalBounds());

        s.alert.setTitle (c.text);
        s.alert.show (c.buttons, 1);
        const auto withText = s.alert.createComponentSnapshot (s.alert.getLocalBounds());

        // The message area must lie inside the label, hold at least 100 pixels of height, and miss
        // the icon's opaque pixels and every visible button.
        const auto area = s.alert.getMessageArea();
        const auto label = findChild<juce::Label> (s.alert, "titleText_")->getBounds();
        EXPECT_TRUE (label.contains (area)) << area.toString();
        EXPECT_GE (area.getHeight(), 100) << "room for a few lines";
        EXPECT_FALSE (area.intersects (drawnArea (decode (LumidorDialogBoxBinImg::icononly_asterix_png, LumidorDialogBoxBinImg::icononly_asterix_pngSize))));

        for (const auto* name : {"OK", "CANCEL"})
        {
            const auto* button = findChild<juce::Button> (s.alert, name);
            // A hidden CANCEL may overlap the area, since it draws nothing.
            EXPECT_FALSE (button->isVisible() && area.intersects (button->getBounds())) << name;
        }

        const auto drawn = changedArea (empty, withText);
        EXPECT_FALSE (drawn.isEmpty());
        // Every changed pixel, the whole drawn text, must fall inside the message area.
        EXPECT_TRUE (area.contains (drawn)) << "text drawn at " << drawn.toString() << ", message area " << area.toString();

        if (c.fileName.isNotEmpty())
        {
            // Lays the message out again at the label's font and the area's size to read its
            // lines; joining them with spaces keeps a file name such as "Final Take.trmp"
            // matchable even if broken at its space.
            const auto layout = TalvorAlertComponent::layOutMessage (c.text, findChild<juce::Label> (s.alert, "titleText_")->getFont(), (float) area.getWidth(), (float) area.getHeight());
            EXPECT_TRUE (layout.lines.joinIntoString (" ").contains (c.fileName)) << layout.lines.joinIntoString ("|");
            EXPECT_EQ (layout.font.getHeight(), 15.0f) << "a path is shortened before the font shrinks";
        }
    }
}

// Traced on "a/b/c/d/e.trmp": dropping 1 removes c, dropping 2 removes b and c, and 4 or more
// leave only ".../e.trmp". A leading slash stays, quoted text without a slash and an unclosed
// quote are left alone, and each quoted path in a text is shortened.
TEST (TalvorAlertComponent, QuotedPathsLoseFoldersFromTheMiddle)
{
    struct Case
    {
        const char* text;
        int drop;
        const char* expected;
    };

    const Case cases[] = {
        {"\"a/b/c/d/e.trmp\"", 0, "\"a/b/c/d/e.trmp\""},
        {"\"a/b/c/d/e.trmp\"", 1, "\"a/b/.../d/e.trmp\""},
        {"\"a/b/c/d/e.trmp\"", 2, "\"a/.../d/e.trmp\""},
        {"\"a/b/c/d/e.trmp\"", 4, "\".../e.trmp\""},
        {"\"a/b/c/d/e.trmp\"", 9, "\".../e.trmp\""},
        {"\"/home/u/x.trmp\" was made", 1, "\"/.../u/x.trmp\" was made"},
        {"\"x.trmp\" and \"no path\"", 3, "\"x.trmp\" and \"no path\""},
        {"before \"p/q/r.trmp\" middle \"s/t/u.trmp\"", 1, "before \"p/.../r.trmp\" middle \"s/.../u.trmp\""},
        {"an odd quote \"a/b/c", 1, "an odd quote \"a/b/c"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (TalvorAlertComponent::shortenQuotedPaths (c.text, c.drop), juce::String (c.expected)) << c.text << " dropping " << c.drop;
}
