// The preset box shows the instance's loaded preset: its name, with "*" once the sound is edited.
#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"

namespace
{
// Before any preset was loaded the box reads as it always has.
constexpr const char* noPresetText = "-- Factory --";
constexpr const char* notLoadedPrefix = "Not loaded: ";
}

void ZelvoraAudioProcessorEditor::showPresetName()
{
    shownPresetVersion = zelvora.loadedPreset.getVersion();
    const auto text = zelvora.loadedPreset.getDisplayText();
    // Nothing stays selected, so choosing any item, the shown preset too, loads it.
    presetBox.setSelectedId (0, juce::dontSendNotification);
    presetBox.setTextWhenNothingSelected (text.isEmpty() ? juce::String (noPresetText) : text);
    presetBox.setTooltip (text.isEmpty() ? juce::String() : zelvora.loadedPreset.getName());
}

void ZelvoraAudioProcessorEditor::followPresetName()
{
    if (zelvora.loadedPreset.getVersion() == shownPresetVersion)
        return;
    showPresetName();
    // The newest load is named after the preset the box shows.
    refreshHistoryButtons();
}

void ZelvoraAudioProcessorEditor::showLoadProblem (const juce::File& file, const juce::String& message)
{
    // The box says why until the next load or edit; the tooltip names the file too.
    const auto reason = message.replace (": " + file.getFullPathName(), {}).replace (file.getFullPathName(), file.getFileName());
    presetBox.setSelectedId (0, juce::dontSendNotification);
    presetBox.setTextWhenNothingSelected (juce::String (notLoadedPrefix) + reason);
    presetBox.setTooltip (file.getFileName() + " was not loaded: " + reason + ". Nothing changed.");
}

void ZelvoraAudioProcessorEditor::presetLoaded (const juce::String& name)
{
    zelvora.loadedPreset.set (name);
    showPresetName();
    refreshHistoryButtons();
}
