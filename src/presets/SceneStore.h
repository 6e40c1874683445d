#pragma once

#include "sequencer/MenuDescription.h"
#include "sequencer/SequencerModel.h"
#include <juce_audio_processors/juce_audio_processors.h>

// Four in-memory snapshots of the parameter tree and the sequencer and FX web settings (without
// step sounds and recorded knob values). The slots are kept with the processor's sequencer copy:
// they live as long as the plug-in instance and are saved with the session.
class SceneStore
{
public:
    static constexpr int numSlots = numSceneSlots;
    static constexpr const char* saveMenuHeading = "Save to Scene";
    static constexpr const char* loadMenuHeading = "Load Scene";

    SceneStore (SequencerModel& model, juce::AudioProcessorValueTreeState& parameters);

    // Slot numbers as the menus show them: 1..4. Other numbers are ignored.
    void saveScene (int slotNumber);
    // Slot index 0..3; an empty slot or another number does nothing. Clears the knob automation,
    // restores the parameters and the editor state and hands it all to the processor.
    void loadScene (int slotIndex);

    bool isFilled (int slotIndex) const;
    // Menu item texts for slot index 0..3: "Scene 1 [*]" when filled, else " [-]" (save menu) or
    // " [empty]" (load menu, where empty slots are disabled).
    static juce::String saveMenuItemText (int slotIndex, bool filled);
    static juce::String loadMenuItemText (int slotIndex, bool filled);

    // The Save and Load buttons' right-click menus (item ids 1..4 are the slot numbers) and what
    // a chosen id does.
    MenuDescription saveMenu() const;
    MenuDescription loadMenu() const;
    void saveMenuResult (int id) { saveScene (id); }
    void loadMenuResult (int id) { loadScene (id - 1); }

private:
    SequencerModel& model;
    juce::AudioProcessorValueTreeState& parameters;
};
