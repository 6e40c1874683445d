#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ClapHost.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Sessions and renders the CLAP tests share: a patch restored as a host restores a session, into
// an instance activated at a rate, and the blocks played through it.
namespace claptest
{
using PatchValues = std::vector<std::pair<std::string, double>>;

// A session in FREE mode with the given plain parameter values (the plug-in's state document).
inline juce::MemoryBlock sessionState (const PatchValues& values)
{
    juce::XmlElement root ("ZelvoraState");
    root.setAttribute ("version", 4);
    auto* params = root.createNewChildElement ("PARAMS");
    for (const auto& [id, value] : values)
    {
        auto* e = params->createNewChildElement ("PARAM");
        e->setAttribute ("id", juce::String (id));
        e->setAttribute ("value", value);
    }
    root.createNewChildElement ("Sequencer")->setAttribute ("noteInputMode", 0);
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (root, data);
    return data;
}

// `base` with `changes` applied: a value given again replaces the one before.
inline PatchValues withValues (PatchValues base, const PatchValues& changes)
{
    for (const auto& change : changes)
    {
        auto at = std::find_if (base.begin(), base.end(), [&] (const auto& v) { return v.first == change.first; });
        if (at != base.end())
            at->second = change.second;
        else
            base.push_back (change);
    }
    return base;
}

// Plainly audible sine notes that hold while their key is down and end 50 ms after it is up,
// with no glide; the master stages stay far below anything that would limit.
inline PatchValues heldSines()
{
    return { { "modLevel", 1.0 }, { "masterVolume", 60.0 }, { "gain", -12.0 }, { "cutoff", 20000.0 },
             { "ampAttack", 1.0 }, { "ampDecay", 1.0 }, { "ampSustain", 1.0 }, { "ampRelease", 50.0 },
             { "phaseMemory", 1.0 }, { "glideMs", 0.0 } };
}

// An instance restored to a session and activated.
inline std::unique_ptr<Instance> restored (Host& host, const juce::MemoryBlock& state, double rate = 48000.0,
                                           uint32_t maxFrames = 512)
{
    auto instance = std::make_unique<Instance> (host);
    if (! instance->ok() || ! instance->loadState (state.getData(), state.getSize()) || ! instance->activate (rate, maxFrames))
        return {};
    return instance;
}

// The plug-in's session document inside a state, as the plug-in writes it for any format.
inline std::unique_ptr<juce::XmlElement> document (const void* data, size_t size)
{
    return juce::AudioProcessor::getXmlFromBinary (data, (int) size);
}

// The samples of one channel from `start` (clamped), `count` of them.
inline std::vector<float> slice (const std::vector<float>& x, size_t start, size_t count)
{
    start = std::min (start, x.size());
    return { x.begin() + (long) start, x.begin() + (long) std::min (x.size(), start + count) };
}
} // namespace claptest
