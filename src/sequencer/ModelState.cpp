/*
 * Finds every element in which two model states differ and records it as a before/after pair, so
 * undo and redo can later write back only what one edit touched. Float fields are compared by bit
 * pattern, so -0.0 and 0.0 count as different, just as a session stores them. The
 * applyChangedFields functions apply a change three-way: a target field is written only when from
 * and to differ, and all other fields keep whatever they hold now. HistoryBytes gives rough sizes
 * for the history's memory budget.
 */
#include "sequencer/ModelState.h"

#include <cstring>
#include <type_traits>

namespace
{
// A map node: the key, the value and the tree's links, as the standard library lays them out.
constexpr size_t mapNodeOverhead = 48;

// Values as a session stores them: -0.0 (an inverted centre pan) is not 0.0 there.
template <typename T>
bool differs (const T& a, const T& b)
{
    // Here == would call -0.0f and 0.0f equal, but memcmp sees the differing sign bit and reports
    // a change.
    if constexpr (std::is_floating_point_v<T>)
        return std::memcmp (&a, &b, sizeof (T)) != 0;
    else
        return a != b;
}

template <typename T>
void setIfChanged (T& target, const T& from, const T& to)
{
    // When from equals to, the edit did not touch this field, so the target keeps any value set
    // since.
    if (differs (from, to))
        target = to;
}
}

bool sameFx (const FxBankSnapshot& a, const FxBankSnapshot& b)
{
    // The type's own != runs first. Master pan, master mix and each effect's pan, pitch and level
    // are then checked bit for bit, so a change of sign alone still counts.
    if (a != b || differs (a.masterPan, b.masterPan) || differs (a.masterMix, b.masterMix))
        return false;
    for (size_t i = 0; i < a.pan.size(); ++i)
        if (differs (a.pan[i], b.pan[i]) || differs (a.pitch[i], b.pitch[i]) || differs (a.level[i], b.level[i]))
            return false;
    return true;
}

bool SequencerSettings::operator== (const SequencerSettings& o) const
{
    // between uses this test to decide whether to record the settings at all. Once recorded,
    // applyChangedFields picks out the individual fields.
    return bpm == o.bpm && bpmText == o.bpmText && noteDivision == o.noteDivision && timeSignature == o.timeSignature
        && keyLockEnabled == o.keyLockEnabled && key == o.key && scale == o.scale && noteCutOnStep == o.noteCutOnStep
        && noteCutOnLoopEnd == o.noteCutOnLoopEnd && bankLoopEnabled == o.bankLoopEnabled
        && bankLoopStartBank == o.bankLoopStartBank && bankLoopNumBanks == o.bankLoopNumBanks
        && autoAdvanceInterval == o.autoAdvanceInterval && transitionMode == o.transitionMode
        && transitionProbability == o.transitionProbability && alignWithHostLatency == o.alignWithHostLatency
        && midiOutOn == o.midiOutOn && midiOutChannel == o.midiOutChannel;
}

void SequencerSettings::applyChangedFields (SequencerSettings& t, const SequencerSettings& from, const SequencerSettings& to)
{
    // The tempo and the text it was typed as go together.
    if (from.bpm != to.bpm || from.bpmText != to.bpmText)
    {
        t.bpm = to.bpm;
        t.bpmText = to.bpmText;
    }
    setIfChanged (t.noteDivision, from.noteDivision, to.noteDivision);
    setIfChanged (t.timeSignature, from.timeSignature, to.timeSignature);
    setIfChanged (t.keyLockEnabled, from.keyLockEnabled, to.keyLockEnabled);
    setIfChanged (t.key, from.key, to.key);
    setIfChanged (t.scale, from.scale, to.scale);
    setIfChanged (t.noteCutOnStep, from.noteCutOnStep, to.noteCutOnStep);
    setIfChanged (t.noteCutOnLoopEnd, from.noteCutOnLoopEnd, to.noteCutOnLoopEnd);
    setIfChanged (t.bankLoopEnabled, from.bankLoopEnabled, to.bankLoopEnabled);
    setIfChanged (t.bankLoopStartBank, from.bankLoopStartBank, to.bankLoopStartBank);
    setIfChanged (t.bankLoopNumBanks, from.bankLoopNumBanks, to.bankLoopNumBanks);
    setIfChanged (t.autoAdvanceInterval, from.autoAdvanceInterval, to.autoAdvanceInterval);
    setIfChanged (t.transitionMode, from.transitionMode, to.transitionMode);
    setIfChanged (t.transitionProbability, from.transitionProbability, to.transitionProbability);
    setIfChanged (t.alignWithHostLatency, from.alignWithHostLatency, to.alignWithHostLatency);
    setIfChanged (t.midiOutOn, from.midiOutOn, to.midiOutOn);
    setIfChanged (t.midiOutChannel, from.midiOutChannel, to.midiOutChannel);
}

