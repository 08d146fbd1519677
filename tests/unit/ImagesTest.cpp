#include "ImageSet.h"
#include "LumidorDialogBoxBinImg.h"
#include "LumidorRM4812BinImg.h"
#include "LumidorRM4812UpperPanelBinImg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
struct Expected
{
    const char* name;
    const char* data;
    int size;
    int width, height, frames;
    bool alpha;
};

#define RM4812_PICTURE(ns, n, w, h, f, a)                   \
    Expected                                                \
    {                                                       \
#n "_png", ns::n##_png, ns::n##_pngSize, w, h, f, a \
    }

// Sizes, formats and frame counts the window's code relies on.
const Expected expectedPictures[] = {
    RM4812_PICTURE (LumidorRM4812BinImg, background, 325, 454, 1, true),
    RM4812_PICTURE (LumidorRM4812BinImg, about, 325, 454, 1, true),
    RM4812_PICTURE (LumidorRM4812BinImg, bypass, 90, 396, 4, false),
    RM4812_PICTURE (LumidorRM4812BinImg, comp, 64, 6565, 101, false),
    RM4812_PICTURE (LumidorRM4812BinImg, release, 64, 6565, 101, false),
    RM4812_PICTURE (LumidorRM4812BinImg, level, 64, 6565, 101, false),
    RM4812_PICTURE (LumidorRM4812BinImg, type, 64, 270, 3, false),
    RM4812_PICTURE (LumidorRM4812UpperPanelBinImg, file, 58, 52, 2, false),
    RM4812_PICTURE (LumidorRM4812UpperPanelBinImg, left, 29, 52, 2, false),
    RM4812_PICTURE (LumidorRM4812UpperPanelBinImg, right, 29, 52, 2, false),
    RM4812_PICTURE (LumidorRM4812UpperPanelBinImg, ab, 62, 46, 2, false),
    RM4812_PICTURE (LumidorRM4812UpperPanelBinImg, atob, 75, 50, 2, false),
    RM4812_PICTURE (LumidorRM4812UpperPanelBinImg, btoa, 75, 50, 2, false),
    RM4812_PICTURE (LumidorRM4812UpperPanelBinImg, link, 54, 44, 2, false),
    RM4812_PICTURE (LumidorDialogBoxBinImg, dialog_box_clean, 325, 454, 1, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, file_browser_clean, 325, 454, 1, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, browser_textonly_save_as, 325, 454, 1, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, browser_textonly_load, 325, 454, 1, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, icononly_asterix, 325, 454, 1, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, icononly_smile, 325, 454, 1, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, icononly_frown, 325, 454, 1, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, ok, 132, 102, 2, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, cancel, 132, 102, 2, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, save, 132, 102, 2, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, newfolder, 132, 102, 2, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, download, 132, 102, 2, true),
    RM4812_PICTURE (LumidorDialogBoxBinImg, overwrite, 132, 102, 2, true),
};

juce::Image decode (const Expected& e)
{
    return juce::ImageFileFormat::loadFrom (e.data, (size_t) e.size);
}

const Expected& picture (const char* name)
{
    for (const auto& e : expectedPictures)
        if (juce::String (e.name) == name)
            return e;

    throw std::runtime_error (name);
}

bool framesDiffer (const juce::Image& strip, int frames, int a, int b)
{
    const int h = strip.getHeight() / frames;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (strip.getPixelAt (x, a * h + y) != strip.getPixelAt (x, b * h + y))
                return true;

    return false;
}

int alphaRowRange (const juce::Image& image, int y, int x0, int x1, bool wantMax)
{
    int result = wantMax ? 0 : 255;

    for (int x = x0; x < x1; ++x)
    {
        const int a = image.getPixelAt (x, y).getAlpha();
        result = wantMax ? juce::jmax (result, a) : juce::jmin (result, a);
    }

    return result;
}
} // namespace

