// Renders one review sheet: the window put together from the real widgets in
// a few states, the about panel and the dialogs over it, then every compiled-in
// picture laid out raw. Usage: rm4812_contactsheet [output.png] [zoom]

#include "LumidorDialogBoxBinImg.h"
#include "LumidorRM4812BinImg.h"
#include "LumidorRM4812UpperPanelBinImg.h"
#include "ui/components/Talvor2StateButton.h"
#include "ui/components/Talvor2StateKickButton.h"
#include "ui/components/Talvor4StateButton3PDT.h"
#include "ui/components/TalvorKnob.h"
#include "ui/components/TalvorSplashScreen.h"
#include "ui/components/TalvorVerticalSwitch2.h"

#include <iostream>

namespace
{
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

#define RM4812_IMAGE(ns, name) decode (ns::name##_png, ns::name##_pngSize)

struct PanelState
{
    double comp = 0.2, release = 0.5, level = 0.5, type = 0.0;
    bool bypassOn = true, bypassDown = false, link = false, channelB = false;
    bool copyDown = false, fileDown = false;
};

/** The main window as the editor lays it out, without the editor's logic. */
class MockPanel : public juce::Component
{
public:
    explicit MockPanel (const PanelState& s)
    {
        background = RM4812_IMAGE (LumidorRM4812BinImg, background);
        setSize (background.getWidth(), background.getHeight());

        add (file, {4, 3, 60, 28}).setImage (RM4812_IMAGE (LumidorRM4812UpperPanelBinImg, file));
        add (dec, {262, 3, 29, 28}).setImage (RM4812_IMAGE (LumidorRM4812UpperPanelBinImg, left));
        add (inc, {291, 3, 29, 28}).setImage (RM4812_IMAGE (LumidorRM4812UpperPanelBinImg, right));
        add (preset, {67, 3, 192, 26});
        preset.setText (s.channelB ? "Drums/Glue Bus *" : "Vocals/Smooth Leveler", juce::dontSendNotification);
        preset.setColour (juce::Label::textColourId, juce::Colours::black);
        add (ab, {92, 35, 62, 23}).setImage (RM4812_IMAGE (LumidorRM4812UpperPanelBinImg, ab));
        ab.setToggleState (s.channelB, juce::dontSendNotification);
        add (copy, {162, 30, 75, 26}).setImage (s.channelB ? RM4812_IMAGE (LumidorRM4812UpperPanelBinImg, btoa) : RM4812_IMAGE (LumidorRM4812UpperPanelBinImg, atob));
        add (bypass, {222, 354, 90, 99}).setImage (RM4812_IMAGE (LumidorRM4812BinImg, bypass));
        bypass.setToggleState (s.bypassOn, juce::dontSendNotification);
        add (link, {263, 62, 54, 22}).setImage (RM4812_IMAGE (LumidorRM4812UpperPanelBinImg, link));
        link.setToggleState (s.link, juce::dontSendNotification);
        type.setImage (RM4812_IMAGE (LumidorRM4812BinImg, type), 3);
        type.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        add (type, {18, 297, 64, 90}).setValue (s.type, juce::dontSendNotification);
        comp.setImage (RM4812_IMAGE (LumidorRM4812BinImg, comp), 101, false);
        release.setImage (RM4812_IMAGE (LumidorRM4812BinImg, release), 101, false);
        level.setImage (RM4812_IMAGE (LumidorRM4812BinImg, level), 101, false);
        add (comp, {35, 136, 64, 65}).setValue (s.comp, juce::dontSendNotification);
        add (release, {131, 156, 64, 65}).setValue (s.release, juce::dontSendNotification);
        add (level, {226, 177, 64, 65}).setValue (s.level, juce::dontSendNotification);

        if (s.bypassDown)
            bypass.setState (juce::Button::buttonDown);
        if (s.copyDown)
            copy.setState (juce::Button::buttonDown);
        if (s.fileDown)
            file.setState (juce::Button::buttonDown);
    }

    void paint (juce::Graphics& g) override { g.drawImageAt (background, 0, 0); }

    template <typename C>
    C& add (C& c, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (c);
        c.setBounds (bounds);
        return c;
    }