void ModelDelta::applyChangedFields (FxBankSnapshot& t, const FxBankSnapshot& from, const FxBankSnapshot& to)
{
    setIfChanged (t.masterMix, from.masterMix, to.masterMix);
    setIfChanged (t.masterPan, from.masterPan, to.masterPan);
    // The enabled flags are handled like the float fields; only those that changed are written
    // back.
    for (size_t i = 0; i < (size_t) FxBankSnapshot::numEffects; ++i)
    {
        setIfChanged (t.enabled[i], from.enabled[i], to.enabled[i]);
        setIfChanged (t.level[i], from.level[i], to.level[i]);
        setIfChanged (t.pan[i], from.pan[i], to.pan[i]);
        setIfChanged (t.pitch[i], from.pitch[i], to.pitch[i]);
    }
}

bool sameStep (const SeqStep& a, const SeqStep& b)
{
    // Pan is compared bitwise on top of samePatternAs, and the sound and recorded values are
    // compared too, so any of these makes a step count as changed.
    return a.samePatternAs (b) && ! differs (a.pan, b.pan) && a.sound == b.sound && a.recordedValues == b.recordedValues;
}

namespace
{
void applyChangedValues (std::map<juce::String, float>& target, const std::map<juce::String, float>& from,
                         const std::map<juce::String, float>& to)
{
    if (from == to)
        return;
    // Removes the ids the edit removed and writes the ids it added or changed. For example, from
    // {cutoff:0.2}, to {cutoff:0.2, res:0.5} and target {cutoff:0.7} give {cutoff:0.7, res:0.5}.
    // Ids present in neither from nor to stay as they are.
    for (const auto& [id, value] : from)
        if (to.count (id) == 0)
            target.erase (id);
    for (const auto& [id, value] : to)
    {
        const auto was = from.find (id);
        // Values here are compared with !=, not bit for bit.
        if (was == from.end() || was->second != value)
            target[id] = value;
    }
}
}

void applyChangedFields (SeqStep& t, const SeqStep& from, const SeqStep& to, bool withSound)
{
    setIfChanged (t.note, from.note, to.note);
    setIfChanged (t.octave, from.octave, to.octave);
    setIfChanged (t.active, from.active, to.active);
    setIfChanged (t.behaviour, from.behaviour, to.behaviour);
    setIfChanged (t.stutterCount, from.stutterCount, to.stutterCount);
    setIfChanged (t.pan, from.pan, to.pan);
    setIfChanged (t.velocity, from.velocity, to.velocity);
    setIfChanged (t.attack, from.attack, to.attack);
    setIfChanged (t.decay, from.decay, to.decay);
    setIfChanged (t.sustain, from.sustain, to.sustain);
    setIfChanged (t.release, from.release, to.release);
    for (size_t k = 0; k < t.ramps.size(); ++k)
        setIfChanged (t.ramps[k], from.ramps[k], to.ramps[k]);
    // With withSound false the step sound stays as it is, even when from and to differ in it.
    if (withSound)
        setIfChanged (t.sound, from.sound, to.sound);
    // Recorded values are merged parameter by parameter instead of being replaced whole, so values
    // another parameter's recording added since survive.
    applyChangedValues (t.recordedValues, from.recordedValues, to.recordedValues);
}

void applyChangedFields (AutomationStep& t, const AutomationStep& from, const AutomationStep& to)
{
    setIfChanged (t.sound, from.sound, to.sound);
    applyChangedValues (t.recordedValues, from.recordedValues, to.recordedValues);
}

