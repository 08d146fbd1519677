// Renders every picture of the window into resources/images (or the folder
// given as the only argument).

#include "ImageSet.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File root = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                     : juce::File (RM4812_SOURCE_DIR).getChildFile ("resources/images");

    const auto error = ImageSet::writeAll (root);

    if (error.isNotEmpty())
    {
        std::cerr << "imagegen: " << error << std::endl;
        return 1;
    }

    std::cout << "images written to " << root.getFullPathName() << std::endl;
    return 0;
}