TEST (CompiledImages, EveryPictureHasItsSizeFormatAndFrames)
{
    for (const auto& e : expectedPictures)
    {
        SCOPED_TRACE (e.name);
        ASSERT_GT (e.size, 33);
        const auto* bytes = reinterpret_cast<const juce::uint8*> (e.data);

        // PNG signature, then the header: 8 bits, RGB (2) or RGBA (6), not interlaced.
        EXPECT_EQ (juce::MemoryBlock (bytes, 8), juce::MemoryBlock ("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ (juce::String (reinterpret_cast<const char*> (bytes + 12), 4), "IHDR");
        EXPECT_EQ (bytes[24], 8);
        EXPECT_EQ (bytes[25], e.alpha ? 6 : 2);
        EXPECT_EQ (bytes[28], 0);

        const auto image = decode (e);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.height);
        EXPECT_EQ (image.getFormat(), e.alpha ? juce::Image::ARGB : juce::Image::RGB);
        EXPECT_EQ (image.getHeight() % e.frames, 0) << "frames of unequal height";

        // No two neighbouring frames of a strip are the same picture.
        for (int k = 0; k + 1 < e.frames; ++k)
            EXPECT_TRUE (framesDiffer (image, e.frames, k, k + 1)) << "frames " << k << " and " << k + 1;
    }
}

TEST (CompiledImages, TransparencyWhereTheWindowNeedsIt)
{
    // The background is opaque everywhere.
    const auto bg = decode (picture ("background_png"));
    for (int y = 0; y < bg.getHeight(); ++y)
        ASSERT_EQ (alphaRowRange (bg, y, 0, bg.getWidth(), false), 255) << "row " << y;

    // The alert panel is opaque only in rows 84 to 377.
    const auto alert = decode (picture ("dialog_box_clean_png"));
    for (int y = 0; y < alert.getHeight(); ++y)
    {
        const bool inside = y >= 84 && y <= 377;
        EXPECT_EQ (alphaRowRange (alert, y, 0, alert.getWidth(), true) > 0, inside) << "row " << y;
    }
    EXPECT_EQ (alert.getPixelAt (162, 84).getAlpha(), 255);
    EXPECT_EQ (alert.getPixelAt (162, 377).getAlpha(), 255);

    // The file browser's panel covers the whole dialog.
    const auto browser = decode (picture ("file_browser_clean_png"));
    for (int y = 0; y < browser.getHeight(); ++y)
        ASSERT_EQ (alphaRowRange (browser, y, 0, browser.getWidth(), false), 255) << "row " << y;

    // The about picture leaves margins for the editor to show through.
    const auto about = decode (picture ("about_png"));
    EXPECT_EQ (about.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (about.getPixelAt (162, 20).getAlpha(), 0);
    EXPECT_EQ (about.getPixelAt (162, 440).getAlpha(), 0);
    EXPECT_EQ (about.getPixelAt (162, 60).getAlpha(), 255);
    EXPECT_EQ (about.getPixelAt (10, 230).getAlpha(), 255);

    // Overlays are clear except for their content: the captions in rows 22 to 36,
    // the icons around (163, 133).
    for (const char* name : {"browser_textonly_save_as_png", "browser_textonly_load_png"})
    {
        const auto overlay = decode (picture (name));
        for (int y = 0; y < overlay.getHeight(); ++y)
            EXPECT_EQ (alphaRowRange (overlay, y, 0, overlay.getWidth(), true) > 0, y >= 22 && y <= 36) << name << " row " << y;
    }

    for (const char* name : {"icononly_asterix_png", "icononly_smile_png", "icononly_frown_png"})
    {
        const auto overlay = decode (picture (name));
        EXPECT_EQ (overlay.getPixelAt (163, 133).getAlpha(), 255) << name;
        EXPECT_EQ (overlay.getPixelAt (163, 60).getAlpha(), 0) << name;
        EXPECT_EQ (overlay.getPixelAt (163, 200).getAlpha(), 0) << name;
        EXPECT_EQ (overlay.getPixelAt (60, 133).getAlpha(), 0) << name;
    }
}

TEST (CompiledImages, GeneratorReproducesTheCommittedFiles)
{
    // The pictures are drawn by code; drawing them again must give the very
    // bytes that are committed (the renderer and the PNG writer are both
    // deterministic, and the fonts are read from fixed files).
    const auto root = juce::File (RM4812_SOURCE_DIR).getChildFile ("resources/images");
    const auto pictures = ImageSet::renderAll();
    std::set<juce::String> rendered;

    for (const auto& p : pictures)
    {
        SCOPED_TRACE ((p.folder + "/" + p.fileName).toStdString());
        rendered.insert (p.folder + "/" + p.fileName);

        const auto fresh = ImageSet::encode (p.image);
        juce::MemoryBlock committed;
        ASSERT_TRUE (root.getChildFile (p.folder).getChildFile (p.fileName).loadFileAsData (committed)) << "not committed";

        if (fresh != committed)
        {
            // Say whether only the encoding or the picture itself differs.
            const auto old = juce::ImageFileFormat::loadFrom (committed.getData(), committed.getSize());
            bool samePixels = old.isValid() && old.getBounds() == p.image.getBounds();

            for (int y = 0; samePixels && y < old.getHeight(); ++y)
                for (int x = 0; samePixels && x < old.getWidth(); ++x)
                    samePixels = old.getPixelAt (x, y) == p.image.getPixelAt (x, y);

            ADD_FAILURE() << (samePixels ? "same pixels, different PNG bytes" : "the picture changed")
                          << ": run rm4812_imagegen and commit resources/images";
        }
    }

    // Nothing committed that the generator no longer draws.
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*.png"))
        EXPECT_EQ (rendered.count (file.getRelativePathFrom (root)), 1u) << file.getFullPathName();

    EXPECT_EQ (rendered.size(), std::size (expectedPictures));
}

TEST (CompiledImages, TypeLabelsLieInsideTheirClickAreas)
{
    // The three type names printed right of the type switch are clicked to pick
    // a type; a letter outside its click area would look clickable but not be.
    // The click areas are the shortcut buttons' bounds over the background.
    struct Label
    {
        const char* name;
        juce::Rectangle<int> hotSpot;
    };
    const Label labels[] = {{"VCA", {88, 304, 39, 10}}, {"FET", {88, 323, 18, 10}}, {"OPTO", {88, 342, 49, 10}}};

    const auto bg = decode (picture ("background_png"));

    // Orange print, told apart from the grey panel, the grey dots and the
    // light embossed edge by its strong red over blue.
    const auto isInk = [] (juce::Colour c)
    { return (int) c.getRed() - (int) c.getBlue() > 60; };

    for (const auto& label : labels)
    {
        SCOPED_TRACE (label.name);

        // Search the row band of the label, a few pixels around it, from the
        // dots' right edge to well past the widest label.
        const auto band = juce::Rectangle<int> (83, label.hotSpot.getY() - 4, 90, label.hotSpot.getHeight() + 8);
        juce::Rectangle<int> ink;
        bool any = false;

        for (int y = band.getY(); y < band.getBottom(); ++y)
            for (int x = band.getX(); x < band.getRight(); ++x)
                if (isInk (bg.getPixelAt (x, y)))
                {
                    const juce::Rectangle<int> p (x, y, 1, 1);
                    ink = any ? ink.getUnion (p) : p;
                    any = true;
                }

        ASSERT_TRUE (any) << "no label printed";
        EXPECT_TRUE (label.hotSpot.contains (ink)) << "ink " << ink.toString() << " outside " << label.hotSpot.toString();
        // Still a legible label, not a squeezed sliver.
        EXPECT_GE (ink.getHeight(), 6) << ink.toString();
        EXPECT_GE (ink.getWidth(), 4 * (int) std::strlen (label.name)) << ink.toString();
    }
}
