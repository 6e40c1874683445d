/*
 * Converts scene slots to and from "Scene" children of the scenes element. Each child holds its
 * slot index, a parameter tree and a copy of the editor state. Reading finds a slot's child by its
 * index, then uses StoredXml to find and sanitise the parameters, so stored values pass the same
 * checks as a session's own.
 */
#include "core/SessionScenes.h"

#include "core/SessionState.h"

namespace
{
constexpr const char* sceneType = "Scene";
constexpr const char* editorStateType = "EditorState";
}

void SessionScenes::write (juce::XmlElement& scenes, const SceneSlots& slots)
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = slots[i];
        // Slots that are not filled, or that have no editor state, write no element.
        if (! slot.filled || slot.editorState == nullptr)
            continue;
        auto* scene = scenes.createNewChildElement (sceneType);
        scene->setAttribute ("index", (int) i);
        if (auto params = slot.parameters.createXml())
            scene->addChildElement (params.release());
        scene->addChildElement (new juce::XmlElement (*slot.editorState));
    }
}

void SessionScenes::read (const juce::XmlElement& scenes, SceneSlots& slots, const juce::AudioProcessorValueTreeState& tree)
{
    // Holds one entry per slot; a null entry, or one that is not a "Scene", leaves that slot
    // empty.
    const auto found = StoredXml::childrenByIndex<numSceneSlots> (scenes);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];
        // Each slot is cleared before anything is read, so the stored document alone decides what
        // the slots hold afterwards.
        slot = {};
        if (found[i] == nullptr || ! found[i]->hasTagName (sceneType))
            continue;
        const auto* params = StoredXml::findParameterElement (*found[i], tree);
        const auto* editor = found[i]->getChildByName (editorStateType);
        if (params == nullptr || editor == nullptr)
            continue;
        slot.parameters = StoredXml::sanitisedParameterState (*params, tree);
        slot.editorState = std::make_unique<juce::XmlElement> (*editor);
        slot.filled = true;
    }
}
