// Renders one review sheet: the real editor over a processor in a few states,
// with the about panel and each dialog open over it, then every compiled-in
// picture laid out raw. Each view also goes to a file of its own, for a closer
// look (the README's screenshot is the first). Usage:
// rm4812_contactsheet [output.png] [zoom]

#include "LumidorDialogBoxBinImg.h"
#include "LumidorRM4812BinImg.h"
#include "LumidorRM4812UpperPanelBinImg.h"
#include "plugin/LumidorRM4812AudioProcessor.h"
#include "plugin/PatchXml.h"
#include "ui/LumidorRM4812AudioProcessorEditor.h"

#include <cstdlib>
#include <functional>
#include <iostream>

namespace
{
/** The editor's child with that name, or nullptr. */
template <typename ComponentType>
ComponentType* childNamed (juce::Component& root, const juce::String& name)
{
    // Searches only the direct children and stops at the first matching name; if that child is not
    // a ComponentType, the result is nullptr even when a later child would fit.
    for (auto* c : root.getChildren())
        if (c->getName() == name)
            return dynamic_cast<ComponentType*> (c);

    return nullptr;
}

// Draws the component with its children at the given scale, so at zoom 2 a 600 × 400 editor gives
// a 1200 × 800 image.
juce::Image snapshot (juce::Component& c, float zoom)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, zoom);
}

void label (juce::Graphics& g, const juce::String& text, int x, int y, int w)
{
    // Each label is one 16-pixel line, and callers draw it 16 pixels above the picture it names.
    g.setColour (juce::Colour (0xffbbbbbb));
    g.setFont (13.0f);
    g.drawText (text, x, y, w, 16, juce::Justification::centredLeft);
}

void writePreset (LumidorRM4812AudioProcessor& processor, const juce::String& relativePath)
{
    const auto file = LumidorRM4812AudioProcessor::getUserPresetFolder().getChildFile (relativePath);
    // The parent folder is created first because relative paths such as "Vocals/Smooth
    // Leveler.trmp" name a subfolder that may not exist yet.
    file.getParentDirectory().createDirectory();
    processor.writePreset (true)->writeTo (file);
}

/** One view: how the processor is set up, and what is done in the window
    after its first refresh. */
struct View
{
    juce::String caption;
    // setUp runs on a fresh processor before any editor exists; act runs on the editor after its
    // first ticks and may be left empty.
    std::function<void (LumidorRM4812AudioProcessor&)> setUp;
    std::function<void (LumidorRM4812AudioProcessorEditor&)> act;
};

juce::Image render (const View& view, float zoom)
{
    // The processor is declared outside the editor's block, so it outlives the editor built on it.
    LumidorRM4812AudioProcessor processor;
    view.setUp (processor);

    juce::Image image;
    {
        // The editor lives only in this block and is destroyed before the processor; the snapshot
        // is taken while it still exists.
        LumidorRM4812AudioProcessorEditor editor (&processor);

        // The editor's timer would run these ticks in the first 150 ms.
        for (int tick = 0; tick < 3; ++tick)
            editor.timerCallback();

        if (view.act)
            view.act (editor);

        image = snapshot (editor, zoom);

        // A dialog opened by act is still modal here, so it is closed before the editor it sits
        // over is destroyed.
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
    }

    return image;
}

/** The presets the views choose from, written into the (temporary) preset folder. */
void writeSamplePresets()
{
    // The settings build on each other. Glue Bus keeps Smooth Leveler's compressor and release and
    // adds type and link, and Bass/Round differs from Glue Bus only in compressor type.
    LumidorRM4812AudioProcessor p;
    writePreset (p, "Init.trmp");
    p.setParameter (HostParameter::compressor, 0.55f);
    p.setParameter (HostParameter::release, 0.35f);
    writePreset (p, "Vocals/Smooth Leveler.trmp");
    p.setParameter (HostParameter::compressorType, 1.0f);
    p.setParameter (HostParameter::linkOn, 1.0f);
    writePreset (p, "Drums/Glue Bus.trmp");
    p.setParameter (HostParameter::compressorType, 0.5f);
    writePreset (p, "Bass/Round.trmp");
}

