#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>

// The four scenes the user saved: a copy of the parameter tree and the sequencer and FX web
// settings each. The sequencer model keeps them, so they live as long as the plug-in instance
// and the session stores them.
struct SceneSlot
{
    bool filled = false;
    juce::ValueTree parameters;
    std::unique_ptr<juce::XmlElement> editorState;
};

inline constexpr int numSceneSlots = 4;
using SceneSlots = std::array<SceneSlot, numSceneSlots>;
