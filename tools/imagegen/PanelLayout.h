#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the editor places its controls over the background picture. The
    background draws a well, a label or a print for each of them, and every
    control's frames are cut from the background at these bounds so that the
    pictures join without a seam. */
namespace PanelLayout
{
constexpr int width = 325;
constexpr int height = 454;
constexpr int barHeight = 95;

inline const juce::Rectangle<int> fileButton{4, 3, 60, 28};
inline const juce::Rectangle<int> presetDec{262, 3, 29, 28};
inline const juce::Rectangle<int> presetInc{291, 3, 29, 28};
inline const juce::Rectangle<int> presetMenu{67, 3, 192, 26};
inline const juce::Rectangle<int> abButton{92, 35, 62, 23};
inline const juce::Rectangle<int> abCopy{162, 30, 75, 26};
inline const juce::Rectangle<int> bypass{222, 354, 90, 99};
inline const juce::Rectangle<int> link{263, 62, 54, 22};
inline const juce::Rectangle<int> type{18, 297, 64, 90};
inline const juce::Rectangle<int> comp{35, 136, 64, 65};
inline const juce::Rectangle<int> release{131, 156, 64, 65};
inline const juce::Rectangle<int> level{226, 177, 64, 65};
inline const juce::Rectangle<int> aboutHotSpot{15, 379, 109, 58};
inline const juce::Rectangle<int> type1Label{88, 304, 39, 10};
inline const juce::Rectangle<int> type2Label{88, 323, 18, 10};
inline const juce::Rectangle<int> type3Label{88, 342, 49, 10};

/** Knob geometry inside its 64 x 65 frame. */
inline const juce::Point<float> knobCentre{32.0f, 31.0f};
constexpr float knobSkirtRadius = 22.5f;
constexpr float knobCapRadius = 14.5f;
/** The pointer's travel, in radians clockwise from 12 o'clock. */
constexpr float knobStartAngle = -2.44f;
constexpr float knobEndAngle = 2.44f;
constexpr float knobDotRadius = 28.0f;

/** Type switch geometry inside its 64 x 90 frame. */
inline const juce::Point<float> switchCentre{30.0f, 32.0f};
} // namespace PanelLayout