std::vector<View> views()
{
    // Each view gets a new processor in render, so no setting carries over from one view to the
    // next.
    return {
        {"Vocals/Smooth Leveler, VCA, on",
         [] (auto& p)
         {
             p.setPresetPath (0, 0, "Vocals/Smooth Leveler.trmp");
             p.setParameter (HostParameter::compressor, 0.55f);
             p.setParameter (HostParameter::release, 0.35f);
         },
         {}},
        {"B: Glue Bus changed, Opto, off, link",
         [] (auto& p)
         {
             // Selects channel B of program 0 and gives B its own preset path.
             p.programs[0].activeChannel = 1;
             p.setPresetPath (0, 1, "Drums/Glue Bus.trmp");
             p.setParameter (HostParameter::onBypass, 0.0f);
             p.setParameter (HostParameter::compressorType, 1.0f);
             p.setParameter (HostParameter::linkOn, 1.0f);
             p.setParameter (HostParameter::compressor, 0.0f);
             p.setParameter (HostParameter::release, 1.0f);
             p.setParameter (HostParameter::level, 0.75f);
         },
         [] (auto& e)
         {
             // Holding the button down only changes how it is drawn; no click is sent.
             if (auto* copy = childNamed<juce::Button> (e, "abCopyButton_"))
                 copy->setState (juce::Button::buttonDown);
         }},
        {"FET, file button held",
         [] (auto& p)
         {
             p.setParameter (HostParameter::compressorType, 0.5f);
             p.setParameter (HostParameter::compressor, 1.0f);
             p.setParameter (HostParameter::release, 0.0f);
             p.setParameter (HostParameter::level, 0.33f);
         },
         [] (auto& e)
         {
             if (auto* file = childNamed<juce::Button> (e, "fileButton_"))
                 file->setState (juce::Button::buttonDown);
         }},
        {"about panel",
         [] (auto&) {},
         [] (auto& e)
         {
             if (auto* about = childNamed<juce::Button> (e, "aboutShowButton_"))
                 e.buttonClicked (about);
         }},
        {"Save Preset over Bass/Round",
         [] (auto& p)
         { p.setPresetPath (0, 0, "Bass/Round.trmp"); },
         [] (auto& e)
         { e.fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetItem); }},
        {"Save Preset As...",
         [] (auto&) {},
         [] (auto& e)
         { e.fileMenuResult (LumidorRM4812AudioProcessorEditor::savePresetAsItem); }},
        {"User Manual, not installed",
         [] (auto&) {},
         [] (auto& e)
         { e.fileMenuResult (LumidorRM4812AudioProcessorEditor::userManualItem); }},
        {"preset from a newer version",
         [] (auto&) {},
         [] (auto& e)
         {
             // Selects Future.trmp and reports the label change as the menu's listener would,
             // which hands the editor the preset that main wrote with presetVersion 1.1.
             if (auto* menu = childNamed<TalvorPresetMenu> (e, "presetMenu_"))
             {
                 menu->setSelectedFilePath ("Future.trmp");
                 e.labelTextChanged (menu);
             }
         }},
    };
}
} // namespace

