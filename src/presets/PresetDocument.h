#pragma once

#include "presets/PresetInfo.h"
#include "sequencer/SequencerModel.h"
#include "sequencer/SessionReplacement.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The "EditorState" part shared by preset files and scenes: the model's sequencer settings, its
// bank store (with each step's step sound and recorded knob values in preset files) and its FX
// web view settings; and the preset document around it.
namespace PresetDocument
{
    // 4: steps carry their five "Ramp" children and "FXWeb" its "Connection" children.
    inline constexpr int version = 4;
    inline constexpr int firstVersionWithConnections = 4;
    inline constexpr const char* rootType = "ZelvoraPreset";
    inline constexpr const char* editorStateType = "EditorState";
    // Presets of this category play their own pattern: loading one switches the input to SEQ.
    inline constexpr const char* sequenceCategory = "Sequence";

    // With `withAutomation` false (scenes) steps carry no "Automation", "KnobAutomation" or
    // "Ramp" children and the FX web no "Connection" children.
    std::unique_ptr<juce::XmlElement> createEditorState (const SequencerModel& model, bool withAutomation);

    // "ZelvoraPreset": the preset's own description, the parameter tree (copied under its lock)
    // and the editor state.
    std::unique_ptr<juce::XmlElement> createPreset (const SequencerModel& model,
                                                    juce::AudioProcessorValueTreeState& parameters,
                                                    const PresetInfo& info = {});

    // Changes a session into the preset's, on any thread: every parameter (those the document
    // lacks take their defaults), the sequencer settings and the banks found by index (steps keep
    // only the step sounds and recorded values the document gives them; the knob automation banks
    // are emptied), the current bank, and the FX web, which every bank's snapshot takes in both
    // sets so that no bank switch brings back the sound loaded before. A preset of the "Sequence"
    // category also switches the input to SEQ. False, and the session unchanged, when the document
    // is not a preset.
    bool readIntoSession (const juce::XmlElement& preset, SessionReplacement& session,
                          const juce::AudioProcessorValueTreeState& parameters);

    // Reads an "EditorState" into the model: the sequencer settings (limited to their ranges), the
    // banks and steps found by index, the current bank (made current as a load does) and the FX
    // web view settings, which are sent to the engine. Missing parts leave the model as it is.
    // With `replaceWiring` every FX web connection is replaced by the "Connection" children (none:
    // unwired); without it (scenes, and files older than `firstVersionWithConnections`) the
    // wiring stays as it is.
    // Does not hand anything to the processor; the caller pushes when it is done.
    void readEditorState (const juce::XmlElement& editorState, SequencerModel& model, bool replaceWiring);

    // The model's current sequencer settings as a stored copy would hold them.
    SequencerStateFields currentSettings (const SequencerModel& model);
}
