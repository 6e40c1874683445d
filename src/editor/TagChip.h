#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One word of the tag vocabulary as a toggle chip, as the browser and the save dialog show it.
namespace TagChip
{
inline constexpr juce::uint32 onColour = 0xff4a6a9a;
inline constexpr juce::uint32 offColour = 0xff2c2c2c;
inline constexpr juce::uint32 textColour = 0xffd3d3d3;

inline juce::TextButton* make (const juce::String& tag, const juce::String& idPrefix)
{
    auto* chip = new juce::TextButton (tag);
    chip->setComponentID (idPrefix + tag);
    chip->setClickingTogglesState (true);
    chip->setColour (juce::TextButton::buttonColourId, juce::Colour (offColour));
    chip->setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
    chip->setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
    chip->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    return chip;
}
}
