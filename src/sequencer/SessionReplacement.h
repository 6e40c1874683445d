#pragma once

#include "sequencer/FxBankSnapshot.h"
#include "sequencer/SequencerState.h"

#include <juce_core/juce_core.h>

#include <vector>

class SequencerHost;

// What a restored session or a program change replaces at once, gathered before any of it is
// applied: parameter values, the sequencer's whole stored copy and the FX web's mix settings.
// It starts as a copy of what is there, so whatever it does not change stays as it was.
struct SessionReplacement
{
    struct ParameterValue
    {
        juce::String id;
        float normalised = 0.0f;
    };

    std::vector<ParameterValue> parameters;   // parameters not listed keep their values
    SequencerStateFields sequencer;
    FxBankSnapshot fx;                        // as stored; the engine and the view limit it
    bool replacesConnections = false;
    FxConnections connections {};

    // Sets a parameter's value (replacing an earlier one for the same parameter).
    void setParameter (const juce::String& id, float normalised);

    // Whether it would replace everything with exactly what the other one would.
    bool sameAs (const SessionReplacement& other) const;
    // What it holds, roughly, in bytes.
    size_t bytes() const;

    // The plain way to apply it, through a sequencer host: the parameters, the host's sequencer
    // copy (under its lock, counted as a restore), the FX snapshot, the engine and the wiring.
    // The plug-in's processor does more (it hands the player the pattern); see its host.
    void applyThrough (SequencerHost& host) const;
};
