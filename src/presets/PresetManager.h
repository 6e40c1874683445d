#pragma once

#include "presets/FactoryLibrary.h"
#include "presets/SceneStore.h"
#include "sequencer/SequencerModel.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

// Preset files (".zelvora"), the preset folder and browsing it, the factory presets, FX preset
// files and the scenes: everything the editor's preset controls do, as operations on the
// sequencer model and the processor's parameter tree. Message thread only. The model reaches the
// processor through its own host; every load ends by handing the model's sequencer data and FX
// settings to the processor.
//
//     PresetManager presets (model, processor.getParameterTree());
//     presets.savePreset (file);         // also called with a name without extension
//     presets.nextPreset();              // browse the preset folder
//     presets.applyFactoryPreset (FactoryLibrary::get().indexOf ("Pluck: Twang Bass"));
//
// The offline renderer loads a preset by name or path with loadFactoryPresetOrFile. Every load,
// factory or file, changes the model's whole session and replaces it in one go, the way the
// host's programs and restores do.
class PresetManager
{
public:
    static constexpr const char* extension = ".zelvora";
    static constexpr const char* wildcard = "*.zelvora";
    // Preset files are a few kilobytes; anything larger is refused before it is parsed.
    static constexpr juce::int64 maxPresetFileBytes = 4 * 1024 * 1024;

    PresetManager (SequencerModel& model, juce::AudioProcessorValueTreeState& parameters,
                   juce::File presetFolder = defaultPresetFolder());

    // "ZELVORA/Presets" in the user's application-data folder.
    static juce::File defaultPresetFolder();
    // The folder the file dialogs start in, created when missing.
    juce::File getPresetFolder() const;

    //==============================================================================
    // The name with ".zelvora" added when it does not already end in it.
    static juce::File withExtension (const juce::File& file);

    // Stores the pads into the current bank and writes the preset (through a temporary file) to
    // the file, with the extension added when missing. False when it could not be written.
    // Without a name of its own the preset is named after the file, in the category "User".
    bool savePreset (const juce::File& file, const PresetInfo& info = {});

    // Reads a preset file into the parameter tree, the model and the FX web. A file that is
    // missing, too large, does not parse or is not a preset changes nothing and says why.
    // Parameters the file lacks take their defaults; unknown elements and parameters are passed
    // by, so a file from a newer version loads what this one knows.
    juce::Result loadPreset (const juce::File& file);
    static juce::Result loadPresetFile (const juce::File& file, SequencerModel& model,
                                        juce::AudioProcessorValueTreeState& parameters);
    // The same for a file's bytes.
    static juce::Result loadPresetData (const void* data, size_t numBytes, SequencerModel& model,
                                        juce::AudioProcessorValueTreeState& parameters);

    // A preset document read and checked as a load reads it, changing nothing: the document, or
    // nothing and the reason in `problem` (without the file's path). Any thread.
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file, juce::String& problem);
    static std::unique_ptr<juce::XmlElement> parseDocument (const void* data, size_t numBytes, juce::String& problem);

    //==============================================================================
    // Browsing walks the presets the preset box lists: the factory library (entries 0 to
    // numFactoryEntries() - 1, in its order), then the preset folder's files, wrapping at both ends.
    //
    // The sorted list of preset files in the folder (not recursive); position -1 afterwards.
    void scanPresetFolder();
    const juce::Array<juce::File>& getPresetList() const { return presetList; }
    static int numFactoryEntries();
    int getNumEntries() const { return numFactoryEntries() + presetList.size(); }
    // The entry last loaded or browsed to, -1 for none.
    int getPosition() const { return position; }
    // A factory preset's "Category: Name", or a file's name without its extension.
    juce::String getEntryName (int entry) const;
    // What the last load from the folder or a file said (a failure's reason).
    const juce::Result& getLastLoadResult() const { return lastLoadResult; }
    // Loads folder file `index` of the list (not an entry number).
    bool loadPresetAt (int index);
    // Steps one entry forwards (+1) or back (-1) from the position, wrapping, and loads it. The
    // folder is listed again first, so a preset saved since is found; the position stays on the
    // same file. False when the entry could not be loaded.
    bool stepPreset (int direction);
    bool nextPreset() { return stepPreset (1); }
    bool previousPreset() { return stepPreset (-1); }
    // Moves the position to the entry of that name, unless it is there already (a preset the host
    // loaded as a program, for instance); -1 when no entry has it.
    void followLoadedName (const juce::String& name);

    //==============================================================================
    // Loads entry `index` of the factory library.
    bool applyFactoryPreset (int index);
    static bool applyFactoryPreset (int index, SequencerModel& model, juce::AudioProcessorValueTreeState& parameters);

    // Loads a factory preset by its exact name (bare or "Category: Name"), or else a preset file
    // by path (relative paths from the working directory). Returns an empty string on success, else a one-line reason.
    static juce::String loadFactoryPresetOrFile (const juce::String& nameOrPath, SequencerModel& model,
                                                 juce::AudioProcessorValueTreeState& parameters);

    //==============================================================================
    // FX presets: the FX web view's mix settings. Loading sends them to the engine and hands
    // them to the processor.
    bool saveFxPreset (const juce::File& file);
    bool loadFxPreset (const juce::File& file);

    SceneStore& getScenes() { return scenes; }

    // Editor hooks: "Init (Zero)" has reset the LP and HP knob modes; a preset from the folder
    // was loaded (the factory menu goes back to its first item).
    std::function<void()> onKnobModesReset;
    std::function<void()> onFolderPresetLoaded;
    // A preset file was written (the preset list takes it at once).
    std::function<void (const juce::File&)> onPresetSaved;

private:
    static juce::Result loadDocument (const juce::XmlElement& preset, SequencerModel& model,
                                      juce::AudioProcessorValueTreeState& parameters);

    SequencerModel& model;
    juce::AudioProcessorValueTreeState& parameters;
    juce::File presetFolder;
    bool loadEntry (int entry);
    void listFolderKeepingPosition();
    int entryOfFile (const juce::File& file) const;

    juce::Array<juce::File> presetList;
    int position = -1;
    juce::Result lastLoadResult = juce::Result::ok();
    SceneStore scenes;
};
