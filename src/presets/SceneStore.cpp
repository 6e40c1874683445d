/*
 * Saves and loads scene snapshots kept in the sequencer model, and builds the two slot menus whose
 * item ids are the one-based slot numbers. saveScene and the menu results take numbers 1..4, while
 * loadScene takes indexes 0..3.
 */
#include "presets/SceneStore.h"

#include "core/SessionState.h"
#include "presets/PresetDocument.h"
#include "sequencer/SessionStepScope.h"

SceneStore::SceneStore (SequencerModel& m, juce::AudioProcessorValueTreeState& p)
    : model (m), parameters (p)
{
}

void SceneStore::saveScene (int slotNumber)
{
    if (slotNumber < 1 || slotNumber > numSlots)
        return;

    auto copy = parameters.copyState();
    // The pads are committed to the bank after the parameters are copied and before the editor
    // state is built from the model.
    model.commitPadsToBank();
    model.storeScene (slotNumber - 1, std::move (copy), PresetDocument::createEditorState (model, false));
}

void SceneStore::loadScene (int slotIndex)
{
    const auto slot = model.copyScene (slotIndex);
    if (! slot.filled)
        return;
    // The step is named after the one-based number: index 1 gives "Load Scene 2".
    const SessionStepScope step (model, "Load Scene " + juce::String (slotIndex + 1));

    // Knob automation goes first, then the parameters and the editor state are applied;
    // pushSequencerState comes last, once the model holds the whole scene.
    model.clearAllAutomation();
    StoredXml::applyParameterState (slot.parameters, parameters);
    // A scene holds no wiring: the web stays wired as it is.
    PresetDocument::readEditorState (*slot.editorState, model, false);
    model.pushSequencerState();
}

bool SceneStore::isFilled (int slotIndex) const
{
    return model.isSceneFilled (slotIndex);
}

juce::String SceneStore::saveMenuItemText (int slotIndex, bool filled)
{
    return "Scene " + juce::String (slotIndex + 1) + (filled ? " [*]" : " [-]");
}

juce::String SceneStore::loadMenuItemText (int slotIndex, bool filled)
{
    return "Scene " + juce::String (slotIndex + 1) + (filled ? " [*]" : " [empty]");
}

MenuDescription SceneStore::saveMenu() const
{
    MenuDescription menu;
    menu.addHeader (saveMenuHeading);
    for (int i = 0; i < numSlots; ++i)
        menu.add (saveMenuItemText (i, isFilled (i)), i + 1);
    return menu;
}

MenuDescription SceneStore::loadMenu() const
{
    MenuDescription menu;
    menu.addHeader (loadMenuHeading);
    for (int i = 0; i < numSlots; ++i)
        menu.add (loadMenuItemText (i, isFilled (i)), i + 1, false, isFilled (i));
    return menu;
}
