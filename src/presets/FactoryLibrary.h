#pragma once

#include "presets/PresetInfo.h"
#include "sequencer/SessionReplacement.h"
#include <juce_audio_processors/juce_audio_processors.h>

// The factory presets: preset documents kept by category in the repository and compiled into
// the plug-in, read by the same reader as the user's files. "Init (Zero)" comes first and belongs
// to no category; then the categories in their fixed order, each sorted by name. Entries are known
// from the embedded paths alone; a document is parsed only when it is loaded or described.
// Everything here may be used from any thread.
class FactoryLibrary
{
public:
    static constexpr const char* initName = "Init (Zero)";

    struct Entry
    {
        juce::String name;       // "Deep Sine"
        juce::String category;   // "Sub"; empty for "Init (Zero)"
        int file = -1;           // index into the embedded files
    };

    static const FactoryLibrary& get();

    int size() const noexcept { return (int) entries.size(); }
    const Entry& operator[] (int index) const { return entries[(size_t) index]; }

    // What hosts and the preset box show: "Category: Name", or the bare name without a category.
    juce::String getProgramName (int index) const;
    juce::StringArray getProgramNames() const;

    // The entry of a bare name or a "Category: Name", or -1.
    int indexOf (const juce::String& name) const;

    // The entry's document, freshly parsed (nothing when the embedded bytes do not read).
    std::unique_ptr<juce::XmlElement> createDocument (int index) const;
    // Its description (read once, on first use, for all entries, without unpacking a preset).
    const PresetInfo& getInfo (int index) const;

    // Changes a session into the preset's (PresetDocument::readIntoSession). False, and the
    // session unchanged, for an index outside the library.
    bool buildSession (int index, SessionReplacement& session, const juce::AudioProcessorValueTreeState& parameters) const;
    // The same for the host's program list (ZelvoraAudioProcessor::ProgramSource).
    static bool buildProgram (int index, SessionReplacement& session, const juce::AudioProcessorValueTreeState& parameters);

private:
    FactoryLibrary();
    std::vector<Entry> entries;
};
