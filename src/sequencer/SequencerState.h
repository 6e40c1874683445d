#pragma once

#include "sequencer/AutomationBank.h"
#include "sequencer/FxBankSnapshot.h"
#include "sequencer/SceneSlots.h"
#include "sequencer/SeqStep.h"

#include <atomic>
#include <cstdint>

// The sequencer settings and patterns as the processor keeps them for the session and presets.
// Values are stored as written; readers clamp them.
struct SequencerStateFields
{
    int currentBank = 0;
    int loopLength = 16;                               // loop length of the current bank
    std::array<int, numSeqBanks> bankLoopLengths { 16, 16, 16, 16 };
    double bpm = 120.0;
    int noteDivision = 2;
    bool keyLockEnabled = false;
    int selectedKey = 0;
    int selectedScale = 0;
    bool noteCutOnStep = false;
    bool noteCutOnLoopEnd = false;
    bool bankLoopEnabled = false;
    int bankLoopStartBank = 0;
    int bankLoopNumBanks = 2;

    // FREE (0) or SEQ (1) as the user last chose it; the processor's sequencer applies it when
    // it takes the state, with or without a window.
    int noteInputMode = 0;

    // "DAW": the host's tempo and transport drive the sequencer.
    bool dawSync = false;
    // "Align with host latency compensation": with "DAW" on, steps sound with the host's own
    // notes of the same beat.
    bool alignWithHostLatency = true;
    // The sequencer's notes out to the host: on or off, and the channel 1..16.
    bool midiOut = true;
    int midiOutChannel = 1;

    // Whole steps: pattern fields, ramps, step sounds and recorded values.
    std::array<std::array<SeqStep, numSeqSteps>, numSeqBanks> banks {};

    // Per-bank FX snapshots A and B, and which set is active.
    FxBankSnapshotSets fxBankSnapshots {};
    int activeFxSet = 0;

    // The knob automation layer's four banks; the current one holds what the pads hold.
    std::array<AutomationBank, numAutomationBanks> automationBanks {};
    int currentAutomationBank = 0;

    // Playback settings the session does not store. They are kept here too, so that a restore
    // or a program change on the host's thread can hand the player a whole pattern.
    int autoAdvanceInterval = 0;            // loops, 0 = off
    bool transitionByProbability = false;
    float transitionProbability = 0.5f;
    bool midiSync = false;
    int timeSignature = 0;                  // "4/4"
};

// The processor's copy. A restore or program change may run on any thread while the model
// pushes or refreshes on the message thread: both sides hold `lock` while they touch the fields,
// the scenes or the processor's FX snapshot. The audio thread never takes it. The lock is
// re-entrant.
struct SequencerState : SequencerStateFields
{
    mutable juce::CriticalSection lock;

    // Counts the restores and program changes written here (raised under the lock). The model
    // compares it with the count it last took to know that it must reload.
    std::atomic<std::uint32_t> restoreGeneration { 0 };

    // The user's scenes, stored with the session (guarded by the lock).
    SceneSlots scenes;

    SequencerState() = default;
    SequencerState (const SequencerState&) = delete;
    SequencerState& operator= (const SequencerState&) = delete;

    SequencerStateFields copyFields() const
    {
        const juce::ScopedLock sl (lock);
        return static_cast<const SequencerStateFields&> (*this);
    }

    void assignFields (const SequencerStateFields& fields)
    {
        const juce::ScopedLock sl (lock);
        static_cast<SequencerStateFields&> (*this) = fields;
    }
};
