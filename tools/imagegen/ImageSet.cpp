/*
 * Collects every generated picture in one list and writes them out as PNG files. renderAll renders
 * the bare main panel once and hands it to every main and upper control, so each control is cut
 * from the same pixels the background shows; the dialog pictures need no base. writeAll renders
 * the whole list first, then encodes each picture and replaces only files whose bytes differ. It
 * stops at the first failure and turns any exception into the returned message.
 */
#include "ImageSet.h"

#include "DialogArt.h"
#include "MainPanelArt.h"
#include "PanelLayout.h"
#include "UpperPanelArt.h"

#include <stdexcept>

namespace ImageSet
{
std::vector<Picture> renderAll()
{
    namespace L = PanelLayout;
    // Controls are cut from the bare panel; the background shows them at rest.
    const auto bg = MainPanelArt::panelBase();

    return {
        {"main", "background.png", MainPanelArt::background (bg)},
        {"main", "about.png", MainPanelArt::about()},
        {"main", "bypass.png", MainPanelArt::footswitchStrip (bg)},
        {"main", "comp.png", MainPanelArt::knobStrip (bg, L::comp)},
        {"main", "release.png", MainPanelArt::knobStrip (bg, L::release)},
        {"main", "level.png", MainPanelArt::knobStrip (bg, L::level)},
        {"main", "type.png", MainPanelArt::typeSwitchStrip (bg)},

        {"upper", "file.png", UpperPanelArt::fileButton (bg)},
        {"upper", "left.png", UpperPanelArt::arrowButton (bg, false)},
        {"upper", "right.png", UpperPanelArt::arrowButton (bg, true)},
        {"upper", "ab.png", UpperPanelArt::abSlide (bg)},
        {"upper", "atob.png", UpperPanelArt::copyButton (bg, true)},
        {"upper", "btoa.png", UpperPanelArt::copyButton (bg, false)},
        {"upper", "link.png", UpperPanelArt::linkButton (bg)},

        {"dialog", "dialog_box_clean.png", DialogArt::alertPanel()},
        {"dialog", "file_browser_clean.png", DialogArt::browserPanel()},
        {"dialog", "browser_textonly_save_as.png", DialogArt::headerCaption ("SAVE AS")},
        {"dialog", "browser_textonly_load.png", DialogArt::headerCaption ("LOAD")},
        {"dialog", "icononly_asterix.png", DialogArt::warningIcon()},
        {"dialog", "icononly_smile.png", DialogArt::successIcon()},
        {"dialog", "icononly_frown.png", DialogArt::failureIcon()},
        {"dialog", "ok.png", DialogArt::buttonStrip ("OK")},
        {"dialog", "cancel.png", DialogArt::buttonStrip ("CANCEL")},
        {"dialog", "save.png", DialogArt::buttonStrip ("SAVE")},
        {"dialog", "newfolder.png", DialogArt::buttonStrip ("NEW FOLDER")},
        {"dialog", "download.png", DialogArt::buttonStrip ("DOWNLOAD")},
        {"dialog", "overwrite.png", DialogArt::buttonStrip ("OVERWRITE")},
    };
}

juce::MemoryBlock encode (const juce::Image& image)
{
    juce::MemoryBlock block;
    // The stream writes into block starting from empty, without appending to whatever it held.
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, out))
        throw std::runtime_error ("PNG encoding failed");

    // Flushing before return leaves the block holding what was written.
    out.flush();
    return block;
}

juce::String writeAll (const juce::File& root)
{
    try
    {
        // renderAll finishes before any file is touched, so a font error aborts with nothing
        // written.
        for (const auto& picture : renderAll())
        {
            const auto file = root.getChildFile (picture.folder).getChildFile (picture.fileName);

            // An existing folder counts as success here; only a real failure to create it returns
            // a message.
            if (! file.getParentDirectory().createDirectory())
                return "cannot create " + file.getParentDirectory().getFullPathName();

            const auto data = encode (picture.image);

            // Rewrite only what changed, so that unchanged files keep their dates.
            juce::MemoryBlock existing;

            // Byte-for-byte equality with the file on disk skips the write.
            if (file.loadFileAsData (existing) && existing == data)
                continue;

            // The first failed write ends the run. Files written before it stay in place.
            if (! file.replaceWithData (data.getData(), data.getSize()))
                return "cannot write " + file.getFullPathName();
        }
    }
    catch (const std::exception& e)
    {
        // Errors thrown while rendering or encoding become the returned text, so callers get a
        // message rather than an exception.
        return e.what();
    }

    return {};
}
} // namespace ImageSet
