#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Every picture the program compiles in, rendered from code. */
namespace ImageSet
{
struct Picture
{
    /** Sub-folder of resources/images: also says which compiled-in set it joins. */
    juce::String folder;
    /** File name; the compiled-in symbol is this name with '.' turned into '_'. */
    juce::String fileName;
    juce::Image image;
};

/** Renders all pictures (throws std::runtime_error when a font is missing). */
std::vector<Picture> renderAll();

/** The PNG file of a picture: 8 bits per channel, RGB or RGBA as the image's
    format, not interlaced. */
juce::MemoryBlock encode (const juce::Image& image);

/** Renders and writes all pictures under root (root/folder/fileName).
    Returns an empty string on success, else what went wrong. */
juce::String writeAll (const juce::File& root);
} // namespace ImageSet
