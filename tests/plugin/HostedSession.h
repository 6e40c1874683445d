#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

// A ZELVORA session as a host keeps it, for the hosted-plug-in tests: a plainly audible patch and
// a one-bank pattern, with the sequencer's settings a test chooses.
namespace hostedsession
{
struct Pattern
{
    double bpm = 128.0;
    int division = 2;                // "1/16"
    bool seqMode = true;
    bool dawSync = true;
    int midiOutChannel = 1;          // 0: off
    struct Step
    {
        int index, note;
        int behaviour = 0;
    };
    std::vector<Step> steps { { 0, 57 }, { 4, 57 }, { 8, 57 }, { 12, 57 } };
};

// The plug-in's own state (its binary envelope around the session document).
inline juce::MemoryBlock pluginState (const Pattern& p)
{
    juce::XmlElement root ("ZelvoraState");
    root.setAttribute ("version", 4);
    auto* params = root.createNewChildElement ("PARAMS");
    const std::pair<const char*, double> patch[] { { "modLevel", 1.0 }, { "masterVolume", 100.0 }, { "cutoff", 20000.0 },
                                                   { "gain", -6.0 }, { "phaseMemory", 1.0 } };
    for (const auto& [id, value] : patch)
    {
        auto* e = params->createNewChildElement ("PARAM");
        e->setAttribute ("id", id);
        e->setAttribute ("value", value);
    }
    auto* seq = root.createNewChildElement ("Sequencer");
    seq->setAttribute ("bpm", p.bpm);
    seq->setAttribute ("noteDivision", p.division);
    seq->setAttribute ("noteInputMode", p.seqMode ? 1 : 0);
    seq->setAttribute ("dawSync", p.dawSync ? 1 : 0);
    seq->setAttribute ("midiOut", p.midiOutChannel > 0 ? 1 : 0);
    seq->setAttribute ("midiOutChannel", juce::jmax (1, p.midiOutChannel));
    auto* bank = seq->createNewChildElement ("Bank");
    bank->setAttribute ("index", 0);
    for (const auto& s : p.steps)
    {
        auto* step = bank->createNewChildElement ("Step");
        step->setAttribute ("index", s.index);
        step->setAttribute ("note", s.note);
        step->setAttribute ("toggled", 1);
        step->setAttribute ("behavior", s.behaviour);
        step->setAttribute ("velocity", 100);
        step->setAttribute ("attack", 0);
        step->setAttribute ("release", 0);
    }
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (root, data);
    return data;
}

// Samples where a rendered channel rises above a small level after at least 10 ms of quiet: the
// onsets of the pattern's notes.
inline std::vector<juce::int64> onsets (const std::vector<float>& x)
{
    constexpr float level = 1.0e-3f;
    constexpr int quietSamples = 480;
    std::vector<juce::int64> found;
    int quiet = quietSamples;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::abs (x[i]) > level)
        {
            if (quiet >= quietSamples)
                found.push_back ((juce::int64) i);
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }
    return found;
}

// The built VST3, loaded through JUCE's hosting with the session restored as a host restores it
// (the plug-in's state as the component state of the VST3 wrapper).
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const Pattern& p, double rate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZELVORA_VST3_PATH);
    if (found.isEmpty())
        return {};
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
    if (instance == nullptr)
        return {};
    juce::XmlElement hosted ("VST3PluginState");
    hosted.createNewChildElement ("IComponent")->addTextElement (pluginState (p).toBase64Encoding());
    juce::MemoryBlock session;
    juce::AudioProcessor::copyXmlToBinary (hosted, session);
    instance->setStateInformation (session.getData(), (int) session.getSize());
    return instance;
}
}
