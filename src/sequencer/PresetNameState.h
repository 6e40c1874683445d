#pragma once

#include <juce_core/juce_core.h>

// The preset box's name and its "*" (edited since loaded), as an undo step finds and leaves them.
struct PresetNameState
{
    juce::String name;
    bool edited = false;

    bool operator== (const PresetNameState& o) const { return name == o.name && edited == o.edited; }
    bool operator!= (const PresetNameState& o) const { return ! (*this == o); }
};
