/*
 * Loads, saves and steps through presets for one instance. Entries are numbered with the factory
 * library first, followed by the sorted files of the preset folder that match the wildcard. Every
 * load fills a copy of the model's session, from a document or from the factory library, and
 * replaces the session only on success, inside one undoable step. Overloads that take the model
 * and parameters as arguments share that path with the member versions. position holds the current
 * entry (-1 for none) and is worked out again by file after each rescan.
 */
#include "presets/PresetManager.h"

#include "core/SessionState.h"
#include "presets/BoundedFileRead.h"
#include "presets/FactoryLibrary.h"
#include "presets/FxPresetFile.h"
#include "presets/PresetDocument.h"
#include "presets/SafeFileWriter.h"
#include "sequencer/SessionStepScope.h"

PresetManager::PresetManager (SequencerModel& m, juce::AudioProcessorValueTreeState& p, juce::File folder)
    : model (m), parameters (p), presetFolder (std::move (folder)), scenes (m, p)
{
    scanPresetFolder();
}

juce::File PresetManager::defaultPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("ZELVORA")
        .getChildFile ("Presets");
}

juce::File PresetManager::getPresetFolder() const
{
    if (! presetFolder.isDirectory())
        presetFolder.createDirectory();
    return presetFolder;
}

juce::File PresetManager::withExtension (const juce::File& file)
{
    // The extension is appended to the whole name, not swapped in, so "Bass.old" keeps ".old" and
    // gains the extension after it.
    return file.hasFileExtension (extension) ? file : file.getSiblingFile (file.getFileName() + extension);
}

//==============================================================================
bool PresetManager::savePreset (const juce::File& file, const PresetInfo& given)
{
    model.commitPadsToBank();
    auto info = given;
    // A blank name falls back to the file name and the "User" category: saving "Wobble 2" with an
    // empty name gives the name "Wobble 2".
    if (info.name.trim().isEmpty())
    {
        info.name = withExtension (file).getFileNameWithoutExtension();
        info.category = PresetInfo::userCategory;
    }
    const auto xml = PresetDocument::createPreset (model, parameters, info);
    if (! SafeFileWriter::replaceWithText (withExtension (file), xml->toString()))
        return false;
    // The callback runs only after a successful write, and it receives the path with its
    // extension.
    if (onPresetSaved)
        onPresetSaved (withExtension (file));
    return true;
}

juce::Result PresetManager::loadPreset (const juce::File& file)
{
    const auto result = loadPresetFile (file, model, parameters);
    lastLoadResult = result;
    // Only a successful load rescans and moves position; a failed one leaves position where it
    // was.
    if (result.wasOk())
    {
        listFolderKeepingPosition();
        // A file outside the folder gives -1 here, so position keeps whatever
        // listFolderKeepingPosition restored.
        if (const int entry = entryOfFile (file); entry >= 0)
            position = entry;
    }
    return result;
}

juce::Result PresetManager::loadPresetFile (const juce::File& file, SequencerModel& model,
                                            juce::AudioProcessorValueTreeState& parameters)
{
    juce::String problem;
    const auto xml = readDocument (file, problem);
    if (xml == nullptr)
        return juce::Result::fail (problem + ": " + file.getFullPathName());
    return loadDocument (*xml, model, parameters);
}

juce::Result PresetManager::loadPresetData (const void* data, size_t numBytes, SequencerModel& model,
                                            juce::AudioProcessorValueTreeState& parameters)
{
    juce::String problem;
    const auto xml = parseDocument (data, numBytes, problem);
    if (xml == nullptr)
        return juce::Result::fail (problem);
    return loadDocument (*xml, model, parameters);
}

