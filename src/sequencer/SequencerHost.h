#pragma once

#include "sequencer/FxBankSnapshot.h"
#include "sequencer/PresetNameState.h"
#include "sequencer/SequencerState.h"
#include "sequencer/SessionReplacement.h"
#include "sequencer/StepPlayer.h"
#include <juce_core/juce_core.h>
#include <cstdint>

// Everything the sequencer model needs from the processor. The plug-in implements it over the
// processor (keyboard state, parameter tree, hand-over atomics); the tests and the offline
// renderer implement it over their own objects. Called on the model's thread only; the host must
// outlive the model.
class SequencerHost
{
public:
    static constexpr int freeMode = 0;
    static constexpr int seqMode = 1;

    virtual ~SequencerHost() = default;

    // Notes, into the processor's keyboard state (the sequencer always uses channel 16).
    virtual void noteOn (int channel, int note, float velocity) = 0;   // velocity 0..1
    virtual void noteOff (int channel, int note) = 0;                   // note-off velocity 0
    virtual bool isNoteOn (int channel, int note) const = 0;

    // Parameters by identifier. Missing identifiers read as 0 and are not written.
    virtual bool hasParameter (const juce::String& id) const = 0;
    virtual float getParameterNormalised (const juce::String& id) const = 0;
    // The normalised value (clamped 0..1) converted through the parameter's range and snapped to
    // its legal values (choices read as their index).
    virtual float getParameterPlain (const juce::String& id) const = 0;
    // Both setters go through setValueNotifyingHost; the plain one snaps the value to the
    // parameter's legal values and converts it through its range.
    virtual void setParameterNormalised (const juce::String& id, float normalised) = 0;
    virtual void setParameterPlain (const juce::String& id, float plainValue) = 0;

    // Hand-over fields of the processor.
    virtual int getNoteInputMode() const = 0;              // freeMode or seqMode
    // The user's choice: also what the session stores.
    virtual void setNoteInputMode (int mode) = 0;
    // Hands note input back to the host when nothing will clock the sequencer any more (the
    // editor closes), without changing the choice the session stores.
    virtual void releaseNoteInput() { setNoteInputMode (freeMode); }
    virtual int takeRequestedBank() = 0;                   // exchange with -1
    virtual bool takeSeqStopRequest() = 0;                 // exchange with false
    virtual void requestClick() = 0;                       // set clickRequest
    virtual double getHostBpm() const = 0;
    virtual bool isHostPlaying() const = 0;
    virtual double getHostPpq() const = 0;
    virtual double getMidiClockBpm() const = 0;
    virtual bool isMidiClockBpmFresh() const = 0;
    virtual bool takeMidiClockTick() = 0;                  // read and reset
    virtual bool takeMidiStartSeen() = 0;                  // read and reset (Start or Continue)
    virtual bool takeMidiStopSeen() = 0;                   // read and reset
    // True once for each time a restore or program change replaced the sequencer copy since
    // the model last took one.
    virtual bool takeStateReplaced() = 0;

    // The processor's sequencer copy (guarded by its own lock, see SequencerState).
    virtual SequencerState& getSequencerState() = 0;

    // The processor's FX web snapshot (mix settings only; the oversampling flag stays the
    // processor's). The model calls these while holding the SequencerState lock.
    virtual FxBankSnapshot getFxSnapshot() const = 0;
    virtual void setFxSnapshot (const FxBankSnapshot& snapshot) = 0;

    // Sends every value of the (already clamped) settings to the FX web engine: master mix and
    // pan, then per effect enabled, mix, pan and pitch.
    virtual void pushFxToEngine (const FxBankSnapshot& settings) = 0;

    // The FX web's connections as the engine holds them (source -> target).
    virtual bool getFxConnection (int /*source*/, int /*target*/) const { return false; }
    virtual void setFxConnection (int /*source*/, int /*target*/, bool /*connected*/) {}

    // The processor's audio-thread step player. With one, the model edits and shows the
    // sequence and the player plays it; without one (tests of the model alone) the model's own
    // clock plays it.
    virtual StepPlayer* getStepPlayer() { return nullptr; }
    // A parameter's index in the processor's list (-1 when missing), and a plain value as the
    // parameter's normalised one (snapped to its legal values).
    virtual int getParameterIndex (const juce::String& /*id*/) const { return -1; }
    virtual float plainToNormalised (const juce::String& /*id*/, float /*plainValue*/) const { return 0.0f; }

    // Hands the player a pattern the model built. False when a restore the model has not taken
    // yet already handed the player a newer one: the model then takes the restore.
    virtual bool publishPattern (const PlayerPattern& pattern)
    {
        if (auto* player = getStepPlayer())
            player->publish (pattern);
        return true;
    }

    // Replaces parameters, sequencer copy and FX settings at once (a program or preset load).
    // The plug-in routes it through the processor, so a load from any thread takes one path.
    virtual void replaceSession (const SessionReplacement& replacement) { replacement.applyThrough (*this); }

    // Effect mixes that MIDI controllers set since the last call: bit i of the result says
    // mixes[i] holds a new value. Read and reset.
    virtual std::uint32_t takeControllerMixes (std::array<float, FxBankSnapshot::numEffects>& /*mixes*/) { return 0; }

    //==============================================================================
    // What the undo history needs: every parameter (a load's step keeps them all), how to name
    // a parameter's change, and the preset box's name, which a step puts back with the sound.
    virtual juce::StringArray getParameterIds() const { return {}; }

    struct ParameterDisplay
    {
        juce::String name;    // as the host lists it ("Cutoff")
        float plain = 0.0f;   // the value in the parameter's own units
        juce::String label;   // a discrete parameter's text for the value ("Saw", "On"); empty otherwise
    };
    virtual ParameterDisplay describeParameter (const juce::String& id, float normalised) const
    {
        return { id, normalised, {} };
    }

    virtual PresetNameState getPresetNameState() const { return {}; }
    virtual void setPresetNameState (const PresetNameState&) {}
};
