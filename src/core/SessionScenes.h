#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "sequencer/SceneSlots.h"

// The user's four scenes in the session document:
//   <Scenes> <Scene index="0..3"> <PARAMS .../> <EditorState .../> </Scene> ... </Scenes>
// Only filled scenes are written. Reading replaces every slot: a scene missing from the
// document, or one without both parts, is empty; stored parameter values are limited as a
// session's own are.
namespace SessionScenes
{
    inline constexpr const char* elementName = "Scenes";

    void write (juce::XmlElement& scenes, const SceneSlots& slots);
    void read (const juce::XmlElement& scenes, SceneSlots& slots, const juce::AudioProcessorValueTreeState& tree);
}