int main (int argc, char** argv)
{
    // Views that save or look for files work in a folder of their own: the
    // user's real preset folder is never touched.
    const auto out = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                              : juce::File (RM4812_BINARY_DIR).getChildFile ("contactsheet.png");
    // mkdtemp replaces the six X's in place, so home points into pattern, which lives until main
    // returns.
    char pattern[] = "/tmp/rm4812-contactsheet-XXXXXX";
    const char* home = ::mkdtemp (pattern);

    if (home == nullptr)
    {
        std::cerr << "contactsheet: cannot make a temporary folder" << std::endl;
        return 1;
    }

    ::setenv ("HOME", home, 1);
    ::unsetenv ("XDG_MUSIC_DIR");
    ::unsetenv ("XDG_CONFIG_HOME");

    // The environment is changed before the JUCE initialiser and before any processor exists, so
    // folders derived from HOME lie inside the temporary one.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Zoom is the second argument, or 1 when it is absent; it scales every composite and, through
    // panelW and panelH, the sheet's layout.
    const float zoom = argc > 2 ? (float) juce::String (argv[2]).getDoubleValue() : 1.0f;

    writeSamplePresets();
    {
        // If the written preset has no properties child, Future.trmp is saved without the version
        // change.
        LumidorRM4812AudioProcessor p;
        p.setParameter (HostParameter::compressor, 0.8f);
        auto xml = p.writePreset (true);
        if (auto* properties = xml->getChildByName (PatchXml::propertiesTag))
            properties->setAttribute ("presetVersion", "1.1");
        xml->writeTo (LumidorRM4812AudioProcessor::getUserPresetFolder().getChildFile ("Future.trmp"));
    }

    std::vector<std::pair<juce::String, juce::Image>> composites;
    for (const auto& view : views())
        composites.push_back ({view.caption, render (view, zoom)});

    struct Raw
    {
        juce::String name;
        juce::Image image;
    };
    std::vector<Raw> raw;
    // The same loop runs once for each of the three compiled-in picture sets; a resource that does
    // not decode gives an invalid image with no pixels.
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
    // The layout takes its size from the first composite and gives every composite that much room.
    const int panelW = composites.front().second.getWidth();
    const int panelH = composites.front().second.getHeight();
    // For example, eight views 600 px wide give 16 + 8 × 616 = 4944; a total below 1800 is raised
    // to 1800 so the raw pictures have room.
    const int sheetW = juce::jmax (margin + (int) composites.size() * (panelW + margin), 1800);
    // The 24 leaves room for the raw rows' labels; anything below the 3000 pixels of headroom is
    // cut off, and the unused rest is trimmed before saving.
    const int sheetH = margin + panelH + 24 + 3000; // trimmed to what is used

    juce::Image sheet (juce::Image::RGB, sheetW, sheetH, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff101012));

    // Each composite also goes to a file of its own, for a closer look.
    int index = 0;
    for (auto& [name, image] : composites)
    {
        // Files are named after the output with _1, _2 and so on in view order, for example
        // contactsheet_1.png beside contactsheet.png.
        const auto single = out.getSiblingFile (out.getFileNameWithoutExtension() + "_" + juce::String (++index) + ".png");
        // The file is deleted first because a FileOutputStream on an existing file appends, which
        // would leave the old bytes in front of the new PNG.
        single.deleteFile();
        juce::FileOutputStream singleStream (single);
        juce::PNGImageFormat().writeImageToStream (image, singleStream);
    }

    int x = margin;
    for (auto& [name, image] : composites)
    {
        // Labels sit at y 2 and pictures start at y 18; each column is panelW plus margin wide.
        label (g, name, x, 2, panelW);
        g.drawImageAt (image, x, 18);
        x += panelW + margin;
    }

    // Raw pictures: a checkerboard shows where they are transparent.
    int y = 18 + panelH + 24, rowH = 0;
    // Raw rows start below the composites at 18 + panelH + 24, and the 24 leaves room for the
    // first row's labels.
    x = margin;
    for (auto& r : raw)
    {
        juce::Image shown = r.image;
        // A strip 6565 pixels tall holds 101 frames of 64 × 65 (101 × 65 = 6565). Frames 0, 1, 21,
        // 50, 75 and 100 are copied side by side into a 384 × 65 image, frame 100 starting at y
        // 6500.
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
        // When the picture plus a margin would pass the right edge, a new row starts rowH + 24
        // lower, rowH being the tallest picture of the previous row.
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
                // The 8-pixel squares alternate by (cx + cy) / 8: (8, 0) gives 1 and the darker
                // grey, (8, 8) gives 2 and the lighter one. Edge squares are cut to the picture's
                // size.
                g.setColour (((cx + cy) / 8) % 2 ? juce::Colour (0xff505050) : juce::Colour (0xff707070));
                g.fillRect (x + cx, y + cy, juce::jmin (8, w - cx), juce::jmin (8, h - cy));
            }
        g.drawImageAt (shown, x, y);
        x += w + margin;
        rowH = juce::jmax (rowH, h);
    }

    // Deleted for the same reason as the single files: the stream would append.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    // Keeps only the height in use, the last row's bottom plus a margin, and never more than the
    // sheet.
    const auto used = sheet.getClippedImage ({0, 0, sheetW, juce::jmin (sheetH, y + rowH + margin)});

    // A stream that did not open and an encode that failed are handled alike: report, remove the
    // temporary folder as the success path does, and exit with 1.
    if (! stream.openedOk() || ! png.writeImageToStream (used, stream))
    {
        std::cerr << "contactsheet: cannot write " << out.getFullPathName() << std::endl;
        juce::File (home).deleteRecursively();
        return 1;
    }

    std::cout << "contact sheet written to " << out.getFullPathName() << std::endl;
    juce::File (home).deleteRecursively();
    return 0;
}
