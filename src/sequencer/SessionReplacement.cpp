/*
 * Gathers, compares, sizes and applies the whole replacement for a session restore or program
 * change. setParameter fills the parameter list. sameAs compares two replacements through the
 * local sameFields, sameBanks and sameFxSets helpers, and bytes estimates the memory held.
 * applyThrough writes the parameters, the sequencer copy, the FX snapshot and the wiring to a
 * host, then counts a restore.
 */
#include "sequencer/SessionReplacement.h"

#include "sequencer/ModelState.h"
#include "sequencer/SequencerHost.h"

namespace
{
// Both arguments share one array type, so indexing b with a's sizes stays in bounds. The first
// differing snapshot ends the walk.
bool sameFxSets (const FxBankSnapshotSets& a, const FxBankSnapshotSets& b)
{
    for (size_t set = 0; set < a.size(); ++set)
        for (size_t bank = 0; bank < a[set].size(); ++bank)
            if (! sameFx (a[set][bank], b[set][bank]))
                return false;
    return true;
}

bool sameBanks (const SequencerStateFields& a, const SequencerStateFields& b)
{
    for (size_t k = 0; k < a.banks.size(); ++k)
        for (size_t i = 0; i < a.banks[k].size(); ++i)
            if (! sameStep (a.banks[k][i], b.banks[k][i]))
                return false;
    // Automation banks count as equal when their sounds and recorded values match.
    for (size_t k = 0; k < a.automationBanks.size(); ++k)
        if (a.automationBanks[k].sounds != b.automationBanks[k].sounds
            || a.automationBanks[k].recordedValues != b.automationBanks[k].recordedValues)
            return false;
    return true;
}

bool sameFields (const SequencerStateFields& a, const SequencerStateFields& b)
{
    // Floats and the double bpm are compared exactly, so any bit-level change counts as a
    // difference. The costly step comparison sits last in the && chain, so it runs only when every
    // cheaper field already matched.
    return a.currentBank == b.currentBank && a.loopLength == b.loopLength && a.bankLoopLengths == b.bankLoopLengths
        && a.bpm == b.bpm && a.noteDivision == b.noteDivision && a.keyLockEnabled == b.keyLockEnabled
        && a.selectedKey == b.selectedKey && a.selectedScale == b.selectedScale && a.noteCutOnStep == b.noteCutOnStep
        && a.noteCutOnLoopEnd == b.noteCutOnLoopEnd && a.bankLoopEnabled == b.bankLoopEnabled
        && a.bankLoopStartBank == b.bankLoopStartBank && a.bankLoopNumBanks == b.bankLoopNumBanks
        && a.noteInputMode == b.noteInputMode && a.dawSync == b.dawSync
        && a.alignWithHostLatency == b.alignWithHostLatency && a.midiOut == b.midiOut
        && a.midiOutChannel == b.midiOutChannel && sameFxSets (a.fxBankSnapshots, b.fxBankSnapshots)
        && a.activeFxSet == b.activeFxSet && a.currentAutomationBank == b.currentAutomationBank
        && a.autoAdvanceInterval == b.autoAdvanceInterval && a.transitionByProbability == b.transitionByProbability
        && a.transitionProbability == b.transitionProbability && a.midiSync == b.midiSync
        && a.timeSignature == b.timeSignature && sameBanks (a, b);
}
}

void SessionReplacement::setParameter (const juce::String& id, float normalised)
{
    // A linear search keeps one entry per id. Setting "a", then "b", then "a" again leaves two
    // entries, in the order a, b, with a holding its newest value.
    for (auto& p : parameters)
    {
        if (p.id == id)
        {
            p.normalised = normalised;
            return;
        }
    }
    parameters.push_back ({ id, normalised });
}

bool SessionReplacement::sameAs (const SessionReplacement& o) const
{
    // Connections are compared only when both replacements replace them. Parameters are then
    // matched position by position, so the same values set in a different order count as
    // different.
    if (parameters.size() != o.parameters.size() || ! sameFx (fx, o.fx) || replacesConnections != o.replacesConnections
        || (replacesConnections && connections != o.connections) || ! sameFields (sequencer, o.sequencer))
        return false;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id != o.parameters[i].id || parameters[i].normalised != o.parameters[i].normalised)
            return false;
    return true;
}

size_t SessionReplacement::bytes() const
{
    // Counts the struct and the vector's reserved slots first. For each string and recorded-value
    // container, it then adds only the heap part, subtracting the inline size already counted.
    size_t n = sizeof (SessionReplacement) + parameters.capacity() * sizeof (ParameterValue);
    for (const auto& p : parameters)
        n += HistoryBytes::of (p.id) - sizeof (juce::String);
    for (const auto& bank : sequencer.banks)
        for (const auto& step : bank)
            n += HistoryBytes::of (step.recordedValues) - sizeof (step.recordedValues);
    for (const auto& bank : sequencer.automationBanks)
        n += HistoryBytes::of (bank) - sizeof (bank);
    return n;
}

void SessionReplacement::applyThrough (SequencerHost& host) const
{
    // Parameters are written before the state lock is taken.
    for (const auto& p : parameters)
        host.setParameterNormalised (p.id, p.normalised);

    auto& state = host.getSequencerState();
    // The lock is re-entrant, so assignFields can take it again inside. Holding it across the
    // whole sequence means a model refresh never sees new fields paired with an old FX snapshot.
    const juce::ScopedLock sl (state.lock);
    state.assignFields (sequencer);
    host.setFxSnapshot (fx);
    // The stored snapshot stays exactly as given; only the engine receives the clamped copy.
    host.pushFxToEngine (fx.clamped());
    if (replacesConnections)
        for (int from = 0; from < FxBankSnapshot::numEffects; ++from)
            for (int to = 0; to < FxBankSnapshot::numEffects; ++to)
                host.setFxConnection (from, to, connections[(size_t) from][(size_t) to]);
    // The count is raised last, after everything is written and while still under the lock, so a
    // model that sees the new count reloads a complete state.
    state.restoreGeneration.fetch_add (1);
}