    juce::Image background;
    Talvor2StateKickButton file{"fileButton_"}, dec{"presetDecButton_"}, inc{"presetIncButton_"}, copy{"abCopyButton_"};
    juce::Label preset{"presetMenu_"};
    Talvor2StateButton ab{"abButton_"}, link{"linkOnButton_"};
    Talvor4StateButton3PDT bypass{"bypassButton_"};
    TalvorVerticalSwitch2 type{"typeKnob_"};
    TalvorKnob comp{"compKnob_"}, release{"releaseKnob_"}, level{"levelKnob_"};
};

/** The alert and browser dialogs drawn from their pictures, over a panel. */
class MockDialog : public juce::Component
{
public:
    MockDialog (bool browser, int icon)
        : isBrowser (browser)
    {
        setSize (325, 454);
        backgroundPanel = RM4812_IMAGE (LumidorRM4812BinImg, background);

        if (browser)
        {
            panel = RM4812_IMAGE (LumidorDialogBoxBinImg, file_browser_clean);
            overlay = RM4812_IMAGE (LumidorDialogBoxBinImg, browser_textonly_save_as);
            addButton (newFolder, RM4812_IMAGE (LumidorDialogBoxBinImg, newfolder), {16, 336, 132, 51});
            addButton (ok, RM4812_IMAGE (LumidorDialogBoxBinImg, save), {179, 336, 132, 51});
            addButton (cancel, RM4812_IMAGE (LumidorDialogBoxBinImg, cancel), {179, 386, 132, 51});
            cancel.setState (juce::Button::buttonDown);
            newFolder.setAlpha (0.5f);
        }
        else
        {
            panel = RM4812_IMAGE (LumidorDialogBoxBinImg, dialog_box_clean);
            overlay = icon == 4   ? RM4812_IMAGE (LumidorDialogBoxBinImg, icononly_frown)
                      : icon == 3 ? RM4812_IMAGE (LumidorDialogBoxBinImg, icononly_smile)
                                  : RM4812_IMAGE (LumidorDialogBoxBinImg, icononly_asterix);
            message.setText ("The preset \"Glue Bus\" already exists.\nDo you want to overwrite it?", juce::dontSendNotification);
            message.setJustificationType (juce::Justification::centred);
            message.setColour (juce::Label::textColourId, juce::Colour (211, 211, 211));
            addAndMakeVisible (message);
            message.setBounds (32, 136, 260, 182);
            addButton (ok, RM4812_IMAGE (LumidorDialogBoxBinImg, overwrite), {16, 307, 132, 51});
            addButton (cancel, RM4812_IMAGE (LumidorDialogBoxBinImg, cancel), {179, 307, 132, 51});
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.drawImageAt (backgroundPanel, 0, 0);
        g.drawImageAt (panel, 0, 0);
        g.drawImageAt (overlay, 0, isBrowser ? 0 : 12);

        if (isBrowser)
        {
            g.setColour (juce::Colour (0xff1b1b1e));
            g.fillRect (12, 59, 300, 275);
            g.setColour (juce::Colour (211, 211, 211));
            g.setFont (14.0f);
            const char* rows[] = {"Bass", "Drums", "Mastering", "Vocals", "Glue Bus.trmp", "Smooth Leveler.trmp"};
            for (int i = 0; i < 6; ++i)
                g.drawText (rows[i], 20, 66 + i * 20, 280, 18, juce::Justification::centredLeft);
        }
    }

    void addButton (Talvor2StateKickButton& b, const juce::Image& image, juce::Rectangle<int> bounds)
    {
        b.setImage (image);
        addAndMakeVisible (b);
        b.setBounds (bounds);
    }

    bool isBrowser;
    juce::Image backgroundPanel, panel, overlay;
    juce::Label message;
    Talvor2StateKickButton ok{"OK"}, cancel{"CANCEL"}, newFolder{"New Folder"};
};

juce::Image snapshot (juce::Component& c, float zoom)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, zoom);
}