juce::Result PresetManager::loadDocument (const juce::XmlElement& xml, SequencerModel& model,
                                          juce::AudioProcessorValueTreeState& parameters)
{
    // One undoable step, named after the preset the box shows once it is loaded.
    const SessionStepScope step (model, SessionStepScope::presetLoad);
    // Only a readable preset replaces anything: a failed load loses nothing.
    auto session = model.captureSession();
    PresetDocument::readIntoSession (xml, session, parameters);
    model.replaceSession (session);
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> PresetManager::readDocument (const juce::File& file, juce::String& problem)
{
    if (! file.existsAsFile())
    {
        problem = "no such file";
        return {};
    }
    juce::MemoryBlock data;
    // Reading stops at the size limit, so an oversized file is refused without being read in full.
    if (! readBoundedFile (file, maxPresetFileBytes, data))
    {
        problem = "not a preset (unreadable or larger than 4 MB)";
        return {};
    }
    return parseDocument (data.getData(), data.getSize(), problem);
}

std::unique_ptr<juce::XmlElement> PresetManager::parseDocument (const void* data, size_t numBytes, juce::String& problem)
{
    // Checked here as well because loadPresetData hands in bytes that never went through
    // readBoundedFile.
    if (numBytes > (size_t) maxPresetFileBytes)
    {
        problem = "not a preset (larger than 4 MB)";
        return {};
    }
    auto xml = StoredXml::parse (data, numBytes);
    if (xml == nullptr)
    {
        problem = "not a ZELVORA preset (damaged or not XML)";
        return {};
    }
    // Well-formed XML with another root element is still refused, with its own message.
    if (! xml->hasTagName (PresetDocument::rootType))
    {
        problem = "not a ZELVORA preset";
        return {};
    }
    return xml;
}

//==============================================================================
void PresetManager::scanPresetFolder()
{
    // The list is cleared even when the folder is missing. The search does not go into subfolders,
    // the result is sorted, and position is reset; callers that want to keep their place use
    // listFolderKeepingPosition.
    presetList.clear();
    if (presetFolder.isDirectory())
    {
        presetList = presetFolder.findChildFiles (juce::File::findFiles, false, wildcard);
        presetList.sort();
    }
    position = -1;
}

int PresetManager::numFactoryEntries()
{
    return FactoryLibrary::get().size();
}

juce::String PresetManager::getEntryName (int entry) const
{
    // If the library has 40 entries, entry 42 is presetList[2]; an entry past both ranges gives an
    // empty name.
    if (juce::isPositiveAndBelow (entry, numFactoryEntries()))
        return FactoryLibrary::get().getProgramName (entry);
    const int file = entry - numFactoryEntries();
    return juce::isPositiveAndBelow (file, presetList.size()) ? presetList.getReference (file).getFileNameWithoutExtension()
                                                              : juce::String();
}

int PresetManager::entryOfFile (const juce::File& file) const
{
    const int index = presetList.indexOf (file);
    return index < 0 ? -1 : numFactoryEntries() + index;
}

bool PresetManager::loadPresetAt (int index)
{
    // Out-of-range indices and directories are refused before anything is loaded.
    if (! juce::isPositiveAndBelow (index, presetList.size()) || presetList.getReference (index).isDirectory())
        return false;

    const auto file = presetList.getReference (index);
    // position is set and onFolderPresetLoaded runs even when the load failed; only the return
    // value reports the failure.
    const bool loaded = loadPreset (file).wasOk();
    position = entryOfFile (file);
    if (onFolderPresetLoaded)
        onFolderPresetLoaded();
    return loaded;
}

bool PresetManager::loadEntry (int entry)
{
    if (juce::isPositiveAndBelow (entry, numFactoryEntries()))
        return applyFactoryPreset (entry);
    return loadPresetAt (entry - numFactoryEntries());
}

void PresetManager::listFolderKeepingPosition()
{
    // The file at position is remembered, not its number, because a rescan shifts indices when
    // files come or go. For a factory entry or no entry, the number itself is kept.
    const auto current = position >= numFactoryEntries() && position < getNumEntries()
                             ? presetList[position - numFactoryEntries()]
                             : juce::File();
    const int kept = position;
    scanPresetFolder();
    position = current != juce::File() ? entryOfFile (current) : kept;
}

bool PresetManager::stepPreset (int direction)
{
    listFolderKeepingPosition();
    const int count = getNumEntries();
    // With 50 entries, moving forward from nothing starts at -1 and moving back starts at 50,
    // giving 0 and 49.
    if (position < 0 || position >= count)
        position = direction > 0 ? -1 : count;   // from nothing: forwards to the first, back to the last
    // The double modulo keeps a negative sum in range: going back from 0 gives (-1 % 50 + 50) % 50
    // = 49, and going forward from 49 gives 0.
    position = ((position + (direction > 0 ? 1 : -1)) % count + count) % count;
    return loadEntry (position);
}

void PresetManager::followLoadedName (const juce::String& name)
{
    // Nothing is rescanned when the current entry already has that name.
    if (getEntryName (position) == name && name.isNotEmpty())
        return;
    listFolderKeepingPosition();
    position = -1;
    // The first entry with the name wins, so factory entries come before files; an empty name
    // leaves position at -1.
    for (int e = 0; e < getNumEntries() && name.isNotEmpty(); ++e)
        if (getEntryName (e) == name)
        {
            position = e;
            return;
        }
}

//==============================================================================
bool PresetManager::applyFactoryPreset (int index)
{
    const SessionStepScope step (model, SessionStepScope::presetLoad);
    // A factory load cannot fail to read a file, so the last load result is cleared first.
    lastLoadResult = juce::Result::ok();
    if (! applyFactoryPreset (index, model, parameters))
        return false;
    position = index;
    // Only the library's init preset triggers onKnobModesReset.
    if (FactoryLibrary::get()[index].name == FactoryLibrary::initName && onKnobModesReset)
        onKnobModesReset();
    return true;
}

bool PresetManager::applyFactoryPreset (int index, SequencerModel& model, juce::AudioProcessorValueTreeState& parameters)
{
    // The host's programs take the same way through the processor (setCurrentProgram).
    auto session = model.captureSession();
    if (! FactoryLibrary::get().buildSession (index, session, parameters))
        return false;
    model.replaceSession (session);
    return true;
}

juce::String PresetManager::loadFactoryPresetOrFile (const juce::String& nameOrPath, SequencerModel& model,
                                                     juce::AudioProcessorValueTreeState& parameters)
{
    // The text is tried first as a factory name, then as a path relative to the working directory.
    // An empty return means success; anything else is the reason for failure.
    const int factory = FactoryLibrary::get().indexOf (nameOrPath);
    if (factory >= 0)
        return applyFactoryPreset (factory, model, parameters) ? juce::String()
                                                                : "the factory preset \"" + nameOrPath + "\" does not read";

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
    if (! file.existsAsFile())
        return "no factory preset or preset file named \"" + nameOrPath + "\"";

    const auto result = loadPresetFile (file, model, parameters);
    return result.wasOk() ? juce::String() : result.getErrorMessage();
}

//==============================================================================
bool PresetManager::saveFxPreset (const juce::File& file)
{
    return FxPresetFile::save (file, model.getFxMirror());
}

bool PresetManager::loadFxPreset (const juce::File& file)
{
    const auto settings = FxPresetFile::load (file);
    // An unreadable FX file returns false before any edit step opens, leaving the model untouched.
    if (! settings.has_value())
        return false;

    const SequencerModel::ScopedEdit step (model, "Load FX preset " + file.getFileNameWithoutExtension());
    model.setFxMirror (*settings);
    // The mirror is set first, then pushed to the engine, before the commit and the sequencer push
    // that follow.
    model.pushFxMirrorToEngine();
    // Hand them over too, or a session saved now would keep the old FX settings.
    model.commitPadsToBank();
    model.pushSequencerState();
    return true;
}