//==============================================================================
ModelDelta ModelDelta::between (const ModelState& x, const ModelState& y)
{
    ModelDelta d;
    for (int b = 0; b < numSeqBanks; ++b)
    {
        const auto& bx = x.banks[(size_t) b];
        const auto& by = y.banks[(size_t) b];
        // For steps, a is the bank and b the step index. A loop-length change uses b = 0.
        for (int i = 0; i < numSeqSteps; ++i)
            if (! sameStep (bx.steps[(size_t) i], by.steps[(size_t) i]))
                d.steps.push_back ({ b, i, bx.steps[(size_t) i], by.steps[(size_t) i] });
        if (bx.loopLength != by.loopLength)
            d.loopLengths.push_back ({ b, 0, bx.loopLength, by.loopLength });
    }

    for (int k = 0; k < numAutomationBanks; ++k)
    {
        const auto& ax = x.automationBanks[(size_t) k];
        const auto& ay = y.automationBanks[(size_t) k];
        for (size_t i = 0; i < (size_t) numSeqSteps; ++i)
        {
            // Pairs the bank's two parallel arrays at the same index, so a step's sound and its
            // recorded values are compared and restored as one unit.
            const AutomationStep sx { ax.sounds[i], ax.recordedValues[i] };
            const AutomationStep sy { ay.sounds[i], ay.recordedValues[i] };
            if (sx != sy)
                d.automation.push_back ({ k, (int) i, sx, sy });
        }
    }

    if (x.settings != y.settings)
        d.settings = Change<SequencerSettings> { 0, 0, x.settings, y.settings };
    // Compares both FX sets (A and B) for every bank; a is the set and b the bank.
    for (int set = 0; set < 2; ++set)
        for (int b = 0; b < numSeqBanks; ++b)
            if (! sameFx (x.fxSets[(size_t) set][(size_t) b], y.fxSets[(size_t) set][(size_t) b]))
                d.fxSets.push_back ({ set, b, x.fxSets[(size_t) set][(size_t) b], y.fxSets[(size_t) set][(size_t) b] });
    if (x.activeFxSet != y.activeFxSet)
        d.activeFxSet = Change<int> { 0, 0, x.activeFxSet, y.activeFxSet };
    // Every source/target pair of the connection matrix is checked, and each flipped flag becomes
    // its own Change.
    for (int from = 0; from < FxBankSnapshot::numEffects; ++from)
        for (int to = 0; to < FxBankSnapshot::numEffects; ++to)
            if (x.connections[(size_t) from][(size_t) to] != y.connections[(size_t) from][(size_t) to])
                d.connections.push_back ({ from, to, x.connections[(size_t) from][(size_t) to], y.connections[(size_t) from][(size_t) to] });
    if (x.currentBank != y.currentBank)
        d.currentBank = Change<int> { 0, 0, x.currentBank, y.currentBank };
    if (x.stepSoundBase != y.stepSoundBase)
        d.stepSoundBase = Change<std::map<juce::String, float>> { 0, 0, x.stepSoundBase, y.stepSoundBase };
    return d;
}

bool ModelDelta::isEmpty() const
{
    return steps.empty() && loopLengths.empty() && automation.empty() && ! settings.has_value()
        && fxSets.empty() && ! activeFxSet.has_value() && connections.empty() && ! currentBank.has_value()
        && ! stepSoundBase.has_value();
}

size_t ModelDelta::bytes() const
{
    // The estimate starts from the delta's fixed size, which already covers the vectors' and
    // optionals' headers, then adds the parts held elsewhere.
    size_t n = sizeof (ModelDelta);
    for (const auto& c : steps)
        n += HistoryBytes::of (c.before) + HistoryBytes::of (c.after) + 2 * sizeof (int);
    // Loop-length, FX-set and connection changes hold no heap data, so count times size is enough
    // for them.
    n += loopLengths.size() * sizeof (Change<int>);
    for (const auto& c : automation)
        n += sizeof (c) + HistoryBytes::of (c.before.recordedValues) + HistoryBytes::of (c.after.recordedValues);
    if (settings)
        n += sizeof (*settings) + HistoryBytes::of (settings->before.bpmText) + HistoryBytes::of (settings->after.bpmText);
    n += fxSets.size() * sizeof (Change<FxBankSnapshot>) + connections.size() * sizeof (Change<bool>);
    if (stepSoundBase)
        n += HistoryBytes::of (stepSoundBase->before) + HistoryBytes::of (stepSoundBase->after);
    return n;
}

//==============================================================================
namespace HistoryBytes
{
size_t of (const juce::String& s)
{
    // A string's text lives on the heap with a small header, shared when copied; counted whole.
    return sizeof (juce::String) + s.getNumBytesAsUTF8() + 16;
}

size_t of (const std::map<juce::String, float>& m)
{
    // Each entry costs the assumed 48-byte node plus its key string and the float. For example,
    // one entry "cutoff" adds 48 + sizeof(String) + 6 + 16 + sizeof(float).
    size_t n = sizeof (m);
    for (const auto& [id, value] : m)
        n += mapNodeOverhead + of (id) + sizeof (value);
    return n;
}

size_t of (const SeqStep& s)
{
    // The map's in-struct size is taken out and its full estimate added back, so the map header is
    // not counted twice.
    return sizeof (SeqStep) - sizeof (s.recordedValues) + of (s.recordedValues);
}

size_t of (const AutomationBank& b)
{
    size_t n = sizeof (AutomationBank);
    for (const auto& m : b.recordedValues)
        n += of (m) - sizeof (m);
    return n;
}
}