void label (juce::Graphics& g, const juce::String& text, int x, int y, int w)
{
    g.setColour (juce::Colour (0xffbbbbbb));
    g.setFont (13.0f);
    g.drawText (text, x, y, w, 16, juce::Justification::centredLeft);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File out = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                    : juce::File (RM4812_BINARY_DIR).getChildFile ("contactsheet.png");
    const float zoom = argc > 2 ? (float) juce::String (argv[2]).getDoubleValue() : 1.0f;

    std::vector<std::pair<juce::String, juce::Image>> composites;
    {
        PanelState a;
        MockPanel p (a);
        composites.push_back ({"A: comp 0.2, VCA, on", snapshot (p, zoom)});
    }
    {
        PanelState b;
        b.comp = 0.0;
        b.release = 1.0;
        b.level = 0.75;
        b.type = 1.0;
        b.bypassOn = false;
        b.bypassDown = true;
        b.link = true;
        b.channelB = true;
        b.copyDown = true;
        MockPanel p (b);
        composites.push_back ({"B: OPTO, off+pressed, link, B", snapshot (p, zoom)});
    }
    {
        PanelState c;
        c.comp = 1.0;
        c.release = 0.0;
        c.level = 0.33;
        c.type = 0.5;
        c.fileDown = true;
        MockPanel p (c);
        TalvorSplashScreen about ("aboutContainer_");
        juce::String version ("1.0.1 (64bit)");
        about.setVersion (version);
        about.setVisible (true);
        p.addAndMakeVisible (about);
        composites.push_back ({"about panel", snapshot (p, zoom)});
    }
    {
        MockDialog d (false, 1);
        composites.push_back ({"alert (icon 1)", snapshot (d, zoom)});
    }
    {
        MockDialog d (true, 0);
        composites.push_back ({"save browser", snapshot (d, zoom)});
    }

    struct Raw
    {
        juce::String name;
        juce::Image image;
    };
    std::vector<Raw> raw;
    for (int i = 0; i < LumidorRM4812BinImg::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = LumidorRM4812BinImg::getNamedResource (LumidorRM4812BinImg::namedResourceList[i], size);
        raw.push_back ({LumidorRM4812BinImg::namedResourceList[i], juce::ImageFileFormat::loadFrom (data, (size_t) size)});
    }
    for (int i = 0; i < LumidorRM4812UpperPanelBinImg::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = LumidorRM4812UpperPanelBinImg::getNamedResource (LumidorRM4812UpperPanelBinImg::namedResourceList[i], size);
        raw.push_back ({LumidorRM4812UpperPanelBinImg::namedResourceList[i], juce::ImageFileFormat::loadFrom (data, (size_t) size)});
    }
    for (int i = 0; i < LumidorDialogBoxBinImg::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = LumidorDialogBoxBinImg::getNamedResource (LumidorDialogBoxBinImg::namedResourceList[i], size);
        raw.push_back ({LumidorDialogBoxBinImg::namedResourceList[i], juce::ImageFileFormat::loadFrom (data, (size_t) size)});
    }

    // Knob strips are shown as a row of sample frames rather than 6565 pixels tall.
    const int margin = 16;
    const int panelW = composites.front().second.getWidth();
    const int panelH = composites.front().second.getHeight();
    const int sheetW = juce::jmax (margin + (int) composites.size() * (panelW + margin), 1800);
    const int sheetH = margin + panelH + 24 + 3000; // trimmed to what is used

    juce::Image sheet (juce::Image::RGB, sheetW, sheetH, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff101012));

    // Each composite also goes to a file of its own, for a closer look.
    int index = 0;
    for (auto& [name, image] : composites)
    {
        const auto single = out.getSiblingFile (out.getFileNameWithoutExtension() + "_" + juce::String (++index) + ".png");
        single.deleteFile();
        juce::FileOutputStream singleStream (single);
        juce::PNGImageFormat().writeImageToStream (image, singleStream);
    }

    int x = margin;
    for (auto& [name, image] : composites)
    {
        label (g, name, x, 2, panelW);
        g.drawImageAt (image, x, 18);
        x += panelW + margin;
    }

    // Raw pictures: a checkerboard shows where they are transparent.
    int y = 18 + panelH + 24, rowH = 0;
    x = margin;
    for (auto& r : raw)
    {
        juce::Image shown = r.image;
        const bool isKnobStrip = r.image.getHeight() == 6565;

        if (isKnobStrip)
        {
            shown = juce::Image (juce::Image::ARGB, 64 * 6, 65, true);
            juce::Graphics kg (shown);
            const int samples[] = {0, 1, 21, 50, 75, 100};
            for (int i = 0; i < 6; ++i)
                kg.drawImage (r.image, i * 64, 0, 64, 65, 0, samples[i] * 65, 64, 65);
        }

        const int w = shown.getWidth(), h = shown.getHeight();
        if (x + w + margin > sheetW)
        {
            x = margin;
            y += rowH + 24;
            rowH = 0;
        }

        label (g, r.name + (isKnobStrip ? " (frames 0 1 21 50 75 100)" : ""), x, y - 16, juce::jmax (w, 200));
        for (int cy = 0; cy < h; cy += 8)
            for (int cx = 0; cx < w; cx += 8)
            {
                g.setColour (((cx + cy) / 8) % 2 ? juce::Colour (0xff505050) : juce::Colour (0xff707070));
                g.fillRect (x + cx, y + cy, juce::jmin (8, w - cx), juce::jmin (8, h - cy));
            }
        g.drawImageAt (shown, x, y);
        x += w + margin;
        rowH = juce::jmax (rowH, h);
    }

    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    const auto used = sheet.getClippedImage ({0, 0, sheetW, juce::jmin (sheetH, y + rowH + margin)});

    if (!stream.openedOk() || !png.writeImageToStream (used, stream))
    {
        std::cerr << "contactsheet: cannot write " << out.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "contact sheet written to " << out.getFullPathName() << std::endl;
    return 0;
}
